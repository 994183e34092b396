// FileDevice: a file of the results as a Qt device, read through the core's Env so that any name
// the file system holds (bytes that are not UTF-8 too) opens, and only regular files do. Read
// only and seekable: the viewers read just the parts they show.
#pragma once

#include <QIODevice>
#include <memory>
#include <string>

#include "platform/Env.h"

namespace quillane {

class FileDevice : public QIODevice {
  Q_OBJECT

 public:
  // Opens path for reading; error() tells why it is not open (an errno value, 0 when open).
  FileDevice(Env& env, const std::string& path, QObject* parent = nullptr);
  ~FileDevice() override;

  int Error() const { return error_; }
  bool isSequential() const override { return false; }
  qint64 size() const override { return size_; }
  void close() override;

 protected:
  qint64 readData(char* data, qint64 max_size) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  std::unique_ptr<ReadableFile> file_;
  qint64 size_ = 0;
  int error_ = 0;
};

}  // namespace quillane
