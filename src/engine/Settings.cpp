#include "engine/Settings.h"

#include "engine/DosDateTime.h"
#include "engine/Text.h"

namespace quillane {

int32_t TodayPacked(TEnv& env) {
  TCalendarTime t = env.LocalTime(env.NowUtc());
  t.Hour = t.Minute = t.Second = 0;
  return PackDosDateTime(t);
}

TSettings::TSettings(TEnv& env) {
  int32_t today = TodayPacked(env);
  Filter = std::make_unique<TFilter>(today);
  OlderFilesDate = NewerFilesDate = today;
  QuickCheckOlderFilesDate = QuickCheckNewerFilesDate = today;
}

void TSettings::SetExcludeExt(const std::string& text) {
  ExcludeExt = text;
  ExcludeExtList = SplitBar(text);
}

void TSettings::SetExcludeFileNameWords(const std::string& text) {
  ExcludeFileNameWords = text;
  ExcludeFileNameWordsList = SplitBar(text);
}

void TSettings::SetQuickCheckExt(const std::string& text) {
  QuickCheckExt = text;
  QuickCheckExtList = SplitBar(text);
}

void TSettings::SetQuickCheckFileNameWords(const std::string& text) {
  QuickCheckFileNameWords = text;
  QuickCheckFileNameWordsList = SplitBar(text);
}

}  // namespace quillane
