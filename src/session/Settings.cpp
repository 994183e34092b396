/*
 * Moves the shared options to and from the settings store; the overloads that take a store wrap
 * those that work on its data.
 */
#include "session/Settings.h"

#include "persistence/StoredSettings.h"

namespace quillane {

// Today is taken once, at construction, so it does not follow a later change of day.
Settings::Settings(Env& env) {
  SetDateBoundsToToday(*this, env);
}

void LoadSettings(Settings& settings, const StoreData& data, Env& env) {
  LoadStoredSettings(settings, data, env);
}

void SaveSettings(const Settings& settings, StoreData& data) {
  SaveStoredSettings(settings, data);
}

void LoadSettings(Settings& settings, const SettingsStore& store, Env& env) {
  LoadSettings(settings, store.Read(), env);
}

Status SaveSettings(const Settings& settings, SettingsStore& store) {
  return store.Update([&](StoreData& d) { SaveSettings(settings, d); });
}

}  // namespace quillane
