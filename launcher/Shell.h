#pragma once
// The shell: one per process. It owns the launcher records, the main window record, the frame
// and page tables (through LauncherState), the script manager it made, and the services that
// later parts of the shell plug in (loader host, downloads, self-update, plug-ins, bridge).
#include "Common/Output.h"
#include "launcher/LauncherState.h"
#include "launcher/ui/UiPort.h"

#include <functional>
#include <memory>

namespace Zolva {

class IScriptManager;
struct GameHosting;
class LauncherDownloads;

// What start-up needs from the outside: the process's command line and program path, and the
// folders the install layout derives from the user's profile.
struct ShellOptions {
  WString commandLine; // arguments without the program name
  WString modulePath; // the running program's file (exeName comes from it)
  bool useEmbeddedScripts = true;
  bool applyLogSink = true; // false: decide the log sink but keep the current hooks
  bool stopAfterScripts = false; // run start-up steps 1 to 10 only
  WString profileDirectory; // empty: the user's profile
  WString desktopDirectory; // empty: the user's desktop
};

// Entry points that later parts fill. Until then each one does the honest nothing: it reports
// failure or "not ready", never success it did not achieve.
struct ShellServices {
  std::function<void()> ensureBrowserPlugins; // start-up step 3
  std::function<bool()> browserPluginMissing; // shutdown: offer the plug-in again
  std::function<bool()> checkIntegrity; // start-up step 11
  std::function<void(int mode, const WString& path)> handOver; // start-up step 16
  std::function<void()> startHallDownload; // start-up step 17.4
  std::function<void()> stopBackgroundDownload; // stage loop reset
  std::function<void()> unloadLoader; // stage loop reset
  std::function<void()> prepareLoaderStage; // loader stage
  std::function<bool(Ui::WindowId gameWindow)> prepareGameWindow; // true: loader loaded
  std::function<bool(_dword elapsed)> gameIdle; // game idle callback
  std::function<bool(_dword elapsed)> paramPoll; // game-parameter poll
  std::function<bool(const char16_t* folder)> installPreloadPack;
  std::function<bool(const char16_t* name)> createTencentClient;
  std::function<bool(const char16_t* key)> registryKeyExists; // HKCU key opens for reading
  std::function<void()> askCleanCache; // the clean-cache question
  std::function<void(WebWindow& page)> pageCreated; // page callbacks of the main page
  // The game-page hand-over (loader host, server data, plug-in setup, platform bridge).
  std::function<void(const WString& pageUrl)> requestServerData;
  std::function<void()> downloadPluginSetup;
  std::function<void()> resetLoaderResources; // resource module = the program
  std::function<void(const WString& url, const WString& md5)> setLoaderSource;
  std::function<void(const WString& appName, int size, bool useCurrentPath)> prepareLoaderData;
  std::function<void(const WString& name, const WString& value)> addLoaderParam;
  std::function<bool()> loaderLoaded;
  std::function<void()> resetLoaderHost;
  std::function<void()> loadLoader;
  // A message the shell does not handle goes to the running game; false when none took it.
  std::function<bool(_dword message, std::uintptr_t wparam, std::intptr_t lparam)> passToGame;
  std::function<bool()> runPluginSetup;
  std::function<void(int a, int b, const WString& s1, const WString& s2)> platformEvent;
  std::function<bool()> hallDownloadFinished;
  // Known servers (name and URL by index); false past the end.
  std::function<bool(int index, WString& name, WString& url)> serverAt;
  std::function<WString()> currentServerName;
  std::function<void(const WString& name)> setCurrentServerName;
  std::function<WString()> logoffUrl;
  // The information server's reply, from the game idle callback; true when one was handled.
  std::function<bool()> serverDataStep;
};

class Shell {
public:
  explicit Shell(Ui::IUiPort& port);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  Ui::IUiPort& ui;
  ShellOptions options;
  LauncherState launcher;
  ShellState state;
  MainWindow mainWindow;
  ShellServices services;
  int exitCode = 0;
  LogSinkChoice logSink = LogSinkChoice::Debugger;
  bool dataDirectoryEntered = false;
  int stagePasses = 0;
  std::unique_ptr<Ui::IWindowHandler> mainWindowHandler; // procedure of the main window class
  std::unique_ptr<Ui::IWindowHandler> gameSurfaceHandler; // the game surface's share of it
  std::unique_ptr<GameHosting> hosting; // loader host and platform bridge (GameHosting.h)
  std::unique_ptr<LauncherDownloads> downloads; // the shell's own transfers (LauncherDownloads.h)

  // The script manager: the engine context's, or one made by start-up (then owned here).
  IScriptManager* scripts = nullptr;
  std::unique_ptr<IScriptManager> ownedScripts;
  // Button objects made for scripts live as long as the process.
  void ReleaseScripts();

  WString ProfileDirectory() const;
  WString DesktopDirectory() const;
};

// The process's shell. Creating a second one is a programming error: reported, and null.
Shell* CreateShell(Ui::IUiPort& port);
void DestroyShell();
Shell* GetShell();

// ---- start-up and stages (Startup.cpp, StageLoop.cpp) ----
// Runs the whole start-up, the stage loop and the shutdown; returns the exit code.
int RunShell(Shell& shell);
// Start-up steps 1 to 10: records, script objects, frame 0, the two scripts. False when the
// script aborted (exit code 1 is set).
bool RunStartupScripts(Shell& shell);
bool EnsureMainWindow(Shell& shell);
void RunStageLoop(Shell& shell);
void RunLauncherFrameStage(Shell& shell);
void RunGamePageStage(Shell& shell);
void RunLoaderStage(Shell& shell);
void RunGameWindowStage(Shell& shell);
void ShutdownShell(Shell& shell);

// Pumps the thread's messages until WM_QUIT or until idle returns false. idle receives the
// milliseconds since its previous call.
using IdleCallback = std::function<bool(_dword elapsed)>;
void RunMessageLoop(Shell& shell, Ui::WindowId window, const IdleCallback& idle, bool fast);

// Main page (-1) handling shared by the stages.
WebWindow* MainPage(Shell& shell);

} // namespace Zolva
