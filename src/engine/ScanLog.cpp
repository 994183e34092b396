#include "engine/ScanLog.h"

#include <cstdio>
#include <ctime>

namespace quillane {
namespace {

const char* const kLevelNames[] = {"", "Information", "Warning", "Error", "FATAL ERROR"};

}  // namespace

TLog::TLog(TEnv& env) : env_(env) {}

TLog::~TLog() {
  Close();
}

void TLog::SetFileName(const std::string& value) {
  if (value == fileName_) return;
  Close();
  fileName_ = value;
  Open();
}

bool TLog::Open() {
  std::lock_guard<std::mutex> guard(lock_);
  if (file_ != nullptr) return true;
  if (fileName_.empty()) return false;
  std::unique_ptr<TWritableFile> file;
  if (env_.CreateTextFile(fileName_, file) != 0) return false;
  file_ = std::move(file);
  return true;
}

void TLog::Close() {
  std::lock_guard<std::mutex> guard(lock_);
  file_.reset();
}

void TLog::WriteLine(std::string_view text) {
  std::lock_guard<std::mutex> guard(lock_);
  if (file_ == nullptr) return;
  std::string line(text);
  line += "\r\n";
  // Write errors are not reported: the log is an aid, never a reason to stop a scan. The line
  // is handed to the system at once so the log is complete even after a crash.
  file_->Append(line);
}

void TLog::Add(int level, std::string_view text) {
  if (MessageMode == lmmSimple) {
    WriteLine(text);
    return;
  }
  TCalendarTime t = env_.LocalTime(env_.NowUtc());
  std::tm tm{};
  tm.tm_year = t.Year - 1900;
  tm.tm_mon = t.Month - 1;
  tm.tm_mday = t.Day;
  tm.tm_hour = t.Hour;
  tm.tm_min = t.Minute;
  tm.tm_sec = t.Second;
  char stamp[128];
  // The user's short date and long time formats.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-y2k"
  size_t n = std::strftime(stamp, sizeof stamp, "%x %X", &tm);
#pragma GCC diagnostic pop
  const char* levelName = level >= 0 && level <= 4 ? kLevelNames[level] : "";
  std::string line = "[" + std::string(stamp, n) + "] " + levelName + " : ";
  line.append(text);
  WriteLine(line);
}

std::string SystemInfoText(TEnv& env) {
  TSystemFacts f = env.SystemFacts();
  std::string out;
  auto line = [&](const std::string& s) { out += s + "\r\n"; };
  line("Application Directory: " + env.ProgramFolder());
  line(f.OsName.empty() ? "Unknown operating system" : f.OsName);
  std::string cpu = f.CpuName.empty() ? "Unknown processor" : f.CpuName;
  if (f.CpuMhz > 0) cpu += ", " + std::to_string(f.CpuMhz) + "Mhz";
  line(cpu);
  if (f.TotalMemory > 0) {
    // Bytes / 1048576 + 1, rounded to the nearest integer.
    uint64_t mb = (f.TotalMemory + 1048576 + 524288) / 1048576;
    line(std::to_string(mb) + " MB of RAM");
  } else {
    line("Unknown MB of RAM");
  }
  line(f.MemoryLoad >= 0 ? std::to_string(f.MemoryLoad) + "% memory in use"
                         : "Unknown % memory in use");
  return out;
}

}  // namespace quillane
