/*
 * Builds batch reads and atomic writes on Env's virtual calls, so an override of those calls
 * reaches them too.
 */
#include "platform/Env.h"

namespace quillane {

std::tm ToTm(const CalendarTime& t) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0: March 2024 gives 124 and 2.
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  return tm;
}

namespace {

class OneByOneReader : public BatchReader {
 public:
  explicit OneByOneReader(Env& env) : env_(env) {}
  void Read(std::span<BatchRead> reads) override {
    for (BatchRead& r : reads) {
      std::unique_ptr<ReadableFile> file;
      int err = env_.OpenForReading(*r.path, file);
      // A failed open fills only its own result; the loop goes on.
      r.result = err != 0 ? -err : file->ReadSome(r.offset, r.buffer, r.length);
    }
  }

 private:
  Env& env_;
};

}  // namespace

std::unique_ptr<BatchReader> Env::NewBatchReader() {
  return std::make_unique<OneByOneReader>(*this);
}

int Env::WriteFileAtomically(const std::string& path, std::string_view data) {
  std::unique_ptr<AtomicFile> file;
  int err = CreateAtomicFile(path, file);
  // After a failed append Commit is skipped, and destroying file drops the temporary.
  if (err == 0) err = file->Append(data);
  if (err == 0) err = file->Commit();
  return err;
}

}  // namespace quillane
