#include "engine/ScanLog.h"

#include <cstdio>

#include "engine/DateText.h"

namespace quillane {
namespace {

const char* const kLevelNames[] = {"", "Information", "Warning", "Error", "FATAL ERROR"};

}  // namespace

TextLog::TextLog(Env& env) : env_(env) {}

TextLog::~TextLog() {
  Close();
}

void TextLog::SetFileName(const std::string& value) {
  if (value == file_name_) return;
  Close();
  file_name_ = value;
  Open();
}

bool TextLog::Open() {
  MutexLock guard(&lock_);
  if (file_ != nullptr) return true;
  if (file_name_.empty()) return false;
  std::unique_ptr<WritableFile> file;
  if (env_.CreateTextFile(file_name_, file) != 0) return false;
  file_ = std::move(file);
  return true;
}

bool TextLog::IsOpen() {
  MutexLock guard(&lock_);
  return file_ != nullptr;
}

void TextLog::Close() {
  MutexLock guard(&lock_);
  file_.reset();
}

void TextLog::WriteLine(std::string_view text) {
  MutexLock guard(&lock_);
  if (file_ == nullptr) return;
  std::string line(text);
  line += "\r\n";
  // Write errors are not reported: the log is an aid, never a reason to stop a scan. The line
  // is handed to the system at once so the log is complete even after a crash.
  file_->Append(line);
}

void TextLog::Add(int level, std::string_view text) {
  if (line_style == LogLineStyle::Plain) {
    WriteLine(text);
    return;
  }
  const char* level_name = level >= 0 && level <= 4 ? kLevelNames[level] : "";
  std::string line =
      "[" + LocalDateTimeText(env_.LocalTime(env_.NowUtc())) + "] " + level_name + " : ";
  line.append(text);
  WriteLine(line);
}

std::string SystemInfoText(Env& env) {
  SystemFacts f = env.ReadSystemFacts();
  std::string out;
  auto line = [&](const std::string& s) { out += s + "\r\n"; };
  line("Application Directory: " + env.ProgramFolder());
  line(f.os_name.empty() ? "Unknown operating system" : f.os_name);
  std::string cpu = f.cpu_name.empty() ? "Unknown processor" : f.cpu_name;
  if (f.cpu_mhz > 0) cpu += ", " + std::to_string(f.cpu_mhz) + "Mhz";
  line(cpu);
  if (f.total_memory > 0) {
    // Bytes / 1048576 + 1, rounded to the nearest integer.
    uint64_t mb = (f.total_memory + 1048576 + 524288) / 1048576;
    line(std::to_string(mb) + " MB of RAM");
  } else {
    line("Unknown MB of RAM");
  }
  line(f.memory_load >= 0 ? std::to_string(f.memory_load) + "% memory in use"
                          : "Unknown % memory in use");
  return out;
}

}  // namespace quillane
