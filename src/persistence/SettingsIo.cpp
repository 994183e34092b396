#include "persistence/SettingsIo.h"

#include <cmath>
#include <cstdint>

#include "engine/DosDateTime.h"
#include "engine/Text.h"

namespace quillane {
namespace {

const std::string kSettings = "Settings";

// Reads every value a layer lists. A value outside its range gives the default, as a missing
// one does: a settings file edited by hand or written by another version must never make a
// scan write a project that cannot be opened again.
class Loader {
 public:
  Loader(const StoreData& data, Env& env) : d_(data), env_(env), today_(TodayPacked(env)) {}

  void Bool(const char* name, bool& field, bool fallback) {
    field = d_.ReadBool(kSettings, name, fallback);
  }
  void Integer(const char* name, int& field, int fallback, int low, int high) {
    int32_t v = d_.ReadInteger(kSettings, name, fallback);
    field = v >= low && v <= high ? v : fallback;
  }
  template <typename E>
  void Enum(const char* name, E& field, E fallback, E last) {
    int32_t v = d_.ReadInteger(kSettings, name, static_cast<int32_t>(fallback));
    field = v >= 0 && v <= static_cast<int32_t>(last) ? static_cast<E>(v) : fallback;
  }
  // A size bound: stored in 32 bits, never negative.
  void Size(const char* name, int64_t& field) {
    int32_t v = d_.ReadInteger(kSettings, name, 0);
    field = v >= 0 ? v : 0;
  }
  void Bits(const char* name, uint32_t& field, uint32_t fallback) {
    field = static_cast<uint32_t>(d_.ReadInteger(kSettings, name, static_cast<int32_t>(fallback)));
  }
  // A percentage of 30-100, stored as an 8-byte double and held as a float.
  void Percent(const char* name, float& field, float fallback) {
    double v = d_.ReadFloat(kSettings, name, fallback);
    field = std::isfinite(v) && v >= 30 && v <= 100 ? static_cast<float>(v) : fallback;
  }
  void Text(const char* name, std::string& field) { field = d_.ReadString(kSettings, name, ""); }
  // A list text, trimmed. keep_when_empty: an empty text leaves the list's items as they were.
  void Words(const char* name, WordList& field, bool keep_when_empty) {
    std::string text = TrimBlanks(d_.ReadString(kSettings, name, ""));
    if (!keep_when_empty || !text.empty()) {
      field.Set(text);
    } else {
      field.text = text;
    }
  }
  // A packed date that names a real day; otherwise today at 00:00.
  void Date(const char* name, int32_t& field) {
    int32_t v = d_.ReadInteger(kSettings, name, today_);
    CalendarTime t;
    field = UnpackDosDateTime(v, t) ? v : today_;
  }
  // A warning's "hide" text: "0" shows it, any other text hides it.
  void Shown(const char* name, bool& field) { field = d_.ReadString(kSettings, name, "0") == "0"; }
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
class Saver {
 public:
  explicit Saver(StoreData& data) : d_(data) {}

  void Bool(const char* name, const bool& field, bool) { d_.WriteBool(kSettings, name, field); }
  void Integer(const char* name, const int& field, int, int, int) {
    d_.WriteInteger(kSettings, name, field);
  }
  template <typename E>
  void Enum(const char* name, const E& field, E, E) {
    d_.WriteInteger(kSettings, name, static_cast<int32_t>(field));
  }
  void Size(const char* name, const int64_t& field) {
    d_.WriteInteger(kSettings, name, static_cast<int32_t>(field));  // the low 32 bits
  }
  void Bits(const char* name, const uint32_t& field, uint32_t) {
    d_.WriteInteger(kSettings, name, static_cast<int32_t>(field));
  }
  void Percent(const char* name, const float& field, float) {
    d_.WriteFloat(kSettings, name, static_cast<double>(field));
  }
  void Text(const char* name, const std::string& field) { d_.WriteString(kSettings, name, field); }
  void Words(const char* name, const WordList& field, bool) {
    d_.WriteString(kSettings, name, field.text);
  }
  void Date(const char* name, const int32_t& field) { d_.WriteInteger(kSettings, name, field); }
  void Shown(const char* name, const bool& field) {
    d_.WriteString(kSettings, name, field ? "0" : "-1");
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

// Sets every date bound to today; leaves every other value alone.
class TodaySetter {
 public:
  explicit TodaySetter(int32_t today) : today_(today) {}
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

// Every layer's list, the scan's (and so the filter's) first.
template <typename Visitor, typename S>
void VisitAll(Visitor& v, S& s) {
  VisitSettings(v, s.scan);
  VisitSettings(v, s.marking);
  VisitSettings(v, s.actions);
  VisitSettings(v, s.preferences);
}

}  // namespace

Settings::Settings(Env& env) {
  TodaySetter today(TodayPacked(env));
  VisitAll(today, *this);
}

void LoadSettings(Settings& settings, const StoreData& data, Env& env) {
  Loader loader(data, env);
  VisitAll(loader, settings);
}

void SaveSettings(const Settings& settings, StoreData& data) {
  Saver saver(data);
  Settings copy = settings;  // the lists hand out their fields to fill; the saver reads them
  VisitAll(saver, copy);
}

void LoadSettings(Settings& settings, const SettingsStore& store, Env& env) {
  LoadSettings(settings, store.Read(), env);
}

Status SaveSettings(const Settings& settings, SettingsStore& store) {
  return store.Update([&](StoreData& d) { SaveSettings(settings, d); });
}

Status CheckAfterScanAction(AfterScan after_scan) {
  switch (after_scan) {
    case AfterScan::SaveAndLogOff:
    case AfterScan::SaveAndShutDown:
      return Status::Error(
          "You don't have permissions to log-off or shutdown the system!\r\nPlease change "
          "the after scan setting.");
    case AfterScan::SaveAndStandBy:
      return Status::Error(
          "Stand-by is not supported on this system!\r\nPlease change the after scan setting.");
    case AfterScan::SaveAndHibernate:
      return Status::Error(
          "Hibernate is not supported on this system!\r\nPlease change the after "
          "scan setting.");
    default:
      return {};
  }
}

}  // namespace quillane
