/*
 * Loads the options and preferences from the store once, changes them in memory and writes them
 * back together.
 */
#include "gui/settings/AppSettings.h"

#include "persistence/StoredSettings.h"

namespace quillane {

AppSettings::AppSettings(Env& env, SettingsStore& store, QObject* parent)
    : QObject(parent), env_(env), store_(store), values_(env), stored_(store.Read()) {
  LoadSettings(values_.options, stored_, env_);
  LoadStoredSettings(values_.preferences, stored_, env_);
}

void AppSettings::Update(const std::function<void(Values&)>& change) {
  change(values_);
  emit Changed();
}

// Changed goes out before the write, so the edited values hold for this session even when the
// returned Status reports an error.
Status AppSettings::Commit(const Values& edited) {
  values_ = edited;
  emit Changed();
  return Write();
}

Status AppSettings::Write(const std::function<void(StoreData&)>& more) {
  return store_.Update([&](StoreData& data) {
    SaveSettings(values_.options, data);
    SaveStoredSettings(values_.preferences, data);
    // Runs before the copy into stored_, so Stored() includes what more added.
    if (more) more(data);
    stored_ = data;
  });
}

}  // namespace quillane
