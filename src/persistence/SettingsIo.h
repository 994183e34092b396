// Loading and saving the settings through the store: each layer lists its stored settings once
// (VisitSettings), and the two visitors here read them from the store or write them into it.
// Reading never fails: a missing value, one of another type or size, and one outside its range
// give the default. Folder lists keep only folders that exist.
#pragma once

#include <optional>
#include <string>

#include "persistence/Settings.h"
#include "persistence/SettingsStore.h"
#include "platform/Env.h"

namespace quillane {

// Every value from the store's content.
void LoadSettings(Settings& settings, const StoreData& data, Env& env);
// Every value into the store's content.
void SaveSettings(const Settings& settings, StoreData& data);

// The same against the store itself: one read, or one locked rewrite.
void LoadSettings(Settings& settings, const SettingsStore& store, Env& env);
Status SaveSettings(const Settings& settings, SettingsStore& store);

// Whether the after-scan action of "AfterScan" can be carried out here: nothing when it can,
// otherwise the message to show. Displaying, saving and closing need nothing; logging off,
// stand-by, hibernation and shutting down need the desktop session and are not available to
// the command line.
Status CheckAfterScanAction(AfterScan after_scan);

}  // namespace quillane
