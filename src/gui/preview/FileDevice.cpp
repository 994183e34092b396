/*
 * Turns Qt's sequential reads into positioned reads on the core's file handle at the device's
 * pos(), with the size taken once at construction.
 */
#include "gui/preview/FileDevice.h"

namespace quillane {

FileDevice::FileDevice(Env& env, const std::string& path, QObject* parent) : QIODevice(parent) {
  error_ = env.OpenForReading(path, file_);
  FileInfo info;
  if (error_ == 0) error_ = file_->Info(info);
  if (error_ != 0) {
    file_.reset();
    return;
  }
  size_ = info.size;
  QIODevice::open(QIODevice::ReadOnly);
}

FileDevice::~FileDevice() {
  FileDevice::close();
}

void FileDevice::close() {
  // After a failed open the device is not open, so the destructor's close() then only drops the
  // handle.
  if (isOpen()) QIODevice::close();
  file_.reset();
}

qint64 FileDevice::readData(char* data, qint64 max_size) {
  if (file_ == nullptr) return -1;
  const int64_t read = file_->ReadAt(static_cast<uint64_t>(pos()), data,
                                     static_cast<size_t>(max_size));
  return read < 0 ? -1 : read;
}

}  // namespace quillane
