#include "support/FaultEnv.h"

#include "engine/DosDateTime.h"

namespace quillane::test {

class TFaultEnv::TFile : public TReadableFile {
 public:
  TFile(TFaultEnv& env, std::string path, std::unique_ptr<TReadableFile> inner, int64_t failFrom)
      : env_(env), path_(std::move(path)), inner_(std::move(inner)), failFrom_(failFrom) {}
  int64_t ReadAt(uint64_t offset, void* buffer, size_t length) override {
    if (int64_t e = Check(offset); e != 0) return e;
    return inner_->ReadAt(offset, buffer, length);
  }
  int64_t ReadSome(uint64_t offset, void* buffer, size_t length) override {
    if (int64_t e = Check(offset); e != 0) return e;
    return inner_->ReadSome(offset, buffer, length);
  }

 private:
  int64_t Check(uint64_t offset) {
    {
      std::lock_guard<std::mutex> guard(env_.lock_);
      env_.reads_[{path_, offset}] += 1;
    }
    if (failFrom_ >= 0 && static_cast<int64_t>(offset) >= failFrom_) return -EIO;
    return 0;
  }
  TFaultEnv& env_;
  std::string path_;
  std::unique_ptr<TReadableFile> inner_;
  int64_t failFrom_;
};

int TFaultEnv::OpenForReading(const std::string& p, std::unique_ptr<TReadableFile>& f) {
  if (BeforeOpenForReading) BeforeOpenForReading(p);
  {
    std::lock_guard<std::mutex> guard(lock_);
    opened_.push_back(p);
  }
  if (UnopenableFiles.count(p) != 0) return EACCES;
  std::unique_ptr<TReadableFile> inner;
  int err = Target().OpenForReading(p, inner);
  if (err != 0) return err;
  auto failing = FailReadsFrom.find(p);
  f = std::make_unique<TFile>(*this, p, std::move(inner),
                              failing == FailReadsFrom.end() ? -1 : failing->second);
  return 0;
}

class TFaultEnv::TWriter : public TAtomicFile {
 public:
  TWriter(TFaultEnv& env, std::string path, std::unique_ptr<TAtomicFile> inner)
      : env_(env), path_(std::move(path)), inner_(std::move(inner)) {}
  int Append(std::string_view data) override {
    written_ += data.size();
    if (int e = env_.Check("append", path_ + "@" + std::to_string(written_)); e != 0) return e;
    return inner_->Append(data);
  }
  int Commit() override {
    if (int e = env_.Check("commit", path_); e != 0) return e;
    return inner_->Commit();
  }
  int CommitNoReplace() override {
    if (int e = env_.Check("commit", path_); e != 0) return e;
    return inner_->CommitNoReplace();
  }
  int CopyAttributes(const TFileInfo& like) override { return inner_->CopyAttributes(like); }

 private:
  TFaultEnv& env_;
  std::string path_;
  std::unique_ptr<TAtomicFile> inner_;
  size_t written_ = 0;
};

int TFaultEnv::CreateAtomicFile(const std::string& p, std::unique_ptr<TAtomicFile>& f) {
  if (int e = Check("create", p); e != 0) return e;
  std::unique_ptr<TAtomicFile> inner;
  if (int e = Target().CreateAtomicFile(p, inner); e != 0) return e;
  f = std::make_unique<TWriter>(*this, p, std::move(inner));
  return 0;
}

TCalendarTime TFaultEnv::LocalTime(int64_t t) {
  return LocalIsUtc ? CalendarFromUtc(t) : Target().LocalTime(t);
}

}  // namespace quillane::test
