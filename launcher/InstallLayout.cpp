/*
 * Decides where each application's data lives and remembers that choice. InstallDirectory picks a
 * location once and records it in the UTF-16 pointer file install.inf under the profile's zolva
 * folder. DataDirectory later finds that location again through the same file. EnterDataDirectory
 * creates the chosen folder and makes it current, and the relative file names used later, such as
 * mcconfig.ini, resolve against it. The file also keeps a local copy of the program with a desktop
 * shortcut, moves files out of a virtualised mirror, cleans the cache, writes loader resources and
 * reads INI values.
 */
#include "launcher/InstallLayout.h"

#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include "Common/StringFormatter.h"
#include "Common/TextReader.h"
#include "Platform/FileSystem.h"
#include "Platform/LogSinks.h"
#include "Platform/Resources.h"
#include "Platform/Shell.h"
#include "launcher/Shell.h"

namespace Zolva {

namespace {

#ifdef ZOLVA_WINDOWS
// These names are used for the program copy made by KeepLocalCopy and MigrateVirtualizedFiles and
// for the shortcut file CreateDesktopShortcut writes.
constexpr const char16_t* kProgramExtension = u".exe";
constexpr const char16_t* kShortcutExtension = u".lnk";
#else
// A Linux program carries no extension, and the desktop knows launchers as ".desktop" files.
constexpr const char16_t* kProgramExtension = u"";
constexpr const char16_t* kShortcutExtension = u".desktop";
#endif

WString Concat(const WString& a, const char16_t* b) {
  WString text(a);
  text += b;
  return text;
}

// Gives base\zolva\name, for example <profile>\zolva\game.
WString ZolvaFolder(const WString& base, const char16_t* name) {
  return JoinPathText(JoinPathText(base, u"zolva"), name);
}

WString RunningProgram(const Shell& shell) {
  // A module path set in the options takes the place of the running module's own path.
  return shell.options.modulePath.IsEmpty() ? GetModulePath() : shell.options.modulePath;
}

void DeleteInData(const WString& directory, const WString& name) {
  DeleteFile(JoinPathText(directory, name.CStr()).CStr());
}

struct CleanContext {
  WString directory;
  WString appName;
};

// EnumerateFiles callback: a file is deleted only if its name starts with the application name and
// has a lod or zod extension, so for app "game" both "game.lod" and "game2.zod" go while
// "other.lod" stays.
void CleanMatching(const char16_t* name, void* context, void*) {
  auto* clean = static_cast<CleanContext*>(context);
  const WString file(name);
  if (file.FindChar(u'\\') >= 0 || file.FindChar(u'/') >= 0) return; // subfolders are not the cache's
  if (!file.StartsWith(clean->appName.CStr(), false)) return;
  const WString extension = StringFormatter::GetExtension(name);
  // Both spellings are accepted so the match holds whether or not GetExtension keeps the dot.
  if (extension.Equals(u"lod", false) || extension.Equals(u"zod", false) || extension.Equals(u".lod", false) ||
      extension.Equals(u".zod", false))
    DeleteInData(clean->directory, file);
}

_qword FreeMegabytesOnDrive(char16_t drive) {
  const char16_t root[] = {drive, u':', u'\\', 0};
  // Free bytes are turned into whole megabytes by integer division, so 1.9 MB counts as 1.
  return GetFreeDiskSpace(root) / (1024 * 1024);
}

} // namespace

const char16_t* PathSeparator() { return LogSinks::kPathSeparator; }

WString JoinPathText(const WString& directory, const char16_t* name) {
  WString path(directory);
  // A separator is added only between a non-empty directory and the name when the directory does
  // not already end in one: "C:\a" or "C:\a\" with "b" both give "C:\a\b", and an empty directory
  // gives "b".
  if (!path.IsEmpty() && path[path.Length() - 1] != PathSeparator()[0]) path += PathSeparator();
  path += name;
  return path;
}

WString InstallInfoPath(const Shell& shell, const char16_t* name) {
  return JoinPathText(ZolvaFolder(shell.ProfileDirectory(), name), u"install.inf");
}

WString ReadInstallInfo(const Shell& shell, const char16_t* name) {
  MemoryBlock block;
  // A missing or unreadable pointer file means no record.
  if (!ReadFileToBlock(block, InstallInfoPath(shell, name).CStr())) return WString();
  // UTF-16 little-endian characters, no byte-order mark, no terminator.
  WString path;
  const _byte* data = block.Data();
  // Reads two bytes per character, low byte first; an odd trailing byte is ignored, and a zero
  // character ends the path early.
  for (_dword i = 0; i + 1 < block.Size(); i += 2) {
    const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
    if (c == 0) break;
    path += c;
  }
  // A record naming a folder that no longer exists is treated as no record.
  return !path.IsEmpty() && DirectoryExists(path.CStr()) ? path : WString();
}

bool WriteInstallInfo(const Shell& shell, const char16_t* name, const WString& path) {
  const WString info = InstallInfoPath(shell, name);
  // The profile's zolva\name folder may not exist yet, so it is created before writing.
  CreateDirectoryTree(StringFormatter::GetDirectory(info.CStr(), false).CStr());
  MemoryBlock bytes;
  // Two bytes per character and no terminator, the layout ReadInstallInfo expects.
  bytes.Resize(path.Length() * 2);
  for (_dword i = 0; i < path.Length(); i++) {
    bytes.Data()[2 * i] = _byte(path[i] & 0xFF);
    bytes.Data()[2 * i + 1] = _byte(path[i] >> 8);
  }
  return WriteBlockToFile(bytes.Data(), bytes.Size(), info.CStr());
}

WString DataDirectory(const Shell& shell) {
  // Lookup order is the current directory with useCurrentPath, then the recorded directory, then
  // the profile default; nothing is written here.
  if (shell.launcher.useCurrentPath) return GetCurrentDir();
  const WString recorded = ReadInstallInfo(shell, shell.launcher.appName.CStr());
  return !recorded.IsEmpty() ? recorded : ZolvaFolder(shell.ProfileDirectory(), shell.launcher.appName.CStr());
}

void EnterDataDirectory(Shell& shell) {
  const WString current = GetCurrentDir();
  if (shell.launcher.useCurrentPath) {
    // The hidden attribute is a Windows notion; the folder itself is what counts.
    const WString data = JoinPathText(current, u"data");
    if (!DirectoryExists(data.CStr())) CreateDirectoryTree(data.CStr());
    EnterDirectory(data.CStr());
    shell.dataDirectoryEntered = true;
    return;
  }
  WString directory = DataDirectory(shell);
  const WString info = InstallInfoPath(shell, shell.launcher.appName.CStr());
  const WString localData = JoinPathText(current, u"data");
  WString lower(current);
  lower.ToLower();
  // A program that travels with its own "data" folder keeps it, unless it lives below the
  // system's or the programs' folders.
  if (!FileExists(info.CStr()) && DirectoryExists(localData.CStr()) && lower.Find(u"windows") < 0 &&
      lower.Find(u"program") < 0) {
    directory = localData;
    WriteInstallInfo(shell, shell.launcher.appName.CStr(), directory);
  }
  CreateDirectoryTree(directory.CStr());
  EnterDirectory(directory.CStr());
  // CreateDesktopShortcut relies on this flag to use the current directory as the shortcut's
  // working folder.
  shell.dataDirectoryEntered = true;
}

WString ChooseInstallDrive(const WString& profileChoice, const char16_t* name, int sizeMb,
                           _qword (*freeMegabytes)(char16_t drive)) {
  // A size of zero or below means any drive with more than 0 MB free qualifies.
  const _qword needed = sizeMb > 0 ? _qword(sizeMb) : 0;
  // Drive c is tried first and keeps the profile path; d to z follow in order. With 500 MB needed,
  // c at 200, d at 0 and e at 800 the result is "e:\zolva\name"; when no drive fits, the profile
  // path is kept.
  if (freeMegabytes(u'c') > needed) return profileChoice;
  for (char16_t drive = u'd'; drive <= u'z'; drive++)
    if (freeMegabytes(drive) > needed) {
      const char16_t root[] = {drive, u':', 0};
      return StringFormatter::Format(u"%ls\\zolva\\%ls", root, name);
    }
  return profileChoice;
}

WString InstallDirectory(const Shell& shell, const char16_t* name, int sizeMb) {
  const WString recorded = ReadInstallInfo(shell, name);
  // An earlier choice is reused so the data is not spread over two places; because ReadInstallInfo
  // ignores a record whose folder does not exist, the choice is made again until something creates
  // that folder.
  if (!recorded.IsEmpty()) return recorded;
  const WString profileChoice = ZolvaFolder(shell.ProfileDirectory(), name);
#ifdef ZOLVA_WINDOWS
  const WString choice = ChooseInstallDrive(profileChoice, name, sizeMb, FreeMegabytesOnDrive);
#else
  (void)sizeMb;
  (void)FreeMegabytesOnDrive;
  const WString choice = profileChoice; // one file tree: there are no drives to choose from
#endif
  WriteInstallInfo(shell, name, choice);
  return choice;
}

void KeepLocalCopy(Shell& shell) {
  const WString running = RunningProgram(shell);
  const WString copy = JoinPathText(GetCurrentDir(), Concat(shell.launcher.appName, kProgramExtension).CStr());
  // Running from the copy itself does nothing, not even a shortcut.
  if (running.Equals(copy.CStr())) return;
  // An identical copy already in place gets only the shortcut, without being rewritten.
  if (FileExists(running.CStr()) && FileExists(copy.CStr()) && FilesEqual(running.CStr(), copy.CStr())) {
    CreateDesktopShortcut(shell, shell.launcher.title.CStr(), copy.CStr());
    return;
  }
  if (CopyFile(running.CStr(), copy.CStr())) CreateDesktopShortcut(shell, shell.launcher.title.CStr(), copy.CStr());
}

WString VirtualizedMirror(const WString& profile, const WString& dataDirectory) {
  WString withoutColon(dataDirectory);
  // Drops the colon after the drive letter: "D:\Games\X" becomes "D\Games\X" below the profile's
  // virtualised folder.
  if (withoutColon.Length() > 1) withoutColon.Remove(1, 1);
  return StringFormatter::Format(u"%ls\\AppData\\Local\\Microsoft\\Windows\\Temporary Internet Files\\Virtualized\\%ls",
                                 profile.CStr(), withoutColon.CStr());
}

bool MigrateVirtualizedFiles(const Shell& shell) {
#ifdef ZOLVA_WINDOWS
  const WString data = DataDirectory(shell);
  const WString& start = shell.state.startDirectory;
  // Nothing moves unless the start directory is the virtualised mirror of a data directory other
  // than itself; every path reports true.
  if (data.Equals(start.CStr())) return true;
  const WString mirror = VirtualizedMirror(shell.ProfileDirectory(), data);
  if (!start.Equals(mirror.CStr())) return true;
  CreateDirectoryTree(data.CStr());
  const WString& app = shell.launcher.appName;
  // Each of these files is copied only when present in the mirror; then the program copy and its
  // shortcut are made.
  const WString names[] = {WString(u"install.inf"), WString(u"zolva3d.lod"), WString(u"zolva3d.zob"),
                           Concat(app, u".zoc"), Concat(app, u".zod")};
  for (const WString& name : names) {
    const WString from = JoinPathText(mirror, name.CStr());
    if (FileExists(from.CStr())) CopyFile(from.CStr(), JoinPathText(data, name.CStr()).CStr());
  }
  const WString copy = JoinPathText(data, Concat(app, kProgramExtension).CStr());
  CopyFile(RunningProgram(shell).CStr(), copy.CStr());
  CreateDesktopShortcut(const_cast<Shell&>(shell), shell.launcher.title.CStr(), copy.CStr());
  return true;
#else
  // Only the Windows browser virtualises a program's writes; elsewhere there is nothing to move.
  (void)shell;
  return true;
#endif
}

bool CreateDesktopShortcut(Shell& shell, const char16_t* name, const char16_t* target) {
  // Shortcuts stay off until a script turns them on, for example through createShortcut.
  if (!shell.launcher.shortcutEnabled) return false;
  const WString base = StringFormatter::GetFileName(name, false, false);
  // A name that GetFileName reduces to nothing gives no shortcut.
  if (base.IsEmpty()) return false;
  const WString link = JoinPathText(shell.DesktopDirectory(), Concat(base, kShortcutExtension).CStr());
  // An empty or null target points the shortcut at the running program.
  const WString program = target != nullptr && target[0] != 0 ? WString(target) : RunningProgram(shell);
  const WString work = shell.dataDirectoryEntered ? GetCurrentDir() : DataDirectory(shell);
  return CreateShortcut(program.CStr(), work.CStr(), link.CStr(), base.CStr(), u"", u"");
}

void LoadBossKeySettings(Shell& shell) {
  MemoryBlock block;
  // The relative name resolves against the current directory; a missing file or one shorter than 8
  // bytes leaves both settings as they were.
  if (!ReadFileToBlock(block, u"mcconfig.ini") || block.Size() < 8) return;
  const _byte* d = block.Data();
  // Bytes 0 to 3 hold the key, little-endian; bytes 4 to 7 hold the enabled flag, and any nonzero
  // value counts as on.
  shell.launcher.bossKey = _dword(d[0]) | _dword(d[1]) << 8 | _dword(d[2]) << 16 | _dword(d[3]) << 24;
  const _dword enabled = _dword(d[4]) | _dword(d[5]) << 8 | _dword(d[6]) << 16 | _dword(d[7]) << 24;
  shell.launcher.bossKeyEnabled = enabled != 0;
}

bool SaveBossKeySettings(const Shell& shell) {
  // The old file is removed first, so a failed write leaves no file and LoadBossKeySettings keeps
  // its defaults.
  DeleteFile(u"mcconfig.ini");
  const _dword key = shell.launcher.bossKey;
  // Key 0x12345678 with the flag on gives 78 56 34 12 01 00 00 00.
  const _byte bytes[8] = {_byte(key),
                          _byte(key >> 8),
                          _byte(key >> 16),
                          _byte(key >> 24),
                          _byte(shell.launcher.bossKeyEnabled ? 1 : 0),
                          0,
                          0,
                          0};
  return WriteBlockToFile(bytes, 8, u"mcconfig.ini");
}

void CleanCache(const Shell& shell) {
  const WString directory = DataDirectory(shell);
  const WString& app = shell.launcher.appName;
  // The shared loader file is deleted only when the script set no loader path of its own.
  if (shell.launcher.loaderPath.IsEmpty()) DeleteInData(directory, WString(u"zolva3d.lod"));
  for (const char16_t* name : {u"zolva3d.zob", u"zolvamclient.tmp", u"zolvanotifier.exe"})
    DeleteInData(directory, WString(name));
  DeleteInData(directory, Concat(app, u".zoc"));
  DeleteInData(directory, Concat(app, u".zod"));
  if (app.IsEmpty()) return; // every file would begin with the empty name
  CleanContext context{directory, app};
  EnumerateFiles(directory.CStr(), CleanMatching, &context, false);
}

WString WriteLoaderFile(Shell& shell, const char16_t* file, bool always, bool* written) {
  // Cleared first so every return leaves written defined.
  if (written != nullptr) *written = false;
  WString directory = DataDirectory(shell);
  if (shell.launcher.useCurrentPath) {
    // The resource goes below "data" in the directory DataDirectory returns for useCurrentPath.
    directory = JoinPathText(directory, u"data");
    if (!DirectoryExists(directory.CStr())) CreateDirectoryTree(directory.CStr());
  }
  const WString target = JoinPathText(directory, StringFormatter::GetFileName(file, true, false).CStr());
  // Unless always is set, an existing file is kept and its path returned with written still false.
  if (!always && FileExists(target.CStr())) return target;
  MemoryBlock block;
  bool ok = LoadResourceBlock(nullptr, file, block);
  if (ok) {
    CreateDirectoryTree(directory.CStr());
    ok = WriteBlockToFile(block.Data(), block.Size(), target.CStr());
  }
  if (!ok) {
    // A failure is logged, the target path is still returned and written stays false.
    OutputFailure(u"[MC] Failed to create loader file %ls", target.CStr());
    return target;
  }
  if (written != nullptr) *written = true;
  return target;
}

WString ReadIniValue(const char16_t* file, const char16_t* section, const char16_t* key) {
  MemoryBlock block;
  // A null or empty file name, or a file that cannot be read, gives the empty string.
  if (file == nullptr || file[0] == 0 || !ReadFileToBlock(block, file)) return WString();
  TextReader reader;
  reader.Load(block.Data(), block.Size());
  reader.SetDelimiters(u"");
  WString line;
  bool inSection = false;
  while (reader.ReadLine(line)) {
    line.Trim(u" \t");
    // Lines are trimmed of spaces and tabs, and blank lines or lines starting with ';' are
    // skipped.
    if (line.IsEmpty() || line[0u] == u';') continue;
    if (line[0u] == u'[') {
      const int close = line.FindChar(u']');
      // The section name lies between '[' and the first ']'; without a ']' the rest of the line is
      // taken.
      WString name = line.Substring(1, close > 0 ? close - 1 : -1);
      name.Trim(u" \t");
      inSection = name.Equals(section, false);
      continue;
    }
    const int equals = line.FindChar(u'=');
    // Lines before any matching section, lines without '=' and lines starting with '=' are
    // ignored.
    if (!inSection || equals <= 0) continue;
    WString name = line.Substring(0, equals);
    name.Trim(u" \t");
    if (!name.Equals(key, false)) continue;
    WString value = line.Substring(_dword(equals + 1));
    value.Trim(u" \t");
    // One pair of surrounding quotes is stripped after trimming, so a value written as " a b "
    // keeps its inner spaces; the first matching key in the section wins.
    if (value.Length() >= 2 && value[0u] == u'"' && value[value.Length() - 1] == u'"')
      value = value.Substring(1, int(value.Length()) - 2);
    return value;
  }
  return WString();
}

} // namespace Zolva
