// What the window's scan tests share: files written into a temporary tree, and a compare method
// that runs until the scan is stopped.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <chrono>
#include <thread>

#include "engine/CompareMethods.h"

namespace quillane {

inline void SpinUntilStopped(ScanContext& context) {
  while (!context.stop.stop_requested())
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
inline const MethodSteps kSpin{nullptr, SpinUntilStopped};

inline void WriteFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(content);
}

}  // namespace quillane
