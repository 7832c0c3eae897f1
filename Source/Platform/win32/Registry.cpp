/*
 * Checks, creates and writes registry keys under the current user's hive or the classes root,
 * reporting each result as a bool. Every write goes through CreateForWriting, which opens the key
 * with read and write access and creates it when missing. Every key opened here is closed before
 * the function returns.
 */
#include "Platform/Registry.h"

#include <windows.h>

namespace Zolva {

namespace {

LPCWSTR Wide(const char16_t* text) { return reinterpret_cast<LPCWSTR>(text); }

// Any root other than ClassesRoot maps to the current user's hive.
HKEY RootKey(RegistryRoot root) { return root == RegistryRoot::ClassesRoot ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER; }

// The key opened for writing, created when missing; null on failure.
HKEY CreateForWriting(RegistryRoot root, const char16_t* path) {
  if (path == nullptr || *path == 0) return nullptr;
  HKEY key = nullptr;
  if (RegCreateKeyExW(RootKey(root), Wide(path), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

} // namespace

bool RegistryKeyExists(RegistryRoot root, const char16_t* path) {
  if (path == nullptr || *path == 0) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(RootKey(root), Wide(path), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool RegistryCreateKey(RegistryRoot root, const char16_t* path) {
  HKEY key = CreateForWriting(root, path);
  if (key == nullptr) return false;
  RegCloseKey(key);
  return true;
}

bool RegistrySetString(RegistryRoot root, const char16_t* path, const char16_t* name, const char16_t* value) {
  HKEY key = CreateForWriting(root, path);
  if (key == nullptr) return false;
  // A null value is stored as an empty string, and a null name writes the key's default value.
  const WString data(value ? value : u"");
  const LONG result =
      RegSetValueExW(key, Wide(name ? name : u""), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.CStr()),
                     DWORD((data.Length() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

} // namespace Zolva
