/*
 * Carries out desktop requests through the Windows shell: opening and showing files, task bar
 * progress and power actions. SystemShell hands out one shared object whose only state is the task
 * bar interface, made on first use. The calls that open or show something hold COM just while they
 * run, whereas progress keeps it for later calls. Path and console helpers stand beside the class
 * and do not use it.
 */
#include "platform/win32/WinShell.h"

#include <windows.h>
// After windows.h:
#include <objbase.h>
#include <powrprof.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>

#include "platform/win32/WinPaths.h"

namespace quillane {
namespace {

// COM for the length of one call, on whatever apartment the thread already has.
class ComScope {
 public:
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComScope() {
    // Each successful initialisation needs its own uninitialise, also when COM was already up on
    // the thread (S_FALSE). If the thread has another apartment model the call fails, and there is
    // nothing to undo.
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  // A copy would uninitialise COM a second time for one initialisation.
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT hr_;
};

// The shutdown privilege, which ExitWindowsEx's power off and SetSuspendState need.
bool EnableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
    return false;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  // AdjustTokenPrivileges can return true without granting anything, so the last error decides; it
  // has to be read before CloseHandle can change it.
  bool ok = LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid) &&
            AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
            GetLastError() == ERROR_SUCCESS;  // not ERROR_NOT_ALL_ASSIGNED
  CloseHandle(token);
  return ok;
}

class SystemWinShell : public WinShell {
 public:
  bool Execute(const std::wstring& verb, const std::wstring& target) override {
    ComScope com;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOASYNC makes the call finish its work before returning, while com and the strings behind
    // info still exist. The "properties" verb comes from the item's shortcut menu, which is
    // reached only with INVOKEIDLIST.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI |
                 (verb == L"properties" ? SEE_MASK_INVOKEIDLIST : 0);
    info.lpVerb = verb.c_str();
    info.lpFile = target.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != FALSE;
  }

  bool ShowInFolder(const std::wstring& file) override {
    ComScope com;
    PIDLIST_ABSOLUTE item = nullptr;
    if (FAILED(SHParseDisplayName(file.c_str(), nullptr, &item, 0, nullptr)) || item == nullptr)
      return false;
    // With no child items given, item itself is the one selected, in a window of its parent
    // folder.
    const HRESULT hr = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
    CoTaskMemFree(item);
    return SUCCEEDED(hr);
  }

  bool ShowProperties(const std::wstring& file) override {
    ComScope com;
    if (SHObjectProperties(nullptr, SHOP_FILEPATH, file.c_str(), nullptr)) return true;
    // Execute opens a ComScope of its own; the nested pair balances, so this one stays valid.
    return Execute(L"properties", file);
  }

  void SetProgress(std::uintptr_t window, Progress state, std::uint64_t done,
                   std::uint64_t total) override {
    // The task bar's list is made once, on the thread of the window (the GUI thread).
    if (taskbar_ == nullptr) {
      // Not a ComScope: taskbar_ outlives this call, and COM has to stay up on the thread as long
      // as it is used.
      CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
      if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ITaskbarList3, reinterpret_cast<void**>(&taskbar_))) ||
          taskbar_ == nullptr || FAILED(taskbar_->HrInit())) {
        if (taskbar_ != nullptr) taskbar_->Release();
        // Left null after a failure, so the next call tries again and this one shows no progress.
        taskbar_ = nullptr;
        return;
      }
    }
    HWND hwnd = reinterpret_cast<HWND>(window);
    switch (state) {
      case Progress::None:
        taskbar_->SetProgressState(hwnd, TBPF_NOPROGRESS);
        break;
      case Progress::Busy:
        taskbar_->SetProgressState(hwnd, TBPF_INDETERMINATE);
        break;
      case Progress::Normal:
        taskbar_->SetProgressState(hwnd, TBPF_NORMAL);
        // The bar shows the ratio: done 3 of total 4 fills three quarters.
        taskbar_->SetProgressValue(hwnd, done, total);
        break;
    }
  }

  // Tells what the machine supports, not whether this process may do it; the privilege is only
  // tried in RequestPower.
  bool PowerAllowed(Power action) override {
    switch (action) {
      case Power::LogOff:
        return true;
      case Power::StandBy:
        return IsPwrSuspendAllowed() != FALSE;
      case Power::Hibernate:
        return IsPwrHibernateAllowed() != FALSE;
      case Power::PowerOff:
        return IsPwrShutdownAllowed() != FALSE;
    }
    return false;
  }

  bool RequestPower(Power action) override {
    const DWORD reason = SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_MINOR_OTHER | SHTDN_REASON_FLAG_PLANNED;
    switch (action) {
      case Power::LogOff:
        return ExitWindowsEx(EWX_LOGOFF, reason) != FALSE;
      case Power::StandBy:
        // The first argument chooses between sleep (FALSE) and hibernation (TRUE). The privilege
        // comes first, and without it the request is not made.
        return EnableShutdownPrivilege() && SetSuspendState(FALSE, FALSE, FALSE) != FALSE;
      case Power::Hibernate:
        return EnableShutdownPrivilege() && SetSuspendState(TRUE, FALSE, FALSE) != FALSE;
      case Power::PowerOff:
        // True means that the shutdown has been started, not that it has finished.
        return EnableShutdownPrivilege() && ExitWindowsEx(EWX_POWEROFF, reason) != FALSE;
    }
    return false;
  }

 private:
  ITaskbarList3* taskbar_ = nullptr;
};

}  // namespace

WinShell& SystemShell() {
  static SystemWinShell shell;
  return shell;
}

std::wstring WideText(std::string_view utf8) { return Widen(utf8); }

std::wstring ShellPath(std::string_view utf8_path) {
  std::wstring path = Widen(utf8_path);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  if (path.size() < MAX_PATH) return path;
  const std::wstring full = LongPath(std::string(utf8_path));
  const DWORD n = GetShortPathNameW(full.c_str(), nullptr, 0);
  if (n == 0) return path;
  std::wstring short_path(n, L'\0');
  const DWORD written = GetShortPathNameW(full.c_str(), short_path.data(), n);
  // On success written leaves out the NUL that n counts, so it is below n; a larger value means
  // the path grew between the two calls.
  if (written == 0 || written >= n) return path;
  short_path.resize(written);
  const std::string plain = ShortForm(short_path);
  std::wstring result = Widen(plain);
  return result.size() < MAX_PATH ? result : path;
}

void UseParentConsole() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  // Output redirected to a file or pipe stays there instead of moving to the console.
  if (out != nullptr && out != INVALID_HANDLE_VALUE) return;  // already going somewhere
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  std::FILE* ignored = nullptr;
  // Attaching does not redirect the C streams, so both are reopened on the console's output.
  ignored = std::freopen("CONOUT$", "w", stdout);
  ignored = std::freopen("CONOUT$", "w", stderr);
  (void)ignored;
}

}  // namespace quillane
