/*
 * Builds and tears down the process's single Shell. The constructor first gives every service a
 * default that does nothing and reports failure or not-ready. Game hosting, downloads, server list
 * and browser plug-ins then replace the entries they serve, in that order, because later
 * installers wrap or gate what earlier ones set. The page table lookups and the global create,
 * destroy and get functions are here too.
 */
#include "launcher/Shell.h"

#include "Common/Assert.h"
#include "Common/MemoryBlock.h"
#include "launcher/GameHosting.h"
#include "launcher/LauncherDownloads.h"
#include "launcher/ServerList.h"
#include "launcher/plugins/InstallBrowserPlugins.h"
#include "Platform/FileSystem.h"
#include "Platform/SystemInfo.h"
#include "Script/ScriptObject.h"

namespace Zolva {

namespace {

// The only shell; CreateShell refuses a second while this is set, and DestroyShell clears it.
Shell* gShell = nullptr;

// The program's own file can be read whole: the least a damaged or truncated copy fails.
bool ProgramFileReadable(const WString& path) {
  MemoryBlock block;
  // An empty path, a failed read or an empty file all count as damaged; the whole file is read
  // into memory just to learn that.
  return !path.IsEmpty() && ReadFileToBlock(block, path.CStr()) && block.Size() > 0;
}

} // namespace

WebWindow* LauncherState::Page(int pageId) const {
  // Linear search; the first entry with a matching id wins.
  for (const PageEntry& entry : pageTable)
    if (entry.id == pageId) return entry.page.get();
  return nullptr;
}

std::unique_ptr<WebWindow> LauncherState::TakePage(int pageId) {
  for (auto it = pageTable.begin(); it != pageTable.end(); ++it)
    if (it->id == pageId) {
      // The pointer is moved out before the entry is erased, so erasing destroys nothing and the
      // caller owns the page.
      std::unique_ptr<WebWindow> page = std::move(it->page);
      pageTable.erase(it);
      return page;
    }
  return nullptr;
}

Shell::Shell(Ui::IUiPort& port) : ui(port) {
  // Lets code that holds only the launcher records reach the main window record, which lives in
  // the same shell.
  launcher.mainWindow = &mainWindow;
  services.ensureBrowserPlugins = [] {};
  services.browserPluginMissing = [] { return false; };
  // Reads options.modulePath when it is set, otherwise the running module's path.
  services.checkIntegrity = [this] {
    return ProgramFileReadable(options.modulePath.IsEmpty() ? GetModulePath() : options.modulePath);
  };
  services.handOver = [](int, const WString&) {};
  services.startHallDownload = [] {};
  services.stopBackgroundDownload = [] {};
  services.unloadLoader = [] {};
  services.prepareLoaderStage = [] {};
  services.prepareGameWindow = [](Ui::WindowId) { return false; };
  services.gameIdle = [](_dword) { return true; };
  services.paramPoll = [](_dword) { return true; };
  services.installPreloadPack = [](const char16_t*) { return false; };
  services.createTencentClient = [](const char16_t*) { return false; };
  services.registryKeyExists = [](const char16_t*) { return false; };
  services.askCleanCache = [] {};
  services.pageCreated = [](WebWindow&) {};
  services.requestServerData = [](const WString&) {};
  services.downloadPluginSetup = [] {};
  services.resetLoaderResources = [] {};
  services.setLoaderSource = [](const WString&, const WString&) {};
  services.prepareLoaderData = [](const WString&, int, bool) {};
  services.addLoaderParam = [](const WString&, const WString&) {};
  services.loaderLoaded = [] { return false; };
  services.resetLoaderHost = [] {};
  services.loadLoader = [] {};
  services.passToGame = [](_dword, std::uintptr_t, std::intptr_t) { return false; };
  services.runPluginSetup = [] { return false; };
  services.platformEvent = [](int, int, const WString&, const WString&) {};
  services.hallDownloadFinished = [] { return false; };
  services.serverAt = [](int, WString&, WString&) { return false; };
  services.currentServerName = [] { return WString(); };
  services.setCurrentServerName = [](const WString&) {};
  services.logoffUrl = [] { return WString(); };
  services.serverDataStep = [] { return false; };
  // Order matters: ServerList wraps the stopBackgroundDownload that LauncherDownloads set, and the
  // plug-in installer gates the setup download.
  InstallGameHosting(*this);
  InstallLauncherDownloads(*this);
  InstallServerList(*this);
  InstallBrowserPlugins(*this); // gates the setup download the downloads installed
}

Shell::~Shell() {
  hosting.reset(); // the plug-in and its transfers go before the windows they use
  ReleaseScripts();
}

void Shell::ReleaseScripts() {
  if (ownedScripts) {
    // The global script manager is cleared first when it is the one being freed, so the global
    // never points at a freed manager.
    if (GetScriptManager() == ownedScripts.get()) SetScriptManager(nullptr);
    ownedScripts.reset();
  }
  // Cleared in both cases; when it pointed at the engine context's manager, that manager is not
  // freed here.
  scripts = nullptr;
}

WString Shell::ProfileDirectory() const {
  return options.profileDirectory.IsEmpty() ? GetProfileFolder() : options.profileDirectory;
}

WString Shell::DesktopDirectory() const {
  return options.desktopDirectory.IsEmpty() ? GetSpecialFolder(SpecialFolder::Desktop) : options.desktopDirectory;
}

Shell* CreateShell(Ui::IUiPort& port) {
  // A second call fails the assertion and returns null, leaving the first shell in place.
  if (!ZOLVA_ASSERT(gShell == _null)) return nullptr;
  gShell = new Shell(port);
  return gShell;
}

void DestroyShell() {
  // Deleting null is allowed, so a second call, or one before CreateShell, does nothing.
  delete gShell;
  gShell = nullptr;
}

Shell* GetShell() { return gShell; }

} // namespace Zolva
