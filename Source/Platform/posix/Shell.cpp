#include "Platform/Shell.h"

#include "Platform/FileSystem.h"
#include "Platform/SystemInfo.h"
#include "Platform/posix/PosixText.h"
#include "Platform/posix/Spawn.h"

#include <sys/stat.h>
#include <unistd.h>

namespace Zolva {

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// A relative path as an argument that no program can mistake for an option.
std::string NotAnOption(const std::string& path) { return (!path.empty() && path[0] == '-') ? "./" + path : path; }

std::string Absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string current = Posix::CurrentDirectory();
  return current.empty() ? std::string() : current + "/" + path;
}

// What the desktop does with "open": a program is started with the parameters; anything else
// (a document, a folder, a URL) goes to the desktop's opener, which takes no parameters.
bool OpenWithDesktop(const char16_t* file, const std::vector<std::string>& parameters) {
  if (file == nullptr || *file == 0) return false;
  std::string native = Posix::ToNativePath(file);
  if (Exists(native)) {
    if (IsExecutableFile(native)) {
      std::vector<std::string> arguments{native.find('/') == std::string::npos ? "./" + native : native};
      arguments.insert(arguments.end(), parameters.begin(), parameters.end());
      return Posix::SpawnDetached(arguments, std::string());
    }
    return Posix::SpawnDetached({"xdg-open", NotAnOption(native)}, std::string());
  }
  // Not a file here: a URL or a name the opener understands, passed on unchanged.
  return Posix::SpawnDetached({"xdg-open", NotAnOption(Posix::ToUtf8(file))}, std::string());
}

bool WriteText(const WString& text, const char16_t* path) {
  std::string bytes = Posix::ToUtf8(text);
  return WriteBlockToFile(bytes.data(), _dword(bytes.size()), path);
}

// Native form of an engine path, back in UTF-16 for the desktop entry.
WString NativePath(const char16_t* path) { return Posix::FromUtf8(Posix::ToNativePath(path)); }

// The per-user autostart folder "<config>/autostart"; empty when there is no config folder.
WString AutoStartFolder() {
  WString folder = GetSpecialFolder(SpecialFolder::AppData);
  return folder.IsEmpty() ? folder : folder + u"/autostart";
}

// The value name becomes a file name: it must not lead out of the autostart folder.
bool UsableAutoStartName(const char16_t* valueName) {
  if (valueName == nullptr || *valueName == 0) return false;
  WString name(valueName);
  return name.FindChar(u'/') < 0 && name.FindChar(u'\\') < 0 && name != u"." && name != u"..";
}

} // namespace

bool ShellRunElevated(const char16_t* file, const char16_t* parameters) {
  if (file == nullptr || *file == 0) return false;
  // pkexec wants the program by absolute path (or a bare name it finds in PATH).
  std::string program = Posix::ToNativePath(file);
  if (program.find('/') != std::string::npos || Exists(program)) program = Absolute(program);
  if (program.empty() || program[0] == '-') return false;
  std::vector<std::string> arguments{"pkexec", program};
  for (std::string& parameter : Posix::SplitToUtf8(parameters)) arguments.push_back(parameter);
  return Posix::SpawnDetached(arguments, std::string());
}

bool ShellOpenCommandLine(const char16_t* commandLine) {
  std::vector<std::string> tokens = Posix::SplitToUtf8(commandLine);
  if (tokens.empty()) return false;
  WString file = Posix::FromUtf8(tokens[0]);
  tokens.erase(tokens.begin());
  return OpenWithDesktop(file, tokens);
}

bool ShellOpen(const char16_t* file, const char16_t* parameters) {
  return OpenWithDesktop(file, Posix::SplitToUtf8(parameters));
}

// The per-user autostart entry is "<config>/autostart/<valueName>.desktop".
bool SetAutoStart(const char16_t* programPath, const char16_t* valueName) {
  if (programPath == nullptr || *programPath == 0 || !UsableAutoStartName(valueName)) return false;
  const WString folder = AutoStartFolder();
  if (folder.IsEmpty() || !CreateDirectoryTree(folder)) return false;

  DesktopEntry entry;
  entry.name = valueName;
  entry.program = NativePath(programPath);
  return WriteText(BuildDesktopEntry(entry), folder + u"/" + valueName + u".desktop");
}

bool RemoveAutoStart(const char16_t* valueName) {
  if (!UsableAutoStartName(valueName)) return false;
  const WString folder = AutoStartFolder();
  if (folder.IsEmpty()) return false;
  const WString path = folder + u"/" + valueName + u".desktop";
  if (!FileExists(path)) return !DirectoryExists(path);
  return DeleteFile(path);
}

bool CreateShortcut(const char16_t* target, const char16_t* workingDirectory, const char16_t* shortcutPath,
                    const char16_t* description, const char16_t* arguments, const char16_t* iconPath) {
  if (target == nullptr || *target == 0 || shortcutPath == nullptr || *shortcutPath == 0) return false;
  DesktopEntry entry;
  entry.name = description ? description : u"";
  entry.program = NativePath(target);
  entry.arguments = arguments ? arguments : u"";
  if (workingDirectory != nullptr && *workingDirectory != 0) entry.workingDirectory = NativePath(workingDirectory);
  if (iconPath != nullptr && *iconPath != 0) entry.icon = NativePath(iconPath);
  if (!WriteText(BuildDesktopEntry(entry), shortcutPath)) return false;
  // File managers only start entries that are marked executable.
  chmod(Posix::ToNativePath(shortcutPath).c_str(), 0755);
  return true;
}

} // namespace Zolva
