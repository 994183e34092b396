// preview_bench [FOLDER]: the time the preview's text and hex views take to the first painted
// screen of a 4 GiB sparse file and of a 4 KiB file, each opened fresh in a shown view, and the
// process's peak memory. A view that read the whole big file would take seconds and gigabytes.
// Prints: big_ms=A small_ms=B peak_kib=M (A, B: medians over both modes and five rounds).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "gui/preview/ByteView.h"
#include "platform/Env.h"

namespace {

using quillane::ByteView;

double FirstPaintMs(const std::string& path, ByteView::Mode mode) {
  ByteView view(quillane::Env::Default());
  view.resize(900, 700);
  bool painted = false;
  QObject::connect(&view, &ByteView::Painted, [&] { painted = true; });
  QElapsedTimer timer;
  timer.start();
  if (view.Open(path, mode) != 0) return -1;
  view.show();
  while (!painted) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  const double ms = timer.nsecsElapsed() / 1e6;
  // The far end too: jumping there reads only its last screen.
  view.ScrollToEnd();
  view.repaint();
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir own;
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : own.path();
  const std::string big = QDir(folder).filePath("preview-big.bin").toStdString();
  const std::string small = QDir(folder).filePath("preview-small.txt").toStdString();
  {
    std::ofstream out(big, std::ios::binary | std::ios::trunc);
    out.seekp((4LL << 30) - 32);
    out << "the last line of a sparse file\n";
    std::ofstream text(small, std::ios::binary | std::ios::trunc);
    for (int i = 0; text.tellp() < 4096; ++i) text << "line " << i << " of a small text file\n";
  }
  std::vector<double> big_ms, small_ms;
  for (int round = 0; round < 5; ++round) {
    for (ByteView::Mode mode : {ByteView::Mode::Text, ByteView::Mode::Hex}) {
      big_ms.push_back(FirstPaintMs(big, mode));
      small_ms.push_back(FirstPaintMs(small, mode));
    }
  }
  std::remove(big.c_str());
  std::remove(small.c_str());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("big_ms=%.1f small_ms=%.1f peak_kib=%ld\n", Median(big_ms), Median(small_ms),
              usage.ru_maxrss);
  return 0;
}
