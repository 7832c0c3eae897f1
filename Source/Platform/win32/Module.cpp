#include "Platform/Module.h"

#include <windows.h>

namespace Zolva {

namespace {
LPCWSTR Native(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }
} // namespace

ModuleHandle OpenModule(const char16_t* path) {
  if (path == nullptr || *path == 0) return nullptr;
  // No "cannot find the module" box for the player: failures are results.
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryW(Native(path));
  SetErrorMode(previous);
  return module;
}

ModuleHandle OpenModuleSafeSearch(const char16_t* name) {
  if (name == nullptr || *name == 0) return nullptr;
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The program's folder, System32 and folders added on purpose; never the current directory.
  // A module named by its path also finds the modules it needs beside it.
  DWORD flags = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_USER_DIRS;
  if (WString(name).FindChar(u'\\') >= 0 || WString(name).FindChar(u'/') >= 0)
    flags |= LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR;
  HMODULE module = LoadLibraryExW(Native(name), nullptr, flags);
  SetErrorMode(previous);
  return module;
}

void* FindModuleExport(ModuleHandle module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void CloseModule(ModuleHandle module) {
  if (module != nullptr) FreeLibrary(static_cast<HMODULE>(module));
}

} // namespace Zolva
