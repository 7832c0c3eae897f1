/*
 * Settles the client's folders before the shell starts. The profile folder's path is chosen per
 * system and created when missing, and a script folder given on the command line must hold
 * launcher.lua before it becomes the current folder.
 */
#include "ClientFolders.h"

#include "Common/StringFormatter.h"
#include "Platform/FileSystem.h"
#include "Platform/SystemInfo.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace Zolva {

WString ClientProfileDirectory() {
#ifdef ZOLVA_WINDOWS
  return GetSpecialFolder(SpecialFolder::Profile);
#else
  WString data = GetSpecialFolder(SpecialFolder::LocalAppData);
  // An empty data folder is returned unchanged, so PrepareClientProfile refuses it instead of
  // using "/zolva" alone.
  return data.IsEmpty() ? data : data + u"/zolva";
#endif
}

bool PrepareClientProfile(const WString& profile, WString& error) {
  if (!profile.IsEmpty() && CreateDirectoryTree(profile)) return true;
  error = StringFormatter::Format(u"zolva: cannot create the profile folder \"%ls\"\n", profile.CStr());
  return false;
}

bool EnterScriptDirectory(const WString& directory, WString& error) {
  const std::filesystem::path folder(std::u16string(directory.CStr()));
  std::error_code failure;
  // The error_code overloads report a missing or unreadable folder instead of throwing.
  if (!directory.IsEmpty() && std::filesystem::is_regular_file(folder / "launcher.lua", failure)) {
    std::filesystem::current_path(folder, failure);
    if (!failure) return true;
  }
  error = StringFormatter::Format(u"zolva: no launcher.lua in %ls\n", directory.CStr());
  return false;
}

} // namespace Zolva
