#include "engine/Settings.h"

#include "engine/DosDateTime.h"
#include "engine/Text.h"

namespace quillane {

int32_t TodayPacked(TEnv& env) {
  TCalendarTime t = env.LocalTime(env.NowUtc());
  t.hour = t.minute = t.second = 0;
  return PackDosDateTime(t);
}

TSettings::TSettings(TEnv& env) {
  int32_t today = TodayPacked(env);
  filter = std::make_unique<TFilter>(today);
  older_files_date = newer_files_date = today;
  quick_check_older_files_date = quick_check_newer_files_date = today;
}

void TSettings::SetExcludeExt(const std::string& text) {
  exclude_ext = text;
  exclude_ext_list = SplitBar(text);
}

void TSettings::SetExcludeFileNameWords(const std::string& text) {
  exclude_file_name_words = text;
  exclude_file_name_words_list = SplitBar(text);
}

void TSettings::SetQuickCheckExt(const std::string& text) {
  quick_check_ext = text;
  quick_check_ext_list = SplitBar(text);
}

void TSettings::SetQuickCheckFileNameWords(const std::string& text) {
  quick_check_file_name_words = text;
  quick_check_file_name_words_list = SplitBar(text);
}

}  // namespace quillane
