// The settings store in the registry: values keep their registry types, and whatever is missing,
// of another type or damaged reads as the default.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "persistence/SettingsStore.h"

namespace quillane {
namespace {

// Works on a key named after the process, so that test runs side by side do not disturb each other
// or the user's settings.
class RegistryStoreTest : public ::testing::Test {
 protected:
  // Runs after failed assertions as well, so the key does not stay behind. Widening character by
  // character is enough because root_ is plain ASCII.
  ~RegistryStoreTest() override { RegDeleteTreeW(HKEY_CURRENT_USER, std::wstring(root_.begin(), root_.end()).c_str()); }

  UserRegistry& Registry() { return *env_.Registry(); }
  // Reads through the registry interface instead of the store, which shows the stored type. A
  // missing value comes back as an empty RegistryValue, not as a failure.
  RegistryValue Raw(const std::string& key, const std::string& name) {
    RegistryKeys keys;
    EXPECT_EQ(Registry().ReadTree(root_, keys), 0);
    return keys[key][name];
  }

  Env& env_ = Env::Default();
  const std::string root_ = "Software\\Vesmarc\\QuillaneTest-" + std::to_string(GetCurrentProcessId());
  // The prefix makes the store use the registry, while calls on Registry() take root_ without it.
  // root_ must be declared first, as this initializer reads it.
  SettingsStore store_{env_, "HKEY_CURRENT_USER\\" + root_};
};

TEST_F(RegistryStoreTest, TheUsersStoreIsTheRegistry) {
  ASSERT_NE(env_.Registry(), nullptr);
  EXPECT_EQ(SettingsStore::DefaultPath(env_), "HKEY_CURRENT_USER\\Software\\Vesmarc\\Quillane");
}

TEST_F(RegistryStoreTest, ValuesKeepTheirTypes) {
  ASSERT_TRUE(store_.WriteInteger("Settings", "Method", 3).Ok());
  // C3 A9 is one character in UTF-8; the registry keeps UTF-16, so the text is converted both
  // ways.
  ASSERT_TRUE(store_.WriteString("Settings", "LastFolder", "C:\\Daten\\caf\xC3\xA9").Ok());
  ASSERT_TRUE(store_.WriteFloat("Settings", "Similarity", 95.5).Ok());
  ASSERT_TRUE(store_.WriteBool("Grid\\Columns Sizes", "Visible", true).Ok());
  EXPECT_EQ(Raw("Settings", "Method").type, RegistryValue::Type::Dword);
  EXPECT_EQ(Raw("Settings", "LastFolder").type, RegistryValue::Type::String);
  EXPECT_EQ(Raw("Settings", "Similarity").type, RegistryValue::Type::Binary);
  // A float is stored as the eight bytes of a double.
  EXPECT_EQ(Raw("Settings", "Similarity").data.size(), 8u);

  // A second store has nothing in memory, so the values must come from the registry.
  SettingsStore again(env_, "HKEY_CURRENT_USER\\" + root_);
  EXPECT_EQ(again.ReadInteger("Settings", "Method", 0), 3);
  EXPECT_EQ(again.ReadString("Settings", "LastFolder", ""), "C:\\Daten\\caf\xC3\xA9");
  EXPECT_EQ(again.ReadFloat("Settings", "Similarity", 0), 95.5);
  EXPECT_TRUE(again.ReadBool("Grid\\Columns Sizes", "Visible", false));

  ASSERT_TRUE(store_.ClearKey("Settings").Ok());
  EXPECT_EQ(store_.ReadInteger("Settings", "Method", 7), 7);
  EXPECT_TRUE(store_.ReadBool("Grid\\Columns Sizes", "Visible", false));  // a key of its own
}

TEST_F(RegistryStoreTest, MissingMistypedAndDamagedValuesGiveTheDefault) {
  EXPECT_EQ(store_.ReadInteger("Settings", "Method", 2), 2);  // no key at all
  // The digit would convert to 3, but the value is not a DWORD, so the default of 2 must win.
  RegistryValue text;
  text.data = "3";
  ASSERT_EQ(Registry().WriteValue(root_, "Settings", "Method", text), 0);
  RegistryValue short_float;
  short_float.type = RegistryValue::Type::Binary;
  short_float.data = "abc";
  ASSERT_EQ(Registry().WriteValue(root_, "Settings", "Similarity", short_float), 0);
  // The value is set through the Windows API itself to give it a size that does not match its
  // type.
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, std::wstring(root_.begin(), root_.end()).append(L"\\Settings").c_str(),
                            0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const BYTE two[2] = {1, 0};
  RegSetValueExW(key, L"Recurse", 0, REG_DWORD, two, 2);  // a DWORD of two bytes
  RegCloseKey(key);

  EXPECT_EQ(store_.ReadInteger("Settings", "Method", 2), 2);
  EXPECT_EQ(store_.ReadFloat("Settings", "Similarity", 80.0), 80.0);
  // The bytes 1, 0 would read as true if they were taken for a number.
  EXPECT_FALSE(store_.ReadBool("Settings", "Recurse", false));
}

}  // namespace
}  // namespace quillane
