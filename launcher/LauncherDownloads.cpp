/*
 * Connects the shell to its own downloads and self-update. MakeSelfUpdateHost wraps the copy
 * progress frame, the message loop, the quit state and platform calls in callbacks, and
 * MakeSelfUpdateSettings copies the script-set URLs and paths, so the update code reaches the
 * shell only through these two records. RunHandOver picks the update routine by mode.
 * InstallLauncherDownloads creates shell.downloads and points several services at it. Every
 * callback captures the shell by reference, so the shell must outlive the host and the downloads.
 */
#include "launcher/LauncherDownloads.h"

#include "Platform/FileSystem.h"
#include "Platform/Process.h"
#include "Platform/Registry.h"
#include "Platform/Signature.h"
#include "launcher/InstallLayout.h"
#include "launcher/Shell.h"
#include "launcher/plugins/BrowserPlugins.h"

namespace Zolva {

namespace {

constexpr const char16_t* kHallProgram = u"hall.exe";
// Longest wait for UI events when handleOneMessage finds nothing queued, so a caller looping on it
// regains control within 10 ms even when no message arrives.
constexpr _dword kHandOverWaitMs = 10;

} // namespace

SelfUpdateHost MakeSelfUpdateHost(Shell& shell) {
  SelfUpdateHost host;
  // Progress and the loop both need the copy progress frame; without it they do nothing, and
  // runLoop returns at once.
  host.setProgress = [&shell](double fraction) {
    if (FrameWindow* copy = shell.launcher.Frame(kCopyProgressFrame)) copy->SetProgress(fraction);
  };
  // The elapsed milliseconds are dropped; the loop runs in fast mode until idle returns false or
  // the quit message arrives.
  host.runLoop = [&shell](const std::function<bool()>& idle) {
    if (FrameWindow* copy = shell.launcher.Frame(kCopyProgressFrame))
      RunMessageLoop(
          shell, copy->window, [&idle](_dword) { return idle(); }, true);
  };
  host.quitState = [&shell] { return shell.state.quitState; };
  host.setQuitState = [&shell](int state) { shell.state.quitState = state; };
  host.verifySignature = [](const char16_t* path) { return VerifyFileSignature(path); };
  host.startProcess = [](const char16_t* commandLine) { return StartProcess(commandLine, u""); };
  // Handles one queued message if there is one, otherwise waits for new events and returns without
  // handling any.
  host.handleOneMessage = [&shell] {
    Ui::Message message;
    if (shell.ui.TakeMessage(message))
      shell.ui.Dispatch(message);
    else
      shell.ui.WaitForEvents(kHandOverWaitMs);
  };
  host.clock = [&shell] { return shell.ui.Tick(); };
  return host;
}

SelfUpdateSettings MakeSelfUpdateSettings(Shell& shell) {
  const LauncherState& launcher = shell.launcher;
  SelfUpdateSettings settings;
  settings.channelReportUrl = launcher.channelReportUrl;
  settings.mcUrl = launcher.mcUrl;
  settings.mcMd5Url = launcher.mcMd5Url;
  settings.passArgs = launcher.passArgs;
  settings.appName = launcher.appName;
  settings.profileDirectory = shell.ProfileDirectory();
  // An empty modulePath means the running module's own path, the rule checkIntegrity and Browse
  // use too.
  settings.programPath = shell.options.modulePath.IsEmpty() ? GetModulePath() : shell.options.modulePath;
  return settings;
}

void RunHandOver(Shell& shell, int mode, const WString& path) {
  SelfUpdateHost host = MakeSelfUpdateHost(shell);
  // Modes 1 and 2 run whatever the frames are; mode 0 checks for an update only when the copy
  // progress frame exists, and any other mode does nothing.
  if (mode == 1) {
    RunCopyHandOver(host, path, MakeSelfUpdateSettings(shell));
  } else if (mode == 2) {
    RunDeleteHandOver(host, path);
  } else if (mode == 0 && shell.launcher.Frame(kCopyProgressFrame) != nullptr) {
    RunSelfUpdateCheck(host, *shell.downloads, MakeSelfUpdateSettings(shell));
  }
}

void InstallLauncherDownloads(Shell& shell) {
  // The downloads read time from the UI tick, the same clock the host's clock callback returns.
  shell.downloads = std::make_unique<LauncherDownloads>([&shell] { return shell.ui.Tick(); });
  ShellServices& services = shell.services;
  services.handOver = [&shell](int mode, const WString& path) { RunHandOver(shell, mode, path); };
  services.startHallDownload = [&shell] { shell.downloads->startHallDownload(shell.launcher.hallUrl, kHallProgram); };
  services.hallDownloadFinished = [&shell] { return shell.downloads->hallDownloadDone(); };
  services.stopBackgroundDownload = [&shell] { shell.downloads->stopBackgroundDownload(); };
  // The companion program is wanted only where its own registry key is missing.
  services.registryKeyExists = [](const char16_t* key) { return RegistryKeyExists(RegistryRoot::CurrentUser, key); };
  services.downloadPluginSetup = [&shell] {
    shell.downloads->startPluginDownload(shell.launcher.pluginSetupUrl, kPluginSetupProgram);
  };
}

} // namespace Zolva
