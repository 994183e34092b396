/*
 * Reads a tree of keys below HKEY_CURRENT_USER into a map and writes or deletes single values in
 * it. ReadTree opens the root and hands it to ReadKey, which files the values of each key it can
 * read under the key's path relative to that root; WriteValue and DeleteValue take the same
 * relative paths and join them to the root with KeyPath. Text is UTF-8 on the core's side and
 * UTF-16 in the registry. No key handle outlives the call that opened it.
 */
#include "platform/win32/WinRegistry.h"

#include <windows.h>

#include <cstring>

#include "platform/win32/WinPaths.h"

namespace quillane {
namespace {

// An empty key means the root itself, the same "" under which ReadKey files the root's values.
std::wstring KeyPath(const std::string& root, const std::string& key) {
  return Widen(key.empty() ? root : root + "\\" + key);
}

// Reads the values of an open key, then its subkeys, recursively.
int ReadKey(HKEY handle, const std::string& name, RegistryKeys& keys) {
  // Indexing creates the entry at once, so a key without values still appears in keys, with an
  // empty map.
  std::map<std::string, RegistryValue>& values = keys[name];
  DWORD value_count = 0, longest_name = 0, longest_data = 0, subkey_count = 0, longest_subkey = 0;
  LONG result = RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, &subkey_count, &longest_subkey,
                                 nullptr, &value_count, &longest_name, &longest_data, nullptr, nullptr);
  if (result != ERROR_SUCCESS) return ErrnoFromWin32(static_cast<DWORD>(result));
  // The longest name is reported in characters without its NUL, hence the extra one; the longest
  // data is reported in bytes.
  std::wstring value_name(longest_name + 1, L'\0');
  std::string data(longest_data + 2, '\0');
  for (DWORD i = 0; i < value_count; ++i) {
    // The call replaces both lengths with the actual ones, so they are set anew in each round;
    // otherwise a short value would leave too little room for a longer one after it.
    DWORD name_length = longest_name + 1;
    DWORD data_size = longest_data;
    DWORD type = 0;
    if (RegEnumValueW(handle, i, value_name.data(), &name_length, nullptr, &type,
                      reinterpret_cast<BYTE*>(data.data()), &data_size) != ERROR_SUCCESS)
      continue;  // changed meanwhile: what is left is read
    RegistryValue value;
    switch (type) {
      case REG_DWORD:
        // Here continue goes on with the next value of the loop, so a DWORD of the wrong size is
        // not stored.
        if (data_size != 4) continue;
        value.type = RegistryValue::Type::Dword;
        std::memcpy(&value.dword, data.data(), 4);
        break;
      case REG_SZ:
      case REG_EXPAND_SZ: {
        value.type = type == REG_SZ ? RegistryValue::Type::String : RegistryValue::Type::ExpandString;
        // The size is in bytes and may or may not include a NUL, as the registry keeps what the
        // writer gave it. Six bytes holding "ab" and a NUL make three units, and the loop below
        // takes the last one off.
        std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data_size / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0')
          text.pop_back();
        value.data = Narrow(text);
        break;
      }
      case REG_BINARY:
        value.type = RegistryValue::Type::Binary;
        value.data.assign(data.data(), data_size);
        break;
      default:
        continue;  // a type the program never writes
    }
    // The buffer may still hold the end of a longer, earlier name, so only name_length characters
    // count. The key's default value has the name "".
    values[Narrow(std::wstring(value_name.data(), name_length))] = std::move(value);
  }
  std::wstring subkey(longest_subkey + 1, L'\0');
  for (DWORD i = 0; i < subkey_count; ++i) {
    DWORD length = longest_subkey + 1;
    if (RegEnumKeyExW(handle, i, subkey.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      continue;
    HKEY child;
    // Relies on the NUL that the enumeration writes after the name, as subkey is sized for the
    // longest one.
    if (RegOpenKeyExW(handle, subkey.c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
    const std::string child_name = Narrow(std::wstring(subkey.data(), length));
    // Paths grow from the root down: "A", then "A\B". The result is not passed on, so only an
    // error at the root key itself reaches the caller of ReadTree.
    ReadKey(child, name.empty() ? child_name : name + "\\" + child_name, keys);
    RegCloseKey(child);
  }
  return 0;
}

class WinUserRegistry : public UserRegistry {
 public:
  int ReadTree(const std::string& root, RegistryKeys& keys) override {
    keys.clear();
    HKEY handle;
    const LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, Widen(root).c_str(), 0, KEY_READ, &handle);
    // No root key simply means that nothing is stored: success, with keys left empty.
    if (result == ERROR_FILE_NOT_FOUND) return 0;
    if (result != ERROR_SUCCESS) return ErrnoFromWin32(static_cast<DWORD>(result));
    const int err = ReadKey(handle, "", keys);
    RegCloseKey(handle);
    return err;
  }

  int WriteValue(const std::string& root, const std::string& key, const std::string& name,
                 const RegistryValue& value) override {
    HKEY handle;
    // Opens the key if it exists, else creates it along with any missing keys above it.
    LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath(root, key).c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &handle, nullptr);
    if (result != ERROR_SUCCESS) return ErrnoFromWin32(static_cast<DWORD>(result));
    const std::wstring wide_name = Widen(name);
    switch (value.type) {
      case RegistryValue::Type::Dword:
        result = RegSetValueExW(handle, wide_name.c_str(), 0, REG_DWORD,
                                reinterpret_cast<const BYTE*>(&value.dword), sizeof value.dword);
        break;
      case RegistryValue::Type::String:
      case RegistryValue::Type::ExpandString: {
        const std::wstring text = Widen(value.data);
        // The size is in bytes and includes the terminating NUL, as string values require: "ab"
        // takes 6 bytes. ReadKey strips the NUL again.
        result = RegSetValueExW(handle, wide_name.c_str(), 0,
                                value.type == RegistryValue::Type::String ? REG_SZ : REG_EXPAND_SZ,
                                reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        break;
      }
      case RegistryValue::Type::Binary:
        result = RegSetValueExW(handle, wide_name.c_str(), 0, REG_BINARY,
                                reinterpret_cast<const BYTE*>(value.data.data()),
                                static_cast<DWORD>(value.data.size()));
        break;
    }
    RegCloseKey(handle);
    return ErrnoFromWin32(static_cast<DWORD>(result));
  }

  int DeleteValue(const std::string& root, const std::string& key, const std::string& name) override {
    const LONG result = RegDeleteKeyValueW(HKEY_CURRENT_USER, KeyPath(root, key).c_str(),
                                           Widen(name).c_str());
    // A value or key that is already gone counts as deleted, so repeating the call succeeds.
    return result == ERROR_FILE_NOT_FOUND ? 0 : ErrnoFromWin32(static_cast<DWORD>(result));
  }
};

}  // namespace

UserRegistry& CurrentUserRegistry() {
  // Built on the first call, even if several threads make it at once, and shared by all callers,
  // who do not own it.
  static WinUserRegistry registry;
  return registry;
}

}  // namespace quillane
