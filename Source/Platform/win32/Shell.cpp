/*
 * Starts programs through the shell, manages the current user's Run entry for starting at logon,
 * and writes shortcut files through the shell link COM object. ShellRunElevated,
 * ShellOpenCommandLine and ShellOpen all go through Execute, which waits until the shell has
 * handed off the start and reports only whether ShellExecuteExW succeeded.
 */
#include "Platform/Shell.h"

#include "Platform/win32/WindowsVersion.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace Zolva {

namespace {

LPCWSTR Wide(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }

constexpr LPCWSTR kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// A null verb makes the shell use the file's default action. An empty or null file is refused
// before the shell is asked.
bool Execute(LPCWSTR verb, const char16_t* file, const char16_t* parameters, int show) {
  if (file == nullptr || *file == 0) return false;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // The program may end right after the call; the start must not be left half done.
  info.fMask = SEE_MASK_NOASYNC;
  info.lpVerb = verb;
  info.lpFile = Wide(file);
  // Empty parameters are passed as null rather than as an empty string.
  info.lpParameters = (parameters != nullptr && *parameters != 0) ? Wide(parameters) : nullptr;
  info.nShow = show;
  return ShellExecuteExW(&info) != FALSE;
}

} // namespace

bool ShellRunElevated(const char16_t* file, const char16_t* parameters) {
  _dword major = 0, minor = 0;
  Win32::GetWindowsVersion(major, minor);
  // On systems reporting major version 6 or later, the runas verb asks for elevation. Older ones
  // just open the file. The window is hidden in both cases.
  return Execute(major >= 6 ? L"runas" : L"open", file, parameters, SW_HIDE);
}

bool ShellOpenCommandLine(const char16_t* commandLine) {
  WString file, parameters;
  // A command line that cannot be split into a file and its parameters ends the call with false.
  if (!BuildShellOpenArguments(commandLine, file, parameters)) return false;
  return Execute(L"open", file, parameters, SW_SHOWNORMAL);
}

bool ShellOpen(const char16_t* file, const char16_t* parameters) {
  return Execute(nullptr, file, parameters, SW_SHOWNORMAL);
}

bool SetAutoStart(const char16_t* programPath, const char16_t* valueName) {
  if (programPath == nullptr || valueName == nullptr) return false;
  HKEY key = nullptr;
  // The Run key is only opened, never created, so a missing key makes this fail.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return false;
  // The path is quoted so that a path with spaces stays one program. For example, C:\A B\x.exe is
  // stored as "C:\A B\x.exe".
  WString value(u"\"");
  value += programPath;
  value += u'"';
  LONG result = RegSetValueExW(key, Wide(valueName), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.CStr()),
                               DWORD((value.Length() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

bool RemoveAutoStart(const char16_t* valueName) {
  if (valueName == nullptr || *valueName == 0) return false;
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
  if (opened == ERROR_FILE_NOT_FOUND) return true; // no Run key: no entry either
  if (opened != ERROR_SUCCESS) return false;
  const LONG result = RegDeleteValueW(key, Wide(valueName));
  RegCloseKey(key);
  // A value that was already absent counts as removed.
  return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

bool CreateShortcut(const char16_t* target, const char16_t* workingDirectory, const char16_t* shortcutPath,
                    const char16_t* description, const char16_t* arguments, const char16_t* iconPath) {
  if (target == nullptr || shortcutPath == nullptr) return false;
  // A failed initialisation, for example on a thread already set to another apartment mode, still
  // lets the link be tried.
  HRESULT initialised = CoInitialize(nullptr);
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  bool saved = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link)))) {
    link->SetPath(Wide(target));
    link->SetArguments(Wide(arguments ? arguments : u""));
    link->SetDescription(Wide(description ? description : u""));
    link->SetWorkingDirectory(Wide(workingDirectory ? workingDirectory : u""));
    // The icon is taken from index 0 of the given file.
    if (iconPath != nullptr && *iconPath != 0) link->SetIconLocation(Wide(iconPath), 0);
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      // A link that could not be written is a failure, not a success.
      saved = SUCCEEDED(file->Save(Wide(shortcutPath), TRUE));
      file->Release();
    }
    link->Release();
  }
  // Only a successful initialisation here is ours to undo.
  if (SUCCEEDED(initialised)) CoUninitialize();
  return saved;
}

} // namespace Zolva
