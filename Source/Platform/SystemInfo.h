#pragma once
// What the program asks about the machine it runs on: system version, adapter address,
// the user's folders, and which thread is the main (window-owning) thread.
#include "Common/WString.h"

namespace Zolva {

// 0 for any version not listed, 1 for 5.0, 2 for 5.1, 3 for 5.2, 4 for 6.0, 5 for 6.x (x > 0).
int GetOSVersion();
// The table above for a given major and minor version (the system query feeds it).
int OSVersionCode(_dword major, _dword minor);

// "%.2X:%.2X:%.2X:%.2X:%.2X:%.2X" of the adapter whose first IPv4 address is the first address
// the host's own name resolves to; empty when the name, the list or a match is missing.
WString GetMacAddress();

enum class SpecialFolder {
  Profile, // the user's home / profile folder
  Desktop, // the user's desktop folder
  LocalAppData, // per-user, per-machine application data
  AppData, // per-user application data that may roam (settings)
};
// The folder's path without a trailing separator; empty when it cannot be found.
WString GetSpecialFolder(SpecialFolder folder);
WString GetProfileFolder();

// The window code records the thread that owns the windows; everything else may ask.
void SetMainThread();
bool IsMainThread();

} // namespace Zolva
