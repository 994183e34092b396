#include "platform/Env.h"

namespace quillane {

std::tm ToTm(const CalendarTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  return tm;
}

int Env::WriteFileAtomically(const std::string& path, std::string_view data) {
  std::unique_ptr<AtomicFile> file;
  int err = CreateAtomicFile(path, file);
  if (err == 0) err = file->Append(data);
  if (err == 0) err = file->Commit();
  return err;
}

}  // namespace quillane
