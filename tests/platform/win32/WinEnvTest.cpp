// What the Windows Env takes from the system itself: known folders, the system's description,
// error texts and the locale's ordering.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/Env.h"
#include "platform/win32/WinPaths.h"

namespace quillane {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

TEST(WinEnvTest, KnownFoldersEndWithASeparatorAndTheSystemsOwnAreProtected) {
  Env& env = Env::Default();
  for (const std::string& folder : {env.HomeFolder(), env.DesktopFolder(), env.DocumentsFolder(),
                                    env.ProgramFolder(), env.WorkingFolder()}) {
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\') << folder;
  }
  wchar_t windows[MAX_PATH];
  const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
  const std::string expected = Lower(Narrow(std::wstring(windows, n)) + "\\");
  std::vector<std::string> system = env.SystemFolders();
  EXPECT_TRUE(std::any_of(system.begin(), system.end(),
                          [&](const std::string& f) { return Lower(f) == expected; }))
      << expected;
  EXPECT_TRUE(env.PseudoFolders().empty());
  EXPECT_EQ(env.TrashName(), "Recycle Bin");
}

TEST(WinEnvTest, TheSystemDescribesItself) {
  const SystemFacts facts = Env::Default().ReadSystemFacts();
  EXPECT_EQ(facts.os_name.rfind("Windows ", 0), 0u) << facts.os_name;
  EXPECT_GT(facts.total_memory, 0u);
  EXPECT_GE(facts.memory_load, 0);
  EXPECT_GE(Env::Default().LogicalProcessors(), 1u);
}

// Codes the core acts on become errno values; any other keeps the system's code and text.
TEST(WinEnvTest, ErrorCodesAndTheirTexts) {
  EXPECT_EQ(ErrnoFromWin32(ERROR_FILE_EXISTS), EEXIST);
  EXPECT_EQ(ErrnoFromWin32(ERROR_ALREADY_EXISTS), EEXIST);
  EXPECT_EQ(ErrnoFromWin32(ERROR_PATH_NOT_FOUND), ENOENT);
  EXPECT_EQ(ErrnoFromWin32(ERROR_NOT_SAME_DEVICE), EXDEV);
  const int other = ErrnoFromWin32(ERROR_CRC);
  EXPECT_NE(other, EIO);
  EXPECT_FALSE(ErrorText(other).empty());
  EXPECT_NE(ErrorText(other), ErrorText(ErrnoFromWin32(ERROR_SEEK)));
  // The code shown to the user is the system's own, both ways.
  for (DWORD code : {ERROR_FILE_EXISTS, ERROR_FILE_NOT_FOUND, ERROR_NOT_SAME_DEVICE, ERROR_CRC})
    EXPECT_EQ(SystemErrorCode(ErrnoFromWin32(code)), code) << code;
  EXPECT_EQ(ErrorText(EEXIST), ErrorText(ErrnoFromWin32(ERROR_FILE_EXISTS)));
  EXPECT_NE(ErrorText(EEXIST), std::strerror(EEXIST));  // the system's wording, not the C library's
}

TEST(WinEnvTest, CollationIgnoresCase) {
  Env& env = Env::Default();
  EXPECT_EQ(env.CollationKey("Report.TXT"), env.CollationKey("report.txt"));
  EXPECT_LT(env.CollationKey("apple"), env.CollationKey("Banana"));
}

}  // namespace
}  // namespace quillane
