// Loading and saving the settings record (and the scan filter it owns) through the store.
#pragma once

#include <optional>
#include <string>

#include "engine/Settings.h"
#include "persistence/SettingsStore.h"
#include "platform/Env.h"

namespace quillane {

// Every value from the store's content; a missing or mistyped value takes its default.
// Quick-check and filter folders that no longer exist are left out.
void LoadSettings(Settings& settings, const StoreData& data, Env& env);
// Every value into the store's content.
void SaveSettings(const Settings& settings, StoreData& data);

// The same against the store itself: one read, or one locked rewrite (0 or errno).
void LoadSettings(Settings& settings, const SettingsStore& store, Env& env);
int SaveSettings(const Settings& settings, SettingsStore& store);

// Whether the after-scan action of "AfterScan" can be carried out here: nothing when it can,
// otherwise the message to show. Values 0-2 need nothing; logging off, stand-by, hibernation
// and shutting down need the desktop session and are not available to the command line.
std::optional<std::string> CheckAfterScanAction(const Settings& settings);

}  // namespace quillane
