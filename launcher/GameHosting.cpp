#include "launcher/GameHosting.h"

#include "Common/Output.h"
#include "Common/StringFormatter.h"
#include "launcher/InstallLayout.h"
#include "launcher/Shell.h"
#include "launcher/preload/PreloadPack.h"
#include "launcher/window/MainWindowProc.h"

namespace Zolva {

namespace {

void PrepareLoaderStage(Shell& shell) {
  LauncherState& launcher = shell.launcher;
  LoaderHost& host = shell.hosting->loader;
  host.resourceModule = nullptr;
  host.setLoaderSource((WString(u"local:\\\\") + launcher.loaderPath).CStr(), u"");
  const WString appName = launcher.useCurrentPath ? WString() : launcher.appName;
  WString installDirectory;
  if (!appName.IsEmpty())
    installDirectory = InstallDirectory(shell, StringFormatter::GetFileName(appName.CStr(), true, false).CStr(),
                                        launcher.appSize);
  host.prepareLoaderData(appName.CStr(), installDirectory, launcher.useCurrentPath);
  for (_dword i = 0; i < launcher.loaderParams.Number(); i++)
    if (!launcher.loaderParams[i].IsEmpty())
      host.addLoaderParam(u"", launcher.loaderParams[i].CStr());
}

// The script's trust settings, as they are when a loader is about to load.
LoaderHost& HostWithSettings(Shell& shell) {
  LoaderHost& host = shell.hosting->loader;
  const LauncherState& launcher = shell.launcher;
  host.settings.trust.trustedPublishers = launcher.trustedPublishers;
  host.settings.trust.acceptedLoaderDigests = launcher.acceptedLoaderDigests;
  host.settings.trust.supportContact = launcher.supportContact;
  host.settings.revocationListUrl = launcher.revocationListUrl;
  return host;
}

// Prepares the host on the game window and loads the loader when its file is ready now.
bool PrepareAndLoad(Shell& shell, Ui::WindowId window) {
  LoaderHost& host = HostWithSettings(shell);
  return host.prepareGameWindow(window) && host.loadLoader();
}

} // namespace

bool RunGameIdle(Shell& shell, _dword elapsed) {
  LoaderHost& host = shell.hosting->loader;
  if (!host.IsLoaded() && host.pollLoaderDownload())
    HostWithSettings(shell).loadLoader();
  host.tickLoader();
  if (auto* procedure = dynamic_cast<MainWindowProcedure*>(shell.mainWindowHandler.get()))
    procedure->Blink(shell.ui.Tick());
  shell.state.refreshCount = 0;
  shell.services.paramPoll(elapsed);
  return true;
}

void InstallGameHosting(Shell& shell) {
  shell.hosting = std::make_unique<GameHosting>(shell.ui);
  ShellServices& services = shell.services;
  services.unloadLoader = [&shell] { shell.hosting->loader.resetLoaderHost(); };
  services.prepareLoaderStage = [&shell] { PrepareLoaderStage(shell); };
  services.prepareGameWindow = [&shell](Ui::WindowId window) { return PrepareAndLoad(shell, window); };
  services.gameIdle = [&shell](_dword elapsed) { return RunGameIdle(shell, elapsed); };
  services.installPreloadPack = [&shell](const char16_t* folder) {
    return installPreloadPack(folder, DataDirectory(shell).CStr());
  };
  services.createTencentClient = [&shell](const char16_t* name) {
    return shell.hosting->bridge.createTencentClient(name);
  };
  shell.state.gameWindowCreated = [&shell](Ui::WindowId window) { PrepareAndLoad(shell, window); };
}

} // namespace Zolva
