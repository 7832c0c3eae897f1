#pragma once
// Starting things through the desktop shell, the per-user autostart entry and shortcuts.
// Outside text is never handed to a command interpreter: files and parameters travel as
// separate arguments.
#include "Common/WString.h"

namespace Zolva {

// Runs file with parameters with administrator rights (the system asks the user); hidden.
bool ShellRunElevated(const char16_t* file, const char16_t* parameters);
// Opens the first token of commandLine with the remaining tokens as its parameters.
// False without any call when the command line holds no token.
bool ShellOpenCommandLine(const char16_t* commandLine);
// Opens file (a document, a program or a URL) the way the desktop would, shown normally.
bool ShellOpen(const char16_t* file, const char16_t* parameters);

// Makes the desktop start programPath (quoted) when the user logs on, under valueName.
bool SetAutoStart(const char16_t* programPath, const char16_t* valueName);
// Takes that entry away again; true when no entry of that name is left (also when there was
// none).
bool RemoveAutoStart(const char16_t* valueName);
// Writes a shortcut file at shortcutPath that starts target with arguments in
// workingDirectory; iconPath may be empty.
bool CreateShortcut(const char16_t* target, const char16_t* workingDirectory, const char16_t* shortcutPath,
                    const char16_t* description, const char16_t* arguments, const char16_t* iconPath);

// ---- the pure text work behind the functions above, shared by every platform ----------

// file = the first token in double quotes; parameters = every further token as a blank and
// the token in double quotes. False when the command line holds no token.
bool BuildShellOpenArguments(const char16_t* commandLine, WString& file, WString& parameters);

// A desktop entry file (the freedesktop.org format) that starts a program.
struct DesktopEntry {
  WString name; // shown to the user; the program's file name when empty
  WString program;
  WString arguments; // a command line, split like ShellOpenCommandLine splits
  WString workingDirectory; // optional
  WString icon; // optional
};
WString BuildDesktopEntry(const DesktopEntry& entry);
// One argument of an Exec line: quoted, with the characters the format reserves escaped.
WString QuoteDesktopExecArgument(const char16_t* argument);
// A value escaped for a desktop entry line (backslash, line breaks, tab, a leading blank).
WString EscapeDesktopValue(const char16_t* value);

} // namespace Zolva
