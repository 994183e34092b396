// AppSettings: the one owner of the window's settings — the options of the core and the
// window's preferences — and of the settings store they live in.
//
// A control that changes a setting calls Update: the value changes in memory at once and
// Changed tells whoever shows it; nothing is written. A dialog edits a copy of the values and
// commits it once (Cancel simply drops the copy). The store is written when a dialog commits,
// when a dialog saves its placement, and when the window closes (with its placement and grid
// layout), each time in one write.
//
// Threads: the window's thread only.
#pragma once

#include <QObject>
#include <functional>

#include "engine/Status.h"
#include "gui/settings/Preferences.h"
#include "persistence/SettingsStore.h"
#include "platform/Env.h"
#include "session/Settings.h"

namespace quillane {

class AppSettings : public QObject {
  Q_OBJECT

 public:
  struct Values {
    explicit Values(Env& env) : options(env) {}
    Settings options;  // the scan's, marking's and the actions' (the command line's too)
    Preferences preferences;
  };

  // Reads the store once.
  AppSettings(Env& env, SettingsStore& store, QObject* parent = nullptr);

  const Values& Current() const { return values_; }
  const Settings& Options() const { return values_.options; }
  const Preferences& Prefs() const { return values_.preferences; }
  // What the store held at the start or at the last write (placements and layouts live there).
  const StoreData& Stored() const { return stored_; }

  // Changes values in memory; written with the next write.
  void Update(const std::function<void(Values&)>& change);
  // A dialog's edited copy becomes the values, and the store is written.
  Status Commit(const Values& edited);
  // Writes the values, and whatever more adds to the store's content, in one write.
  Status Write(const std::function<void(StoreData&)>& more = {});

 signals:
  void Changed();

 private:
  Env& env_;
  SettingsStore& store_;
  Values values_;
  StoreData stored_;
};

}  // namespace quillane
