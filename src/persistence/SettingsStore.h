// The per-user store of typed named values that keeps every option: keys (such as "Settings",
// "QuickCheckFolders", "FiltFolders"), each holding named values of three types: a 32-bit
// DWORD, a text, and binary data (a float is 8 bytes of binary). On POSIX the store is an XML
// file in the XDG config home, "quillane/settings.xml"; on Windows it is the registry key
// HKEY_CURRENT_USER\Software\Vesmarc\Quillane (a store whose path starts with
// "HKEY_CURRENT_USER\" is that registry key, where the system has a registry).
//
// Reading never fails: a missing file, key or value, a value of another type or size, and any
// error give the caller's default. Every change rewrites the file through a temporary file and a
// rename, under a lock that makes two running programs take turns, so the file is never left
// half-written and no update of one program is lost by the other.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Status.h"
#include "platform/Env.h"

namespace quillane {

enum class ValueType { Dword, String, ExpandString, Binary };

struct StoredValue {
  ValueType type = ValueType::String;
  uint32_t dword = 0;
  std::string text;  // the text, or the bytes of binary data
};

// The store's content: key -> value name -> value.
struct StoreData {
  std::map<std::string, std::map<std::string, StoredValue>> keys;

  const StoredValue* Find(const std::string& key, const std::string& name) const;
  bool ReadBool(const std::string& key, const std::string& name, bool fallback) const;
  int32_t ReadInteger(const std::string& key, const std::string& name, int32_t fallback) const;
  double ReadFloat(const std::string& key, const std::string& name, double fallback) const;
  std::string ReadString(const std::string& key, const std::string& name,
                         const std::string& fallback) const;
  void WriteBool(const std::string& key, const std::string& name, bool value);
  void WriteInteger(const std::string& key, const std::string& name, int32_t value);
  void WriteFloat(const std::string& key, const std::string& name, double value);
  void WriteString(const std::string& key, const std::string& name, const std::string& value);
  // Deletes every value of the key (sub-keys are separate keys and stay).
  void ClearKey(const std::string& key);
};

class SettingsStore {
 public:
  SettingsStore(Env& env, std::string path);
  // The user's store: "quillane/settings.xml" in the XDG config home, or the registry key.
  static std::string DefaultPath(Env& env);

  const std::string& Path() const { return path_; }
  // The current content; empty when the file is missing or cannot be read.
  StoreData Read() const;
  // Applies a change to the current content and writes it back.
  Status Update(const std::function<void(StoreData&)>& change);

  // The nine access functions; each opens the store, does its one operation and closes it.
  bool ReadBool(const std::string& key, const std::string& name, bool fallback) const;
  int32_t ReadInteger(const std::string& key, const std::string& name, int32_t fallback) const;
  double ReadFloat(const std::string& key, const std::string& name, double fallback) const;
  std::string ReadString(const std::string& key, const std::string& name,
                         const std::string& fallback) const;
  Status WriteBool(const std::string& key, const std::string& name, bool value);
  Status WriteInteger(const std::string& key, const std::string& name, int32_t value);
  Status WriteFloat(const std::string& key, const std::string& name, double value);
  Status WriteString(const std::string& key, const std::string& name, const std::string& value);
  Status ClearKey(const std::string& key);

 private:
  Env& env_;
  std::string path_;
};

// The file's text for the content, and the content of a text (nothing when it is not a store).
std::string FormatStore(const StoreData& data);
std::optional<StoreData> ParseStore(const std::string& text);

}  // namespace quillane
