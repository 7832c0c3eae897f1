#pragma once
// Self-update in three process generations: the installed program fetches the new one under
// its MD5-tagged name and starts it with "/copy <installed path>"; the new one writes itself
// over the installed file and starts it with "/delete <new path>"; the installed program
// deletes the copy and runs on.
#include "launcher/downloads/DownloadSlots.h"

#include <functional>

namespace Zolva {

// What the update needs from the shell around it. Every hook must be set.
struct SelfUpdateHost {
  std::function<void(double fraction)> setProgress; // the copy progress frame
  // Pumps messages on the copy progress frame until idle returns false or the loop is quit.
  std::function<void(const std::function<bool()>& idle)> runLoop;
  std::function<int()> quitState;
  std::function<void(int state)> setQuitState;
  std::function<bool(const char16_t* path)> verifySignature;
  std::function<bool(const char16_t* commandLine)> startProcess;
  std::function<void()> handleOneMessage; // between the tries of a hand-over
  TickClock clock;
};

struct SelfUpdateSettings {
  WString channelReportUrl;
  WString mcUrl, mcMd5Url;
  WString passArgs;
  WString appName;
  WString profileDirectory;
  WString programPath; // the running program's file
  WString configFile = u"mc.cfg"; // its first line may hold "noautoupgrade"
};

// A copy or delete that keeps failing is given up after this long.
inline constexpr _dword kHandOverRetryMs = 3000;

// The remote text names a file, so only a digest's exact form is accepted: 32 hexadecimal
// digits, nothing before or after (a trailing line break included).
bool IsDigestText(const WString& text);
// "<profile>\zolva\<app>\<app>[<md5>].exe" (on Linux with "/" and without the extension).
WString NewProgramPath(const WString& profileDirectory, const WString& appName, const WString& md5);
// The program file's digest as the publisher writes it: 32 lower-case hexadecimal digits.
WString ProgramDigestText(const WString& path);

// "\"<new>\"[ <passArgs>] /copy <program>"
WString CopyCommandLine(const WString& newProgram, const WString& passArgs, const WString& programPath);
// "\"<installed>\" <passArgs> /delete <program>": two blanks when passArgs is empty.
WString DeleteCommandLine(const WString& installed, const WString& passArgs, const WString& programPath);

// The check of the installed program (hand-over mode 0).
void RunSelfUpdateCheck(SelfUpdateHost& host, LauncherDownloads& downloads, const SelfUpdateSettings& settings);
// Hand-over mode 1 in the new program: oldPath is the installed file.
void RunCopyHandOver(SelfUpdateHost& host, const WString& oldPath, const SelfUpdateSettings& settings);
// Hand-over mode 2 in the installed program: path is the downloaded copy.
void RunDeleteHandOver(SelfUpdateHost& host, const WString& path);

} // namespace Zolva
