// The options both front ends keep in the settings store: the scan's, marking's and the
// actions'. The window adds its own preferences (gui/settings); the command line reads these
// when asked to start from the stored settings.
#pragma once

#include "actions/ActionOptions.h"
#include "engine/ScanOptions.h"
#include "engine/Status.h"
#include "marking/MarkingOptions.h"
#include "persistence/SettingsStore.h"
#include "platform/Env.h"

namespace quillane {

struct Settings {
  // Every date bound defaults to today at 00:00.
  explicit Settings(Env& env);

  ScanOptions scan;
  MarkingOptions marking;
  ActionOptions actions;
};

// The lists of stored settings, the scan's (and so the filter's) first.
template <typename Visitor>
void VisitSettings(Visitor& v, Settings& s) {
  VisitSettings(v, s.scan);
  VisitSettings(v, s.marking);
  VisitSettings(v, s.actions);
}

// Every value from the store's content, or into it.
void LoadSettings(Settings& settings, const StoreData& data, Env& env);
void SaveSettings(const Settings& settings, StoreData& data);
// The same against the store itself: one read, or one locked rewrite.
void LoadSettings(Settings& settings, const SettingsStore& store, Env& env);
Status SaveSettings(const Settings& settings, SettingsStore& store);

}  // namespace quillane
