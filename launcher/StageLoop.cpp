// The stage loop: launcher frame, game page or loader, then the game window, until a quit.
#include "Common/Output.h"
#include "launcher/Shell.h"
#include "launcher/GameHosting.h"
#include "launcher/ShellActions.h"
#include "launcher/loader/LoaderSurfaceHandler.h"
#include "launcher/window/GameSurfaceHandler.h"
#include "launcher/window/MainWindowProc.h"
#include "launcher/window/TrayBossKey.h"
#include "launcher/window/Win32Input.h"

namespace Zolva {

namespace {

// The main window's procedure: the custom title bar, then the hooks; a close ends the stage.
Ui::IWindowHandler* HandlerFor(Shell& shell) {
  // Creates the main window procedure on first call and keeps it in shell.mainWindowHandler; later
  // calls return that same object. The main window and both game surface handlers therefore share
  // one procedure. Its close runs RequestQuit with quit state 1.
  if (!shell.mainWindowHandler) {
    auto procedure = std::make_unique<MainWindowProcedure>(shell.ui, shell.mainWindow, shell.launcher.title);
    procedure->onClose = [&shell] { RequestQuit(shell, 1); };
    shell.mainWindowHandler = std::move(procedure);
  }
  return shell.mainWindowHandler.get();
}

Ui::IWindowHandler* GameSurfaceHandlerFor(Shell& shell) {
  if (!shell.gameSurfaceHandler) {
    if (shell.hosting)
      shell.gameSurfaceHandler =
          std::make_unique<LoaderSurfaceHandler>(shell.ui, *HandlerFor(shell), shell.hosting->loader);
    else
      shell.gameSurfaceHandler = std::make_unique<GameSurfaceHandler>(*HandlerFor(shell));
  }
  return shell.gameSurfaceHandler.get();
}

// Shows the page only when it is non-null and IsReady says so. Otherwise nothing changes, and the
// page's own document events can show it later.
void ShowPageIfReady(Shell& shell, WebWindow* page) {
  if (page != nullptr && page->IsReady()) {
    OutputTrace(u"Show");
    shell.ui.Show(page->Window(), Ui::ShowMode::Show);
  }
}

// Returns the main window's IM, user, drop-down and server name items to hidden after every stage
// pass. It also restores the IM item's text from launcher.imMenuText, so the next pass starts from
// the launcher's values.
void ResetCustomMenus(Shell& shell) {
  MainWindow& main = shell.mainWindow;
  main.SetItemVisible(kCmdIM, false);
  if (CustomItem* im = main.FindItem(kCmdIM)) im->text = shell.launcher.imMenuText;
  main.SetItemVisible(kCmdUser, false);
  main.SetItemVisible(kCmdDropDown, false);
  main.SetItemVisible(kCmdServerName, false);
}

} // namespace

WebWindow* MainPage(Shell& shell) { return shell.launcher.Page(-1); }

// Pumps messages until a quit message arrives or idle returns false. All pending messages are
// dispatched before any idle call. Without idle it blocks until events come. With idle, each call
// gets the ticks since the previous one; the unsigned subtraction stays right across a counter
// wrap (ticks 1000 then 1016 give 16). The wait after idle is 200 when the window is minimised and
// 20 when another window is in front. Otherwise it is 10 with fast, or 0 without fast, which runs
// idle as often as events allow.
void RunMessageLoop(Shell& shell, Ui::WindowId window, const IdleCallback& idle, bool fast) {
  Ui::IUiPort& ui = shell.ui;
  _dword last = ui.Tick();
  for (;;) {
    Ui::Message message;
    if (ui.TakeMessage(message)) {
      // The quit message is not dispatched and ends only this loop. What happens next depends on
      // the caller reading the shell state, such as quitState.
      if (message.message == kWmQuit) return;
      ui.Dispatch(message);
      continue;
    }
    if (!idle) {
      // Nothing to do between events: sleeping in short slices would only wake the processor.
      ui.WaitForEvents(Ui::kWaitForever);
      continue;
    }
    const _dword now = ui.Tick();
    const _dword elapsed = now - last;
    last = now;
    if (!idle(elapsed)) return;
    if (ui.IsMinimized(window))
      ui.WaitForEvents(200);
    else if (ui.GetForeground() != window)
      ui.WaitForEvents(20);
    else
      ui.WaitForEvents(fast ? 10 : 0);
  }
}

// Creates the main window centred on the screen, or returns true at once when it already exists.
// Example: a 1920x1080 screen and a 1024x768 launcher give x 448, y 156 and the rect
// {448,156,1472,924}. On creation failure it returns false before touching the icon, menus, tray
// or boss key.
bool EnsureMainWindow(Shell& shell) {
  MainWindow& main = shell.mainWindow;
  if (main.window != Ui::kNoWindow) return true;
  const LauncherState& launcher = shell.launcher;
  const Ui::Size screen = shell.ui.ScreenSize();
  Ui::WindowSpec spec;
  spec.windowClass = Ui::WindowClass::Main;
  spec.kind = Ui::WindowKind::Overlapped;
  const int x = (screen.width - launcher.width) / 2;
  const int y = (screen.height - launcher.height) / 2;
  spec.rect = {x, y, x + launcher.width, y + launcher.height};
  spec.title = launcher.title;
  spec.flags = _dword(launcher.mainWindowFlags);
  spec.handler = HandlerFor(shell);
  main.window = shell.ui.CreateWindow(spec);
  if (main.window == Ui::kNoWindow) return false;
  main.resizable = (launcher.mainWindowFlags & kFlagNotResizable) == 0;
  shell.ui.SetIcon(main.window, Ui::IconName::Program);
  // Runs once per main window because of the early return, so standardMenu gets each non-custom
  // record only once.
  for (const CommandRecord& record : launcher.menus)
    if (!record.custom) main.standardMenu.push_back({record.id, record.text, record.url});
  // A desktop without a tray or global hot keys: the program runs on without them and says so.
  const Ui::Capabilities can = shell.ui.GetCapabilities();
  if (can.trayIcon)
    AddTrayIcon(shell.ui, main.window, launcher.title); // the tip is cut to the tray's length
  else
    OutputTrace(u"[MC] No tray on this desktop: no tray icon");
  if (launcher.bossKeyEnabled) {
    if (can.globalHotKey)
      RegisterBossKey(shell.ui, main.window, launcher.bossKey); // code 0 is never registered
    else
      OutputTrace(u"[MC] No global hot keys on this desktop: the boss key is off");
  }
  return true;
}

// Shows the launcher frame only when no game is found yet and the frame exists. It then hides the
// main window and focuses the frame.
void RunLauncherFrameStage(Shell& shell) {
  ShellState& state = shell.state;
  Ui::IUiPort& ui = shell.ui;
  OutputTrace(u"[MC] Show frame window, %d, %d", int(state.gameFound), state.refreshCount);
  FrameWindow* frame = state.launcherFrame;
  if (!state.gameFound && frame != nullptr) {
    state.frameShown = true;
    ui.Show(frame->window, Ui::ShowMode::Show);
    ui.Update(frame->window);
    if (shell.mainWindow.window != Ui::kNoWindow) ui.Show(shell.mainWindow.window, Ui::ShowMode::Hide);
    WebWindow* game = state.gamePage;
    if (game != nullptr && !game->companionPopup) {
      const Ui::Rect area = ui.GetWindowRect(frame->window);
      // The game page goes at the frame's companion rect, offset by the frame's screen position.
      // Example: frame at (100,50) and companion (20,30,640,480) give {120,80,760,560}.
      ui.Move(game->Window(),
              {area.left + frame->companionX, area.top + frame->companionY,
               area.left + frame->companionX + frame->companionW, area.top + frame->companionY + frame->companionH});
      ShowPageIfReady(shell, game);
    }
    ui.Focus(frame->window);
    // The loop runs, without idle, only while no refresh is pending. The checks after it read the
    // state that the frame's handlers set during the loop.
    if (state.refreshCount == 0) RunMessageLoop(shell, frame->window, nullptr, true);
    if (!state.gameFound && state.refreshCount == 0) {
      OutputTrace(u"[MC] Show frame window return, %d, %d", 0, 0);
      return;
    }
  }
  if (!EnsureMainWindow(shell)) return;
  const bool gameVisible = state.gamePage != nullptr && ui.IsVisible(state.gamePage->Window());
  // With the game page visible, the stage returns without a loop, and RunStageLoop moves straight
  // on to the game window stage.
  if (!gameVisible && (state.gameFound || state.refreshCount != 0)) {
    OutputTrace(u"[MC] No game window, continue loop main window.");
    RunMessageLoop(shell, shell.mainWindow.window, shell.services.paramPoll, true);
  }
}

// Builds page -1 only when the main window did not exist yet. If the page's Create fails, the
// unique_ptr frees it at the end of the block, and the main window is shown without a page.
void RunGamePageStage(Shell& shell) {
  Ui::IUiPort& ui = shell.ui;
  MainWindow& main = shell.mainWindow;
  OutputTrace(u"[MC] Show web window");
  if (main.window == Ui::kNoWindow) {
    if (!EnsureMainWindow(shell)) return;
    auto page = std::make_unique<WebWindow>(ui, -1);
    if (page->Create(main.window, ui.GetClientRect(main.window))) {
      for (Ui::PageOption option : {Ui::PageOption::Accelerators, Ui::PageOption::ContextMenu,
                                    Ui::PageOption::ScrollBars, Ui::PageOption::ScriptErrors})
        page->view->SetOption(option, false);
      WebWindow* created = page.get();
      // Drops any page already held under id -1 before the new one is added, and only then tells
      // pageCreated and navigates.
      shell.launcher.TakePage(-1).reset();
      shell.launcher.pageTable.push_back({-1, std::move(page)});
      shell.services.pageCreated(*created);
      OutputTrace(u"[MC] Show page at: %ls", shell.launcher.gamePageUrl.CStr());
      created->Navigate(shell.launcher.gamePageUrl.CStr());
    }
  }
  ui.Show(main.window, Ui::ShowMode::Show);
  ui.Update(main.window);
  // A minimised main window is restored so the page can be resized to a real client area.
  if (ui.IsMinimized(main.window)) ui.Show(main.window, Ui::ShowMode::Restore);
  if (WebWindow* page = MainPage(shell)) {
    ui.Move(page->Window(), ui.GetClientRect(main.window));
    ShowPageIfReady(shell, page);
  }
  RunMessageLoop(shell, main.window, shell.services.paramPoll, true);
}

// Has no message loop of its own, so RunGameWindowStage follows at once in the stage loop.
void RunLoaderStage(Shell& shell) {
  if (!EnsureMainWindow(shell)) return;
  shell.ui.Show(shell.mainWindow.window, Ui::ShowMode::Show);
  // Loader source "local:\\" + loaderPath, data preparation and parameters: the loader host's.
  shell.services.prepareLoaderStage();
}

// Runs only at game stage 2 or for mcType 2; any other case returns with nothing changed.
void RunGameWindowStage(Shell& shell) {
  ShellState& state = shell.state;
  Ui::IUiPort& ui = shell.ui;
  MainWindow& main = shell.mainWindow;
  OutputTrace(u"[MC] Show game window, game stage %d, mc type %d", state.gameStage, shell.launcher.mcType);
  if (state.gameStage != 2 && shell.launcher.mcType != 2) return;
  if (!EnsureMainWindow(shell)) {
    OutputTrace(u"[MC] Create main window fail");
    return;
  }
  state.gameFound = false;
  state.frameShown = false;
  if (state.launcherFrame != nullptr) ui.Show(state.launcherFrame->window, Ui::ShowMode::Hide);
  ui.Show(main.window, Ui::ShowMode::Show);
  ui.Update(main.window);
  if (shell.launcher.mainWindowFlags & kFlagMaximAtStart) ui.Show(main.window, Ui::ShowMode::ShowMaximized);
  Ui::WindowId parent = main.window;
  if (WebWindow* game = state.gamePage) {
    // The page is hidden while it is reparented into the main window and stretched to its client
    // area. It is shown again after the surface exists.
    ui.Show(game->Window(), Ui::ShowMode::Hide);
    ui.SetParent(game->Window(), main.window, false);
    ui.Move(game->Window(), ui.GetClientRect(main.window));
    // The game draws inside the page's area; the backend finds the native parent there.
    parent = game->Window();
  }
  if (state.gameWindow == Ui::kNoWindow) {
    state.gameWindow = ui.CreateGameSurface(parent, ui.GetClientRect(parent), GameSurfaceHandlerFor(shell));
    if (state.gameWindow != Ui::kNoWindow) {
      ui.Show(state.gameWindow, Ui::ShowMode::Show);
      // gameWindowCreated fires only for a newly created surface. An existing surface goes to
      // prepareGameWindow instead.
      if (state.gameWindowCreated) state.gameWindowCreated(state.gameWindow);
    }
  } else {
    shell.services.prepareGameWindow(state.gameWindow);
  }
  if (state.gamePage != nullptr) ui.Show(state.gamePage->Window(), Ui::ShowMode::Show);
  ui.Show(state.gameWindow, Ui::ShowMode::Show);
  ui.Update(state.gameWindow);
  ui.Focus(state.gameWindow);
  state.refreshCount = 0;
  // Passes fast false, so the foreground wait is 0 and the idle hook runs as often as the loop
  // allows.
  RunMessageLoop(shell, main.window, main.idleHook, false);
}

// Repeats stage passes until quitState is non-zero. The mcType stage runs first (1 launcher frame,
// 0 game page, 2 loader, other values none), and the game window stage always follows. The pass
// then clears the per-game state and destroys the game window.
void RunStageLoop(Shell& shell) {
  ShellState& state = shell.state;
  LauncherState& launcher = shell.launcher;
  Ui::IUiPort& ui = shell.ui;
  for (;;) {
    shell.stagePasses++;
    switch (launcher.mcType) {
      case 1:
        RunLauncherFrameStage(shell);
        break;
      case 0:
        RunGamePageStage(shell);
        break;
      case 2:
        RunLoaderStage(shell);
        break;
      default:
        break;
    }
    RunGameWindowStage(shell);

    // These resets run even when the game window stage returned early.
    state.gameStage = 0;
    state.gameFound = false;
    state.loginDone = false;
    state.currentUrl = u"";
    shell.services.stopBackgroundDownload();
    state.imWindow = nullptr;
    state.videoWindow = nullptr;
    state.popUps.clear();
    shell.services.unloadLoader();
    if (state.gameWindow != Ui::kNoWindow) {
      // The destroyed hook runs before DestroyWindow, so it still sees a live window id.
      if (state.gameWindowDestroyed) state.gameWindowDestroyed(state.gameWindow);
      state.paramWaitStart = 0;
      ui.DestroyWindow(state.gameWindow);
      state.gameWindow = Ui::kNoWindow;
    }
    WebWindow* page = MainPage(shell);
    FrameWindow* frame = state.launcherFrame;
    if (launcher.mcType == 1 && page != nullptr && frame != nullptr) {
      OutputTrace(u"Hide");
      ui.Show(page->Window(), Ui::ShowMode::Hide);
      // With a non-zero frame window type, the page becomes a child of the frame and no companion
      // is recorded. With type 0, it becomes a top-level window recorded as the frame's companion.
      if (frame->windowType != 0) {
        ui.SetParent(page->Window(), frame->window, false);
        frame->companion = Ui::kNoWindow;
      } else {
        // Through the frame first: a page taken out of a window stays above that window, and
        // the companion must stay above the frame, not the main window it leaves.
        ui.SetParent(page->Window(), frame->window, false);
        ui.SetParent(page->Window(), Ui::kNoWindow, true);
        frame->companion = page->Window();
      }
    }
    for (auto& f : launcher.frames)
      if (f) ui.Show(f->window, Ui::ShowMode::Hide);
    if (launcher.mcType == 1 && shell.mainWindow.window != Ui::kNoWindow)
      ui.Show(shell.mainWindow.window, Ui::ShowMode::Hide);
    ResetCustomMenus(shell);
    // Quit is checked only after the cleanup, so the last pass still leaves the game window
    // destroyed and the frames hidden.
    if (state.quitState != 0) break;
  }
}

} // namespace Zolva
