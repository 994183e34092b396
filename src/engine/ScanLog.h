// TextLog: a plain-text log file, and the scan log built on it ("Quillane_Log.txt" in the user's
// documents folder, written only when "EnableLog" is on).
//
// Threads: WriteLine serialises writers, so several threads may log to one file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/Mutex.h"
#include "platform/Env.h"

namespace quillane {

// How a log line is written: as given, or after the local date and time and a level mark.
enum class LogLineStyle : uint8_t { Plain, Timestamped };

class TextLog {
 public:
  explicit TextLog(Env& env = Env::Default());
  ~TextLog();
  TextLog(const TextLog&) = delete;
  TextLog& operator=(const TextLog&) = delete;

  std::string name;
  LogLineStyle line_style = LogLineStyle::Timestamped;

  const std::string& FileName() const { return file_name_; }
  // A different name closes the file and opens the new one (created anew).
  void SetFileName(const std::string& value);
  bool Open();
  void Close();
  bool IsOpen();
  // Writes the text and a line end (CR LF) and flushes at once; nothing when closed.
  void WriteLine(std::string_view text);
  void Add(int level, std::string_view text);
  void Add(std::string_view text) { Add(0, text); }

 private:
  Env& env_;
  std::string file_name_;  // changed only while no other thread logs
  Mutex lock_;
  std::unique_ptr<WritableFile> file_ GUARDED_BY(lock_);
};

// The name of the scan log in the documents folder.
inline constexpr const char* kScanLogName = "Quillane_Log.txt";

// The machine description that opens a scan log: lines joined by CR LF, one after the last.
std::string SystemInfoText(Env& env);

}  // namespace quillane
