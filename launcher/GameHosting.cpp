#include "launcher/GameHosting.h"

#include "Common/Output.h"
#include "Common/StringFormatter.h"
#include "Platform/FileSystem.h"
#include "launcher/InstallLayout.h"
#include "launcher/Shell.h"
#include "launcher/preload/PreloadPack.h"
#include "launcher/window/MainWindowProc.h"

namespace Zolva {

namespace {

// The loader's data folder for an application name of the script (or the page's size hint).
void PrepareLoaderData(Shell& shell, const WString& name, int size, bool useCurrentPath) {
  const WString appName = useCurrentPath ? WString() : name;
  WString installDirectory;
  if (!appName.IsEmpty())
    installDirectory = InstallDirectory(shell, StringFormatter::GetFileName(appName.CStr(), true, false).CStr(), size);
  shell.hosting->loader.prepareLoaderData(appName.CStr(), installDirectory, useCurrentPath);
}

// The value of the script's loader parameter "name=value", empty when there is none.
WString LoaderParamValue(const LauncherState& launcher, const char16_t* name) {
  const WString prefix = WString(name) + u"=";
  for (_dword i = 0; i < launcher.loaderParams.Number(); i++)
    if (launcher.loaderParams[i].StartsWith(prefix.CStr())) return launcher.loaderParams[i].Substring(prefix.Length());
  return WString();
}

void PrepareLoaderStage(Shell& shell) {
  LauncherState& launcher = shell.launcher;
  LoaderHost& host = shell.hosting->loader;
  host.resourceModule = nullptr;
  // A program that carries no loader can still start one directly: the script names the
  // published file with "liburl=" and "libmd5=" as a game page does, and the copy on disk wins.
  const WString url = LoaderParamValue(launcher, u"liburl");
  const WString md5 = LoaderParamValue(launcher, u"libmd5");
  if (!url.IsEmpty() && !md5.IsEmpty() && !FileExists(launcher.loaderPath.CStr())) {
    OutputTrace(u"[MC] Use remote loader: %ls, %ls", url.CStr(), md5.CStr());
    host.setLoaderSource(url.CStr(), md5.CStr());
  } else {
    host.setLoaderSource((WString(u"local:\\\\") + launcher.loaderPath).CStr(), u"");
  }
  PrepareLoaderData(shell, launcher.appName, launcher.appSize, launcher.useCurrentPath);
  for (_dword i = 0; i < launcher.loaderParams.Number(); i++)
    if (!launcher.loaderParams[i].IsEmpty()) host.addLoaderParam(u"", launcher.loaderParams[i].CStr());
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
  if (!host.IsLoaded() && host.pollLoaderDownload()) HostWithSettings(shell).loadLoader();
  host.tickLoader();
  const LauncherState& launcher = shell.launcher;
  if (!launcher.infoServer.url.IsEmpty() || !launcher.pluginSetupUrl.IsEmpty()) shell.services.serverDataStep();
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
  // The game page's parameters and the page commands reach the same host.
  services.setLoaderSource = [&shell](const WString& url, const WString& md5) {
    shell.hosting->loader.setLoaderSource(url.CStr(), md5.CStr());
  };
  services.prepareLoaderData = [&shell](const WString& appName, int size, bool useCurrentPath) {
    PrepareLoaderData(shell, appName, size, useCurrentPath);
  };
  services.addLoaderParam = [&shell](const WString& name, const WString& value) {
    shell.hosting->loader.addLoaderParam(name.CStr(), value.CStr());
  };
  services.loaderLoaded = [&shell] { return shell.hosting->loader.IsLoaded(); };
  services.resetLoaderHost = [&shell] { shell.hosting->loader.resetLoaderHost(); };
  services.loadLoader = [&shell] { HostWithSettings(shell).loadLoader(); };
  services.passToGame = [&shell](_dword message, std::uintptr_t first, std::intptr_t second) {
    return shell.hosting->loader.forwardMessage(message, first, second) != 0;
  };
  shell.state.gameWindowCreated = [&shell](Ui::WindowId window) { PrepareAndLoad(shell, window); };
}

} // namespace Zolva
