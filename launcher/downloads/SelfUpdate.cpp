#include "launcher/downloads/SelfUpdate.h"

#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include "Common/StringFormatter.h"
#include "Platform/FileSystem.h"

#include <cstring>

namespace Zolva {

namespace {

constexpr _dword kDigestDigits = 32;
constexpr double kCheckDone = 0.9;
constexpr double kDownloadStarted = 0.1;

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

bool SameBytes(const MemoryBlock& a, const MemoryBlock& b) {
  return a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size()) == 0);
}

WString Quoted(const WString& path) { return WString(u"\"") + path + u"\""; }

} // namespace

bool IsDigestText(const WString& text) {
  if (text.Length() != kDigestDigits) return false;
  for (_dword i = 0; i < text.Length(); i++)
    if (!IsHexDigit(text[i])) return false;
  return true;
}

WString NewProgramPath(const WString& profileDirectory, const WString& appName, const WString& md5) {
#ifdef ZOLVA_WINDOWS
  return StringFormatter::Format(u"%ls\\zolva\\%ls\\%ls[%ls].exe", profileDirectory.CStr(), appName.CStr(),
                                 appName.CStr(), md5.CStr());
#else
  return StringFormatter::Format(u"%ls/zolva/%ls/%ls[%ls]", profileDirectory.CStr(), appName.CStr(), appName.CStr(),
                                 md5.CStr());
#endif
}

WString ProgramDigestText(const WString& path) { return DigestToText(GetFileDigest(path.CStr())); }

WString CopyCommandLine(const WString& newProgram, const WString& passArgs, const WString& programPath) {
  WString line = Quoted(newProgram);
  if (!passArgs.IsEmpty()) line += WString(u" ") + passArgs;
  return line + u" /copy " + programPath;
}

WString DeleteCommandLine(const WString& installed, const WString& passArgs, const WString& programPath) {
  return Quoted(installed) + u" " + passArgs + u" /delete " + programPath;
}

void RunSelfUpdateCheck(SelfUpdateHost& host, LauncherDownloads& downloads, const SelfUpdateSettings& settings) {
  downloads.reportChannel(settings.channelReportUrl);
  if (ConfigFirstLineContains(settings.configFile.CStr(), u"noautoupgrade")) {
    OutputTrace(u"[MC] Upgrade disabled by local config");
    host.setProgress(kCheckDone);
    return;
  }
  const WString remoteMd5 = downloads.fetchText(settings.mcMd5Url);
  if (!IsDigestText(remoteMd5)) {
    OutputTrace(u"[MC] Get mc md5 fail %ls", remoteMd5.CStr());
    host.setProgress(kCheckDone);
    return;
  }
  const WString localMd5 = ProgramDigestText(settings.programPath);
  OutputTrace(u"[MC] Local mc md5 %ls, remote mc md5 %ls", localMd5.CStr(), remoteMd5.CStr());
  if (localMd5.Equals(remoteMd5.CStr())) {
    host.setProgress(kCheckDone);
    return;
  }
  host.setProgress(kDownloadStarted);
  const WString newProgram = NewProgramPath(settings.profileDirectory, settings.appName, remoteMd5);
  downloads.startMcDownload(settings.mcUrl, newProgram);
  host.runLoop([&host, &downloads] {
    host.setProgress(kCheckDone * downloads.background.Progress());
    return !downloads.backgroundStep();
  });
  if (host.quitState() == 2) {
    host.setProgress(kCheckDone);
    DeleteFile(newProgram.CStr());
    return;
  }
  // Compared as published, like the local digest: a digest in another case never hands over,
  // so an up-to-date program is never replaced by a copy of itself.
  const WString fileMd5 = ProgramDigestText(newProgram);
  if (!fileMd5.Equals(remoteMd5.CStr())) {
    OutputTrace(u"[MC] MC download fail, md5 %ls mismatch %ls", fileMd5.CStr(), remoteMd5.CStr());
    DeleteFile(newProgram.CStr());
  } else if (host.verifySignature(newProgram.CStr())) {
    // Quitting is right only when the next generation runs; otherwise this one carries on.
    const WString command = CopyCommandLine(newProgram, settings.passArgs, settings.programPath);
    if (host.startProcess(command.CStr()))
      host.setQuitState(2);
    else
      OutputTrace(u"[MC] Start new mc fail %ls", command.CStr());
  } else {
    // Downloaded code runs only with a signature the system trusts; the program runs on.
    OutputTrace(u"[MC] MC update not started, signature of %ls not trusted", newProgram.CStr());
  }
  host.setProgress(kCheckDone);
}

void RunCopyHandOver(SelfUpdateHost& host, const WString& oldPath, const SelfUpdateSettings& settings) {
  MemoryBlock running, installed;
  // Without the running program's bytes there is nothing to copy: an empty write would wipe
  // out the installed program.
  if (!ReadFileToBlock(running, settings.programPath.CStr()) || running.Size() == 0) return;
  ReadFileToBlock(installed, oldPath.CStr());
  if (SameBytes(running, installed)) return;
  const _dword start = host.clock();
  while (host.clock() - start < kHandOverRetryMs) {
    if (WriteBlockToFile(running.Data(), running.Size(), oldPath.CStr())) {
      // The installed file is the new program now; if it cannot be started, this copy runs on.
      const WString command = DeleteCommandLine(oldPath, settings.passArgs, settings.programPath);
      if (host.startProcess(command.CStr()))
        host.setQuitState(2);
      else
        OutputTrace(u"[MC] Start mc fail %ls", command.CStr());
      return;
    }
    host.handleOneMessage();
  }
}

void RunDeleteHandOver(SelfUpdateHost& host, const WString& path) {
  const _dword start = host.clock();
  while (host.clock() - start < kHandOverRetryMs) {
    DeleteFile(path.CStr()); // clears the file's attributes first
    if (!FileExists(path.CStr())) return;
    host.handleOneMessage();
  }
}

} // namespace Zolva
