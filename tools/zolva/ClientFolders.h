#pragma once
// The folders the client program settles before the shell starts: where the player's data
// goes, and where the scripts come from when they are not the built-in ones.
#include "Common/WString.h"

namespace Zolva {

// The folder below which the install layout keeps "zolva" and the application's folder: the
// user's profile folder on Windows; the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share) and "zolva" elsewhere, where the home folder is no place for it.
// Empty when the system names no such folder.
WString ClientProfileDirectory();

// Creates the profile folder when it is missing. False with error ready to show.
bool PrepareClientProfile(const WString& profile, WString& error);

// Makes directory current, where the shell reads "launcher.lua" and "config.lua" when the
// built-in scripts are not used. False with error ready to show when the folder cannot be
// entered or holds no "launcher.lua"; the current folder is then unchanged.
bool EnterScriptDirectory(const WString& directory, WString& error);

} // namespace Zolva
