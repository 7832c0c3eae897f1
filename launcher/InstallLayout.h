#pragma once
// Where the micro-client keeps what it writes: one data directory per application name, found
// again through the pointer file "install.inf"; the local copy of the program and its
// shortcut; the boss-key settings file; cache cleaning.
#include "Common/WString.h"

namespace Zolva {

class Shell;

// The platform's path separator ("\" on Windows, "/" elsewhere).
const char16_t* PathSeparator();
// Joins with the platform separator.
WString JoinPathText(const WString& directory, const char16_t* name);

// "<profile>\zolva\<name>\install.inf".
WString InstallInfoPath(const Shell& shell, const char16_t* name);
// The directory "install.inf" names when it names an existing directory; empty otherwise.
WString ReadInstallInfo(const Shell& shell, const char16_t* name);
bool WriteInstallInfo(const Shell& shell, const char16_t* name, const WString& path);

WString DataDirectory(const Shell& shell);
void EnterDataDirectory(Shell& shell);
// The install directory for name with room for sizeMb megabytes. The drive search exists on
// Windows only; elsewhere the profile path is chosen after the same "install.inf" rules.
WString InstallDirectory(const Shell& shell, const char16_t* name, int sizeMb);
// The drive choice of InstallDirectory, given the free space of each drive letter (a to z).
WString ChooseInstallDrive(const WString& profileChoice, const char16_t* name, int sizeMb,
                           _qword (*freeMegabytes)(char16_t drive));
void KeepLocalCopy(Shell& shell);
// The work of the migration worker; it reports done through the returned value.
bool MigrateVirtualizedFiles(const Shell& shell);
// The browser's virtualised mirror of a data directory below a profile.
WString VirtualizedMirror(const WString& profile, const WString& dataDirectory);
bool CreateDesktopShortcut(Shell& shell, const char16_t* name, const char16_t* target);
void LoadBossKeySettings(Shell& shell);
bool SaveBossKeySettings(const Shell& shell);
void CleanCache(const Shell& shell);

// setLoader / startLoader: writes the program's resource called file into the data directory
// (below "data" with useCurrentPath). Returns the target path, empty when nothing was written.
WString WriteLoaderFile(Shell& shell, const char16_t* file, bool always, bool* written);

// The value of key in section of an INI-format file; empty when any of them is missing.
WString ReadIniValue(const char16_t* file, const char16_t* section, const char16_t* key);

} // namespace Zolva
