// Loading and saving options through the settings store, for any layer's options: each layer
// lists its stored settings once (a VisitSettings overload naming each value, its type, its
// default and the field it fills), and the visitors here read them from the store's content or
// write them into it. Reading never fails: a missing value, one of another type or size, and one
// outside its range give the default. Folder lists keep only folders that exist.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/DosDateTime.h"
#include "engine/FileCriteria.h"
#include "engine/ScanOptions.h"
#include "engine/Text.h"
#include "persistence/SettingsStore.h"
#include "platform/Env.h"

namespace quillane {

// The key that holds every single value (lists have keys of their own).
inline const std::string kSettingsKey = "Settings";

// Reads every value a layer lists. A value outside its range gives the default, as a missing
// one does: a settings file edited by hand or written by another version must never make a
// scan write a project that cannot be opened again.
class StoredSettingsLoader {
 public:
  StoredSettingsLoader(const StoreData& data, Env& env)
      : d_(data), env_(env), today_(TodayPacked(env)) {}

  void Bool(const char* name, bool& field, bool fallback) {
    field = d_.ReadBool(kSettingsKey, name, fallback);
  }
  void Integer(const char* name, int& field, int fallback, int low, int high) {
    int32_t v = d_.ReadInteger(kSettingsKey, name, fallback);
    field = v >= low && v <= high ? v : fallback;
  }
  template <typename E>
  void Enum(const char* name, E& field, E fallback, E last) {
    int32_t v = d_.ReadInteger(kSettingsKey, name, static_cast<int32_t>(fallback));
    field = v >= 0 && v <= static_cast<int32_t>(last) ? static_cast<E>(v) : fallback;
  }
  // A size bound: stored in 32 bits, never negative.
  void Size(const char* name, int64_t& field) {
    int32_t v = d_.ReadInteger(kSettingsKey, name, 0);
    field = v >= 0 ? v : 0;
  }
  void Bits(const char* name, uint32_t& field, uint32_t fallback) {
    field = static_cast<uint32_t>(d_.ReadInteger(kSettingsKey, name, static_cast<int32_t>(fallback)));
  }
  // A percentage of 30-100, stored as an 8-byte double and held as a float.
  void Percent(const char* name, float& field, float fallback) {
    double v = d_.ReadFloat(kSettingsKey, name, fallback);
    field = std::isfinite(v) && v >= 30 && v <= 100 ? static_cast<float>(v) : fallback;
  }
  void Text(const char* name, std::string& field) { field = d_.ReadString(kSettingsKey, name, ""); }
  // A list text, trimmed. keep_when_empty: an empty text leaves the list's items as they were.
  void Words(const char* name, WordList& field, bool keep_when_empty) {
    std::string text = TrimBlanks(d_.ReadString(kSettingsKey, name, ""));
    if (!keep_when_empty || !text.empty()) {
      field.Set(text);
    } else {
      field.text = text;
    }
  }
  // A packed date that names a real day; otherwise today at 00:00.
  void Date(const char* name, int32_t& field) {
    int32_t v = d_.ReadInteger(kSettingsKey, name, today_);
    CalendarTime t;
    field = UnpackDosDateTime(v, t) ? v : today_;
  }
  // A warning's "hide" text: "0" shows it, any other text hides it.
  void Shown(const char* name, bool& field) { field = d_.ReadString(kSettingsKey, name, "0") == "0"; }
  // Folder values "0", "1", ... of key up to the first missing or empty one; only existing
  // folders.
  void Folders(const char* key, std::vector<std::string>& field) {
    field.clear();
    for (int i = 0;; ++i) {
      std::string folder = d_.ReadString(key, std::to_string(i), "");
      if (folder.empty()) break;
      FileInfo info;
      if (env_.Stat(folder, true, info) == 0 && info.kind == EntryKind::Folder)
        field.push_back(WithTrailingSeparator(folder));
    }
  }

 private:
  const StoreData& d_;
  Env& env_;
  int32_t today_;
};

// Writes every value a layer lists.
class StoredSettingsSaver {
 public:
  explicit StoredSettingsSaver(StoreData& data) : d_(data) {}

  void Bool(const char* name, const bool& field, bool) { d_.WriteBool(kSettingsKey, name, field); }
  void Integer(const char* name, const int& field, int, int, int) {
    d_.WriteInteger(kSettingsKey, name, field);
  }
  template <typename E>
  void Enum(const char* name, const E& field, E, E) {
    d_.WriteInteger(kSettingsKey, name, static_cast<int32_t>(field));
  }
  void Size(const char* name, const int64_t& field) {
    d_.WriteInteger(kSettingsKey, name, static_cast<int32_t>(field));  // the low 32 bits
  }
  void Bits(const char* name, const uint32_t& field, uint32_t) {
    d_.WriteInteger(kSettingsKey, name, static_cast<int32_t>(field));
  }
  void Percent(const char* name, const float& field, float) {
    d_.WriteFloat(kSettingsKey, name, static_cast<double>(field));
  }
  void Text(const char* name, const std::string& field) { d_.WriteString(kSettingsKey, name, field); }
  void Words(const char* name, const WordList& field, bool) {
    d_.WriteString(kSettingsKey, name, field.text);
  }
  void Date(const char* name, const int32_t& field) { d_.WriteInteger(kSettingsKey, name, field); }
  void Shown(const char* name, const bool& field) {
    d_.WriteString(kSettingsKey, name, field ? "0" : "-1");
  }
  void Folders(const char* key, const std::vector<std::string>& field) {
    d_.ClearKey(key);
    d_.keys[key];  // the key exists even when empty
    for (size_t i = 0; i < field.size(); ++i)
      d_.WriteString(key, std::to_string(i), field[i]);
  }

 private:
  StoreData& d_;
};

// Sets every date bound to a day; leaves every other value alone.
class DateBoundsSetter {
 public:
  explicit DateBoundsSetter(int32_t today) : today_(today) {}
  void Date(const char*, int32_t& field) { field = today_; }
  template <typename... Ignored>
  void Bool(Ignored&&...) {}
  template <typename... Ignored>
  void Integer(Ignored&&...) {}
  template <typename... Ignored>
  void Enum(Ignored&&...) {}
  template <typename... Ignored>
  void Size(Ignored&&...) {}
  template <typename... Ignored>
  void Bits(Ignored&&...) {}
  template <typename... Ignored>
  void Percent(Ignored&&...) {}
  template <typename... Ignored>
  void Text(Ignored&&...) {}
  template <typename... Ignored>
  void Words(Ignored&&...) {}
  template <typename... Ignored>
  void Shown(Ignored&&...) {}
  template <typename... Ignored>
  void Folders(Ignored&&...) {}

 private:
  int32_t today_;
};

// Every value options lists, from the store's content.
template <typename Options>
void LoadStoredSettings(Options& options, const StoreData& data, Env& env) {
  StoredSettingsLoader loader(data, env);
  VisitSettings(loader, options);
}

// Every value options lists, into the store's content.
template <typename Options>
void SaveStoredSettings(const Options& options, StoreData& data) {
  StoredSettingsSaver saver(data);
  Options copy = options;  // the lists hand out their fields to fill; the saver reads them
  VisitSettings(saver, copy);
}

// Every date bound options lists set to today at 00:00 (their default).
template <typename Options>
void SetDateBoundsToToday(Options& options, Env& env) {
  DateBoundsSetter today(TodayPacked(env));
  VisitSettings(today, options);
}

}  // namespace quillane
