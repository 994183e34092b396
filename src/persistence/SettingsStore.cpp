/*
 * Holds settings as typed values under a key and a name, and carries them between memory and
 * either an XML file or the user's registry; the path's prefix and the presence of a registry
 * select which. StoreData's readers and writers work on memory alone. SettingsStore wraps them: a
 * read loads the whole store, and a change goes through Update, which loads, applies a callback
 * and writes back. The file is rewritten in full under a lock, while the registry receives just
 * the differences. A failed load gives empty data and a value of the wrong type the caller's
 * fallback, so readers report no error.
 */
#include "persistence/SettingsStore.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstring>

#include "persistence/XmlText.h"
#include "platform/PathStyle.h"

namespace quillane {
namespace {

// The limit handed to the file read, 67108864 bytes (64 MiB).
constexpr size_t kMaxStoreSize = 64 << 20;

// These names are the file format: ParseStore compares against the same four, so a new type needs
// an entry in both, and in the two registry mappings below.
const char* TypeName(ValueType t) {
  switch (t) {
    case ValueType::Dword:
      return "DWORD";
    case ValueType::String:
      return "SZ";
    case ValueType::ExpandString:
      return "EXPAND_SZ";
    case ValueType::Binary:
      return "BINARY";
  }
  return "SZ";
}

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  // The bytes must be unsigned: a negative char would shift to a negative index into kDigits. Byte
  // 0xA5 gives "a5".
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Takes two digits per byte and accepts both letter cases. On failure bytes may hold the part
// decoded so far, so the caller has to discard it.
bool Unhex(std::string_view hex, std::string& bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    auto r = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    // The end check catches pairs that are only half a number: "4g" parses as 4 but stops at the
    // g, so the whole text is refused.
    if (r.ec != std::errc() || r.ptr != hex.data() + i + 2) return false;
    bytes += static_cast<char>(value);
  }
  return true;
}

}  // namespace

// The pointer leads into the map itself, so it must not be used after the entry is erased, as
// ClearKey does. Null covers both a missing key and a missing name.
const StoredValue* StoreData::Find(const std::string& key, const std::string& name) const {
  auto k = keys.find(key);
  if (k == keys.end()) return nullptr;
  auto v = k->second.find(name);
  return v == k->second.end() ? nullptr : &v->second;
}

bool StoreData::ReadBool(const std::string& key, const std::string& name, bool fallback) const {
  const StoredValue* v = Find(key, name);
  // Any nonzero number counts as true; the text "1" is of another type and gives the fallback.
  return v != nullptr && v->type == ValueType::Dword ? v->dword != 0 : fallback;
}

int32_t StoreData::ReadInteger(const std::string& key, const std::string& name,
                               int32_t fallback) const {
  const StoredValue* v = Find(key, name);
  return v != nullptr && v->type == ValueType::Dword ? static_cast<int32_t>(v->dword) : fallback;
}

double StoreData::ReadFloat(const std::string& key, const std::string& name,
                            double fallback) const {
  const StoredValue* v = Find(key, name);
  if (v == nullptr || v->type != ValueType::Binary || v->text.size() != 8) return fallback;
  // Eight bytes of an IEEE-754 double, little-endian.
  uint64_t bits = 0;
  // Starting at the last byte puts the most significant one on top whatever the machine's own byte
  // order. 1.0 is stored as six zero bytes, F0, 3F, so 3F is taken first.
  for (int i = 7; i >= 0; --i)
    bits = bits << 8 | static_cast<unsigned char>(v->text[static_cast<size_t>(i)]);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

std::string StoreData::ReadString(const std::string& key, const std::string& name,
                                  const std::string& fallback) const {
  const StoredValue* v = Find(key, name);
  if (v == nullptr || (v->type != ValueType::String && v->type != ValueType::ExpandString))
    return fallback;
  return v->text;
}

void StoreData::WriteBool(const std::string& key, const std::string& name, bool value) {
  WriteInteger(key, name, value ? 1 : 0);
}

// Negative numbers keep their 32 bits: -1 is held as 4294967295, and ReadInteger's cast turns it
// back into -1. Assigning a fresh StoredValue also replaces the type and content of an earlier
// value of that name.
void StoreData::WriteInteger(const std::string& key, const std::string& name, int32_t value) {
  StoredValue v;
  v.type = ValueType::Dword;
  v.dword = static_cast<uint32_t>(value);
  keys[key][name] = v;
}

void StoreData::WriteFloat(const std::string& key, const std::string& name, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  StoredValue v;
  v.type = ValueType::Binary;
  // Lowest byte first, the order ReadFloat expects; the shift binds tighter than the mask.
  for (int i = 0; i < 8; ++i)
    v.text += static_cast<char>(bits >> (8 * i) & 0xFF);
  keys[key][name] = v;
}

// The result is a plain string even where an expandable one stood before, so overwriting such a
// value changes its type.
void StoreData::WriteString(const std::string& key, const std::string& name,
                            const std::string& value) {
  StoredValue v;
  v.type = ValueType::String;
  v.text = value;
  keys[key][name] = v;
}

// Empties the key but keeps it, and does not create a missing one.
void StoreData::ClearKey(const std::string& key) {
  auto k = keys.find(key);
  if (k != keys.end()) k->second.clear();
}

std::string FormatStore(const StoreData& data) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("QuillaneSettings");
  for (const auto& [key, values] : data.keys) {
    pugi::xml_node k = root.append_child("Key");
    k.append_attribute("Name") = EncodeXmlText(key).c_str();
    for (const auto& [name, value] : values) {
      pugi::xml_node v = k.append_child("Value");
      v.append_attribute("Name") = EncodeXmlText(name).c_str();
      v.append_attribute("Type") = TypeName(value.type);
      // Numbers are written unsigned, so -1 appears as 4294967295; ParseStore reads into an
      // unsigned field and would drop a text with a minus sign.
      std::string text = value.type == ValueType::Dword    ? std::to_string(value.dword)
                         : value.type == ValueType::Binary ? Hex(value.text)
                                                           : EncodeXmlText(value.text);
      v.text().set(text.c_str());
    }
  }
  // Collects the output in memory, appending because pugixml may deliver it in several pieces. No
  // file is touched here; Update does the writing.
  struct FaultAtomicFile : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override {
      out.append(static_cast<const char*>(data), size);
    }
  } writer;
  doc.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
  return writer.out;
}

// Gives nullopt only when the XML does not parse or the root element is absent. A single bad value
// is skipped and the rest is kept.
std::optional<StoreData> ParseStore(const std::string& text) {
  pugi::xml_document doc;
  if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8))
    return std::nullopt;
  pugi::xml_node root = doc.child("QuillaneSettings");
  if (!root) return std::nullopt;
  StoreData data;
  for (pugi::xml_node k : root.children("Key")) {
    // Creates the key even when it has no values, so empty keys survive a save and a load.
    // Repeated Key elements of one name merge, and the later of two equal value names wins.
    auto& values = data.keys[DecodeXmlText(k.attribute("Name").value())];
    for (pugi::xml_node v : k.children("Value")) {
      std::string name = DecodeXmlText(v.attribute("Name").value());
      std::string type = v.attribute("Type").value();
      std::string body = v.text().get();
      StoredValue value;
      if (type == "DWORD") {
        value.type = ValueType::Dword;
        // An empty text, trailing characters or a number above 4294967295 fails the check below,
        // so the value reads as missing rather than as a partial number.
        auto r = std::from_chars(body.data(), body.data() + body.size(), value.dword);
        if (r.ec != std::errc() || r.ptr != body.data() + body.size()) continue;  // unreadable
      } else if (type == "BINARY") {
        value.type = ValueType::Binary;
        if (!Unhex(body, value.text)) continue;
      } else if (type == "SZ" || type == "EXPAND_SZ") {
        value.type = type == "SZ" ? ValueType::String : ValueType::ExpandString;
        value.text = DecodeXmlText(body);
      } else {
        continue;  // a type this program does not know reads as missing
      }
      values[name] = value;
    }
  }
  return data;
}

SettingsStore::SettingsStore(Env& env, std::string path) : env_(env), path_(std::move(path)) {}

namespace {

const char kRegistryPrefix[] = "HKEY_CURRENT_USER\\";

// The key below HKEY_CURRENT_USER when the store is the system's registry, else nullopt.
std::optional<std::string> RegistryRoot(Env& env, const std::string& path) {
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  if (env.Registry() == nullptr || path.rfind(kRegistryPrefix, 0) != 0) return std::nullopt;
  // The array's size includes the terminating zero, hence the 1 taken off; what remains starts
  // right after the backslash.
  return path.substr(sizeof kRegistryPrefix - 1);
}

ValueType FromRegistry(RegistryValue::Type type) {
  switch (type) {
    case RegistryValue::Type::Dword:
      return ValueType::Dword;
    case RegistryValue::Type::ExpandString:
      return ValueType::ExpandString;
    case RegistryValue::Type::Binary:
      return ValueType::Binary;
    case RegistryValue::Type::String:
      break;
  }
  return ValueType::String;
}

RegistryValue ToRegistry(const StoredValue& value) {
  RegistryValue out;
  out.type = value.type == ValueType::Dword          ? RegistryValue::Type::Dword
             : value.type == ValueType::ExpandString ? RegistryValue::Type::ExpandString
             : value.type == ValueType::Binary       ? RegistryValue::Type::Binary
                                                     : RegistryValue::Type::String;
  out.dword = value.dword;
  out.data = value.text;
  return out;
}

// Compares both content fields whatever the type, so a difference in the one the type does not use
// also counts as a change and costs one extra write.
bool SameValue(const StoredValue& a, const StoredValue& b) {
  return a.type == b.type && a.dword == b.dword && a.text == b.text;
}

StoreData ReadRegistry(UserRegistry& registry, const std::string& root) {
  RegistryKeys keys;
  StoreData data;
  // A failed read looks like an empty registry to the caller.
  if (registry.ReadTree(root, keys) != 0) return data;
  for (auto& [key, values] : keys) {
    if (key.empty()) continue;  // the root holds no settings of its own
    for (auto& [name, value] : values) {
      StoredValue& stored = data.keys[key][name];
      stored.type = FromRegistry(value.type);
      stored.dword = value.dword;
      stored.text = std::move(value.data);
    }
  }
  return data;
}

// Writes what the change made different; values of the other program's changes meanwhile stay.
int WriteRegistryChanges(UserRegistry& registry, const std::string& root, const StoreData& before,
                         const StoreData& after) {
  // New and changed values go first, removals second; the first error ends the work and leaves the
  // earlier writes in place. If a folder list shrinks from three entries to its first one, "0" is
  // equal and skipped, then "1" and "2" are deleted.
  for (const auto& [key, values] : after.keys) {
    for (const auto& [name, value] : values) {
      const StoredValue* old = before.Find(key, name);
      if (old != nullptr && SameValue(*old, value)) continue;
      if (int err = registry.WriteValue(root, key, name, ToRegistry(value)); err != 0) return err;
    }
  }
  for (const auto& [key, values] : before.keys) {
    for (const auto& [name, value] : values) {
      if (after.Find(key, name) != nullptr) continue;
      if (int err = registry.DeleteValue(root, key, name); err != 0) return err;
    }
  }
  return 0;
}

}  // namespace

std::string SettingsStore::DefaultPath(Env& env) {
  if (env.Registry() != nullptr) return std::string(kRegistryPrefix) + "Software\\Vesmarc\\Quillane";
  std::vector<std::string> homes = env.UserDataFolders();
  // The file name is appended directly, so the folder from either source has to end with a
  // separator.
  std::string config = homes.empty() ? env.HomeFolder() + ".config/" : homes[0];
  return config + "quillane/settings.xml";
}

StoreData SettingsStore::Read() const {
  if (std::optional<std::string> root = RegistryRoot(env_, path_))
    return ReadRegistry(*env_.Registry(), *root);
  std::string text;
  if (env_.ReadWholeFile(path_, kMaxStoreSize, text) != 0) return {};
  std::optional<StoreData> data = ParseStore(text);
  return data ? *data : StoreData{};
}

Status SettingsStore::Update(const std::function<void(StoreData&)>& change) {
  if (std::optional<std::string> root = RegistryRoot(env_, path_)) {
    // The untouched copy is what the result is compared with, so a change that alters nothing
    // writes nothing.
    const StoreData before = Read();
    StoreData after = before;
    change(after);
    if (int err = WriteRegistryChanges(*env_.Registry(), *root, before, after); err != 0)
      return Status::FromErrno(err, "cannot write \"" + path_ + "\"");
    return {};
  }
  int err = 0;
  size_t slash = NativePathStyle().LastSeparator(path_);
  // A bare file name has no folder to create, and a slash at position 0 means the root folder,
  // which exists.
  if (slash != std::string::npos && slash > 0) err = env_.CreateFolders(path_.substr(0, slash));
  // Declared outside the block below so that the lock lasts through reading, changing and writing.
  // Released earlier, another program using the same lock could save in between and have its
  // values overwritten.
  std::unique_ptr<FileLock> lock;
  if (err == 0) err = env_.LockFile(path_ + ".lock", lock);
  // Without the folder or the lock, change is not called at all, so a callback must not be relied
  // on to have run when Update fails.
  if (err == 0) {
    StoreData data = Read();
    change(data);
    err = env_.WriteFileAtomically(path_, FormatStore(data));
  }
  if (err != 0) return Status::FromErrno(err, "cannot write \"" + path_ + "\"");
  return {};
}

// This and the three readers below load the whole store on each call; to get several values, or
// values that belong together, call Read once and query its result.
bool SettingsStore::ReadBool(const std::string& key, const std::string& name, bool fallback) const {
  return Read().ReadBool(key, name, fallback);
}
int32_t SettingsStore::ReadInteger(const std::string& key, const std::string& name,
                                   int32_t fallback) const {
  return Read().ReadInteger(key, name, fallback);
}
double SettingsStore::ReadFloat(const std::string& key, const std::string& name,
                                double fallback) const {
  return Read().ReadFloat(key, name, fallback);
}
std::string SettingsStore::ReadString(const std::string& key, const std::string& name,
                                      const std::string& fallback) const {
  return Read().ReadString(key, name, fallback);
}
// Each of these writers is a complete Update of its own. Changes that belong together should share
// one Update callback, which saves repeated rewrites and keeps others from seeing half of them in
// the file.
Status SettingsStore::WriteBool(const std::string& key, const std::string& name, bool value) {
  return Update([&](StoreData& d) { d.WriteBool(key, name, value); });
}
Status SettingsStore::WriteInteger(const std::string& key, const std::string& name, int32_t value) {
  return Update([&](StoreData& d) { d.WriteInteger(key, name, value); });
}
Status SettingsStore::WriteFloat(const std::string& key, const std::string& name, double value) {
  return Update([&](StoreData& d) { d.WriteFloat(key, name, value); });
}
Status SettingsStore::WriteString(const std::string& key, const std::string& name,
                                  const std::string& value) {
  return Update([&](StoreData& d) { d.WriteString(key, name, value); });
}
Status SettingsStore::ClearKey(const std::string& key) {
  return Update([&](StoreData& d) { d.ClearKey(key); });
}

}  // namespace quillane
