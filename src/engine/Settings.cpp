/*
 * Sets the date defaults to the current day and keeps each list option's text and its split list
 * in step.
 */
#include "engine/Settings.h"

#include "engine/DosDateTime.h"
#include "engine/Text.h"

namespace quillane {

// Clearing the time gives one value for a whole local day: 09:15:30 packs as 00:00:00.
int32_t TodayPacked(Env& env) {
  CalendarTime t = env.LocalTime(env.NowUtc());
  t.hour = t.minute = t.second = 0;
  return PackDosDateTime(t);
}

// One clock reading serves the filter and all four dates, so they agree even across midnight.
Settings::Settings(Env& env) {
  int32_t today = TodayPacked(env);
  filter = std::make_unique<FilterSettings>(today);
  older_files_date = newer_files_date = today;
  quick_check_older_files_date = quick_check_newer_files_date = today;
}

void Settings::SetExcludeExt(const std::string& text) {
  exclude_ext = text;
  exclude_ext_list = SplitBar(text);
}

void Settings::SetExcludeFileNameWords(const std::string& text) {
  exclude_file_name_words = text;
  exclude_file_name_words_list = SplitBar(text);
}

// Assigning quick_check_ext directly would leave its list split from the old text.
void Settings::SetQuickCheckExt(const std::string& text) {
  quick_check_ext = text;
  quick_check_ext_list = SplitBar(text);
}

void Settings::SetQuickCheckFileNameWords(const std::string& text) {
  quick_check_file_name_words = text;
  quick_check_file_name_words_list = SplitBar(text);
}

}  // namespace quillane
