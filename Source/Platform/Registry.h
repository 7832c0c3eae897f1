#pragma once
// The system's settings registry: keys under a root, holding named text values. Windows has
// the real one; elsewhere a small store of folders and files under the user's settings folder
// stands in, so that the same key that was written is found again.
#include "Common/WString.h"

namespace Zolva {

enum class RegistryRoot {
  ClassesRoot, // the machine's and user's class registrations
  CurrentUser, // the user's own settings
};

// True when the key (backslash-separated path below root) opens for reading.
bool RegistryKeyExists(RegistryRoot root, const char16_t* path);
// Creates the key and the keys above it that are missing (kept across restarts).
bool RegistryCreateKey(RegistryRoot root, const char16_t* path);
// Sets a text value of the key, creating the key when it is missing.
bool RegistrySetString(RegistryRoot root, const char16_t* path, const char16_t* name, const char16_t* value);

} // namespace Zolva
