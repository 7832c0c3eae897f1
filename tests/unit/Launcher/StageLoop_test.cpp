// Stage-loop passes, quit states and the message loop's pacing.
#include "ShellTestSupport.h"

#include <algorithm>
#include <cstddef>

namespace ZolvaTest {
namespace {

using StageLoopTest = ShellTest;

TEST_F(StageLoopTest, LoaderModeRunsTheGameWindowUntilQuit) {
  // Of the arguments given, the shell keeps two loader parameters with "b=2" second, as checked
  // below.
  WriteStartFile("launcher.lua", "_launcher.appName = 'game' _launcher:startLoader('x.lod', 'a=1', '', 'b=2')");
  int created = 0, destroyed = 0;
  shell->state.gameWindowCreated = [&](Ui::WindowId) { created++; };
  shell->state.gameWindowDestroyed = [&](Ui::WindowId) { destroyed++; };
  // A quit with state 1 ends the stage loop, so exactly one pass runs.
  QuitAt(ui.clock + 300, 1);
  EXPECT_EQ(RunShell(*shell), 0);
  EXPECT_EQ(shell->stagePasses, 1);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(shell->state.gameWindow, Ui::kNoWindow);
  EXPECT_TRUE(LogHas(u"[MC] Show game window, game stage 0, mc type 2"));
  ASSERT_EQ(shell->launcher.loaderParams.Number(), 2u);
  EXPECT_EQ(shell->launcher.loaderParams[1], u"b=2");
  // The head-and-tail match is used because the middle of this line is a path that differs on each
  // run.
  EXPECT_TRUE(LogHasFramed(u"[MC] Failed to create loader file ", u"x.lod")) << "the program carries no such resource";
  EXPECT_TRUE(ui.trayIcons.empty()) << "shutdown removes the tray icon";
  EXPECT_TRUE(ui.windows.empty()) << "shutdown destroys every window";
}

// The game draws on a surface of the main window's class: its input reaches the main window's
// hooks, but the custom title bar's frame and paint stay on the main window.
TEST_F(StageLoopTest, TheGameSurfaceHasNoFrameButSharesTheMainWindowsHooks) {
  WriteStartFile("launcher.lua", "_launcher.appName = 'game' _launcher:startLoader('x.lod')");
  std::vector<Ui::EventKind> seen;
  Ui::WindowId game = Ui::kNoWindow;
  // Every check in this callback runs while the game window exists, in the middle of the stage.
  shell->state.gameWindowCreated = [&](Ui::WindowId window) {
    game = window;
    MainWindow& main = shell->mainWindow;
    main.titleLeft.name = u"title.png";
    main.titleLeft.present = true; // a custom title bar with a 2-pixel border
    main.borderWidth = 2;
    main.eventHook = [&seen](const Ui::Event& event) {
      seen.push_back(event.kind);
      return false;
    };
    // A 2-pixel border on each side makes the main window's client area 4 pixels narrower than its
    // window.
    EXPECT_EQ(ui.GetClientRect(main.window).Width(), ui.GetWindowRect(main.window).Width() - 4);
    const Ui::Rect rect = ui.GetWindowRect(window);
    // The game surface gets no border: its client area is the whole window.
    EXPECT_EQ(ui.GetClientRect(window), (Ui::Rect{0, 0, rect.Width(), rect.Height()}));
    ui.MouseDown(window, 5, 5);
    // A press at (5, 5) on the surface is a client hit, not the title-bar or border handling the
    // main window gets.
    EXPECT_EQ(ui.lastHit, Ui::HitResult::Client());
    ui.Update(window);
    for (const Ui::DrawCall& call : ui.Find(window)->lastPaint) // the loading screen only
      EXPECT_NE(call.kind, Ui::DrawCall::Image) << "no title bar painted into the game's surface";
  };
  QuitAt(ui.clock + 300, 1);
  EXPECT_EQ(RunShell(*shell), 0);
  EXPECT_NE(game, Ui::kNoWindow);
  // Exactly one pointer event, the press on the game surface, reached the main window's hook.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), Ui::EventKind::Pointer), 1);
}

TEST_F(StageLoopTest, AQuitWithoutQuitStateStartsAnotherPass) {
  WriteStartFile("launcher.lua", "_launcher.appName = 'game' _launcher:startLoader('x.lod')");
  // This quit leaves quitState unset, so the stage loop starts a second pass; the quit with state
  // 1 at 400 ends it, giving two passes and two "Show game window" lines.
  ui.At(ui.clock + 100, [this] { ui.PostQuit(0); }); // a location switch
  QuitAt(ui.clock + 400, 1);
  EXPECT_EQ(RunShell(*shell), 0);
  EXPECT_EQ(shell->stagePasses, 2);
  EXPECT_EQ(LogCountFramed(u"[MC] Show game window, game stage ", u", mc type 2"), 2);
}

TEST_F(StageLoopTest, LauncherFrameStageShowsTheFrameAndLoadsTheFirstPage) {
  // Registers the page so the fake web layer can load that address.
  ui.AddPage(u"http://127.0.0.1/login", {});
  WriteStartFile("launcher.lua",
                 "_launcher.appName = 'game' _launcher.title = 'T'"
                 " _launcher:addWebWindow(446, 284, 680, 370, 'http://127.0.0.1/login', 2, true)");
  bool frameVisible = false, pageLoaded = false;
  // Sampled at 200, while the stage is still running, before the quit at 300.
  ui.At(ui.clock + 200, [&] {
    frameVisible = ui.IsVisible(shell->state.launcherFrame->window);
    WebWindow* page = MainPage(*shell);
    pageLoaded = page != nullptr && page->Location() == u"http://127.0.0.1/login";
  });
  QuitAt(ui.clock + 300, 1);
  EXPECT_EQ(RunShell(*shell), 0);
  EXPECT_TRUE(frameVisible);
  EXPECT_TRUE(pageLoaded);
  // mcType is 1 for this web-frame start, against 2 in the loader tests.
  EXPECT_EQ(shell->launcher.mcType, 1);
  EXPECT_TRUE(LogHas(u"[MC] Show frame window, 0, 0"));
  EXPECT_TRUE(LogHas(u"[MC] Show frame window return, 0, 0"));
  EXPECT_TRUE(LogHas(u"[MC] Show game window, game stage 0, mc type 1"));
}

TEST_F(StageLoopTest, GamePageStageOpensTheMainWindowWithThePage) {
  ui.AddPage(u"http://127.0.0.1/game?s=1", {});
  WriteStartFile("launcher.lua", "_launcher.appName = 'game' _launcher:startGame('http://127.0.0.1/game?s=1')");
  // A location switch: the second pass finds the page loaded and shows it.
  ui.At(ui.clock + 100, [this] { ui.PostQuit(0); });
  QuitAt(ui.clock + 300, 1);
  EXPECT_EQ(RunShell(*shell), 0);
  EXPECT_TRUE(LogHas(u"[MC] Show web window"));
  EXPECT_TRUE(LogHas(u"[MC] Show page at: http://127.0.0.1/game?s=1"));
  // A whole-line match: some line must be exactly "Show".
  EXPECT_TRUE(LogHas(u"Show"));
}

// Closing the plug-in prompt, plug-in setup or copy frame ends the program without the exit
// question.
TEST_F(StageLoopTest, ClosingAPluginFrameQuitsWithStateTwo) {
  WriteStartFile("launcher.lua",
                 "_launcher.appName = 'game' _launcher:startLoader('x.lod')"
                 " _launcher:newFrameWin(4, 'p', 0, 0, 554, 275, 0)"
                 " _launcher:addCloseButton(518, 40, 20, 18, '', '', '', 4)");
  // The close button spans x 518 to 538 and y 40 to 58, so (520, 45) lands on it.
  ui.At(ui.clock + 100, [this] {
    FrameWindow* frame = shell->launcher.Frame(4);
    ui.Show(frame->window, Ui::ShowMode::Show);
    ui.Click(frame->window, 520, 45);
  });
  // No QuitAt is scheduled: the close alone must end the run, and gaveUp staying false shows the
  // fake system did not stop it.
  EXPECT_EQ(RunShell(*shell), 0);
  EXPECT_EQ(shell->state.quitState, 2);
  EXPECT_EQ(shell->stagePasses, 1);
  EXPECT_FALSE(ui.gaveUp);
  // No message-box event may appear, meaning the exit question was never asked.
  for (const auto& event : ui.events) EXPECT_EQ(event.find(u"messagebox"), std::u16string::npos);
}

TEST_F(StageLoopTest, QuitWithAMissingPluginOffersItOnceMore) {
  WriteStartFile("launcher.lua",
                 "_launcher.appName = 'game' _launcher:startLoader('x.lod')"
                 " _launcher:newFrameWin(4, 'p', 0, 0, 554, 275, 0)");
  // The plug-in reports missing, so the quit at 100 shows frame 4 instead of ending the program.
  shell->services.browserPluginMissing = [] { return true; };
  QuitAt(ui.clock + 100, 1);
  Ui::WindowId offer = Ui::kNoWindow;
  bool shownAtExit = false;
  // At 300 the offer frame must be visible; the plain quit posted here then ends the run, still in
  // the first pass.
  ui.At(ui.clock + 300, [&] {
    offer = shell->launcher.Frame(4)->window;
    shownAtExit = ui.IsVisible(offer);
    ui.PostQuit(0);
  });
  EXPECT_EQ(RunShell(*shell), 0);
  EXPECT_TRUE(shownAtExit);
  EXPECT_EQ(shell->stagePasses, 1);
}

// What the desktop cannot do is skipped and said, not pretended.
TEST_F(StageLoopTest, MissingTrayAndHotKeysAreLoggedAndSkipped) {
  ui.capabilities.trayIcon = false;
  ui.capabilities.globalHotKey = false;
  ASSERT_TRUE(RunScripts("_launcher.appName = 'game'"));
  shell->launcher.bossKeyEnabled = true;
  shell->launcher.bossKey = 0x0641;
  // Creating the main window is what tries the tray icon and the hot key, so the log lines are
  // checked after it.
  ASSERT_TRUE(EnsureMainWindow(*shell));
  EXPECT_TRUE(ui.trayIcons.empty());
  EXPECT_TRUE(ui.hotKeys.empty());
  EXPECT_TRUE(LogHas(u"[MC] No tray on this desktop: no tray icon"));
  EXPECT_TRUE(LogHas(u"[MC] No global hot keys on this desktop: the boss key is off"));
}

TEST_F(StageLoopTest, TheBossKeyIsRegisteredAsThePortsHotKey) {
  ASSERT_TRUE(RunScripts("_launcher.appName = 'game'"));
  shell->launcher.bossKeyEnabled = true;
  shell->launcher.bossKey = 0x0641; // the stored form: Ctrl+Alt+A
  ASSERT_TRUE(EnsureMainWindow(*shell));
  // The boss key is registered under hot-key id 0.
  ASSERT_EQ(ui.hotKeys.count(0), 1u);
  EXPECT_EQ(ui.hotKeys[0], (Ui::HotKey{Ui::kModifierControl | Ui::kModifierAlt, Ui::Key::A}));
  EXPECT_EQ(ui.trayIcons.size(), 1u);
}

TEST_F(StageLoopTest, MessageLoopWaitsByFocusAndState) {
  // No launcher.lua is written, so the default frame 0 is the one the loop waits on.
  ASSERT_TRUE(RunStartupScripts(*shell));
  const Ui::WindowId frame = shell->state.launcherFrame->window;
  struct Case {
    bool foreground, minimized, fast;
    _dword sleep;
  } cases[] = {
      {true, false, false, 0},
      {true, false, true, 10},
      {false, false, true, 20},
      {true, true, true, 200},
  };
  // The idle callback returns true on its first call and false on its second, so each case records
  // exactly one wait: 0 when in front and not fast, 10 when fast and in front, 20 when fast in the
  // background, 200 when minimized.
  for (const Case& c : cases) {
    ui.Focus(c.foreground ? frame : Ui::kNoWindow);
    ui.Show(frame, c.minimized ? Ui::ShowMode::Minimize : Ui::ShowMode::Restore);
    ui.waits.clear();
    int calls = 0;
    RunMessageLoop(
        *shell, frame, [&](_dword) { return ++calls < 2; }, c.fast);
    ASSERT_EQ(ui.waits.size(), 1u);
    EXPECT_EQ(ui.waits[0], c.sleep);
  }
}

// Without idle work the loop sleeps until something happens, in every state; what comes (here
// a quit) still ends it.
TEST_F(StageLoopTest, MessageLoopWithoutIdleWorkWaitsForTheNextEvent) {
  ASSERT_TRUE(RunStartupScripts(*shell));
  const Ui::WindowId frame = shell->state.launcherFrame->window;
  struct Case {
    bool foreground, minimized;
  } cases[] = {{true, false}, {false, false}, {true, true}};
  for (const Case& c : cases) {
    ui.Focus(c.foreground ? frame : Ui::kNoWindow);
    ui.Show(frame, c.minimized ? Ui::ShowMode::Minimize : Ui::ShowMode::Restore);
    ui.waits.clear();
    // The quit 35 ticks ahead is what wakes the loop; every wait before it must be kWaitForever.
    ui.At(ui.clock + 35, [this] { ui.PostQuit(0); });
    RunMessageLoop(*shell, frame, nullptr, true);
    ASSERT_FALSE(ui.waits.empty());
    EXPECT_EQ(std::count(ui.waits.begin(), ui.waits.end(), Ui::kWaitForever), std::ptrdiff_t(ui.waits.size()));
  }
}

TEST_F(StageLoopTest, MessageLoopEndsAtQuitAndDispatchesEverythingBefore) {
  ASSERT_TRUE(
      RunScripts("_launcher:addUserButton(10, 10, 20, 20, '', '', '', 1).onClick = "
                 "function() clicks = (clicks or 0) + 1 end"));
  const Ui::WindowId frame = shell->state.launcherFrame->window;
  ui.QueuePointer(frame, Ui::PointerAction::Press, 15, 15);
  ui.QueuePointer(frame, Ui::PointerAction::Release, 15, 15);
  // The quit is posted between the two clicks, yet both are counted: queued pointer input is
  // dispatched before the quit ends the loop.
  ui.PostQuit(0);
  ui.QueuePointer(frame, Ui::PointerAction::Press, 15, 15);
  ui.QueuePointer(frame, Ui::PointerAction::Release, 15, 15);
  RunMessageLoop(*shell, frame, nullptr, true);
  EXPECT_EQ(Run("return clicks").AsInt(), 2) << "the quit comes after the queued messages";
}

} // namespace
} // namespace ZolvaTest
