// Navigation rules and page commands through the fake window system: game pages found by URL,
// their parameters handed over, location switches, the exit question, server change, the boss
// key setting, _WM_INVOKE and the pointer-message rule.
#include "ShellTestSupport.h"

#include "launcher/ShellActions.h"
#include "launcher/pages/NavigationRules.h"
#include "launcher/pages/PageCommands.h"
#include "launcher/pages/PageTable.h"
#include "launcher/ui/fake/FakeUi.h"
#include "launcher/window/MainWindowProc.h"
#include "launcher/window/TrayBossKey.h"
#include "launcher/window/Win32Input.h"

#include <functional>
#include <thread>

namespace ZolvaTest {
namespace {

// The scripts build a 'list' frame holding a combo box and a 'boss' frame holding a check box and
// a hotkey box. SetUp then creates the main window and registers one quiet URL and two frame URLs.
// "/game/frame" falls under the quiet prefix "/game" too, and one test relies on that overlap.
class NavigationTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(
        RunScripts("_launcher:newFrameWin(1, 'list', 0, 0, 300, 400, 2)\n"
                   "_launcher:addComboBox(5, 10, 10, 200, 20, '', 0, 12, 0, 1)\n"
                   "_launcher:newFrameWin(2, 'boss', 0, 0, 349, 164, 2)\n"
                   "_launcher:addCheckBox(0, 136, 102, 15, 15, 2)\n"
                   "_launcher:addHotkeyBox(0, 134, 54, 100, 26, '', 0, 12, 0, 2)\n"));
    Ui::WindowSpec spec;
    spec.windowClass = Ui::WindowClass::Main;
    spec.kind = Ui::WindowKind::Overlapped;
    spec.rect = {100, 50, 1100, 750};
    // The handler is owned by the shell, so it outlives the window that points to it; it must
    // exist before CreateWindow because the spec carries its address.
    shell->mainWindowHandler = std::make_unique<MainWindowProcedure>(ui, shell->mainWindow, shell->launcher.title);
    spec.handler = shell->mainWindowHandler.get();
    shell->mainWindow.window = ui.CreateWindow(spec);
    launcher().quietUrls.Add(WString(u"http://127.0.0.1:18080/game"));
    launcher().frameUrls.Add(WString(u"http://127.0.0.1:18080/login"));
    launcher().frameUrls.Add(WString(u"http://127.0.0.1:18080/game/frame"));
  }
  LauncherState& launcher() { return shell->launcher; }
  ShellState& state() { return shell->state; }
  // Drains the fake queue, dispatching every message except quit. Quits are only counted, so a
  // test can check how many were posted without the loop stopping.
  void Pump() {
    Ui::Message message;
    while (ui.TakeMessage(message))
      if (message.message != kWmQuit)
        ui.Dispatch(message);
      else
        quits++;
  }
  // Creates an 800 x 600 child page under parent, wires the shell's callbacks and hands ownership
  // to the launcher. The returned reference stays valid as long as the launcher keeps that page.
  WebWindow& MainPage(Ui::WindowId parent) {
    auto page = std::make_unique<WebWindow>(ui, -1);
    EXPECT_TRUE(page->Create(kPageChild, parent, {0, 0, 800, 600}));
    GivePageCallbacks(*shell, *page);
    WebWindow& made = *page;
    SetMainPage(launcher(), std::move(page));
    return made;
  }
  // Navigation completes through queued messages, so the pump is what runs the navigation rules.
  void Visit(WebWindow& page, const char16_t* url) {
    page.Navigate(url);
    Pump();
  }
  int quits = 0;
};

TEST_F(NavigationTest, UrlPrefixRules) {
  struct Case {
    const char16_t* url;
    bool matches;
  };
  Array<WString> list;
  list.Add(WString(u"http://a/game"));
  list.Add(WString(u""));
  const Case cases[] = {{u"http://a/game", true},
                        {u"http://a/game/1?x", true},
                        {u"http://a/Game", false},
                        {u"http://a/gam", false},
                        {u"", false},
                        {u"other", false}};
  for (const Case& c : cases) EXPECT_EQ(UrlMatches(list, WString(c.url)), c.matches);
}

// A second completion for the same URL leaves the stage at the 0 just set, and the "Found game
// url" line is logged only once.
TEST_F(NavigationTest, RepeatedNavigateCompleteDoesNotRerunTheRules) {
  WebWindow& page = MainPage(shell->mainWindow.window);
  Visit(page, u"http://127.0.0.1:18080/game/1");
  EXPECT_EQ(state().gameStage, 1);
  state().gameStage = 0;
  page.OnNavigateComplete(u"http://127.0.0.1:18080/game/1", false); // a frame of the same page
  EXPECT_EQ(state().gameStage, 0);
  EXPECT_EQ(LogCount(u"[MC] Found game url, http://127.0.0.1:18080/game/1"), 1);
}

// "/game/frame/x" matches a frame URL and the quiet "/game" prefix. Loaded from the launcher
// frame, it finds no game and posts no quit. "/game/2" is only quiet, so it sets gamePage to this
// page and posts one quit.
TEST_F(NavigationTest, FrameUrlThatIsAlsoQuietDoesNotStartTheGameFromTheLauncherFrame) {
  struct Case {
    const char16_t* url;
    bool gameFound;
  };
  const Case cases[] = {{u"http://127.0.0.1:18080/game/frame/x", false}, {u"http://127.0.0.1:18080/game/2", true}};
  FrameWindow* frame = launcher().Frame(kLauncherFrame);
  ASSERT_NE(frame, nullptr);
  for (const Case& c : cases) {
    // Every case resets the found flag, current URL, launcher frame and mcType, so each starts
    // from the same state regardless of the case before it.
    state().gameFound = false;
    state().currentUrl = u"";
    state().launcherFrame = frame;
    launcher().mcType = 1;
    ui.Show(frame->window, Ui::ShowMode::Show);
    WebWindow& page = MainPage(frame->window);
    quits = 0;
    Visit(page, c.url);
    EXPECT_EQ(state().gameFound, c.gameFound);
    EXPECT_EQ(state().gamePage == &page, c.gameFound);
    EXPECT_EQ(quits, c.gameFound ? 1 : 0);
    state().gamePage = nullptr;
  }
}

TEST_F(NavigationTest, GameParamsAreHandedToTheLoader) {
  std::vector<std::u16string> calls;
  // Each loader service records its call as one line, so the expected list checks both which
  // services ran and their order.
  shell->services.setLoaderSource = [&](const WString& url, const WString& md5) {
    calls.push_back(u"source " + std::u16string(url.CStr()) + u" " + md5.CStr());
  };
  shell->services.prepareLoaderData = [&](const WString&, int size, bool) {
    // Only size % 10 is recorded, as one digit; the page's size 7 gives "data 7".
    calls.push_back(u"data " + std::u16string(1, char16_t(u'0' + size % 10)));
  };
  shell->services.addLoaderParam = [&](const WString& name, const WString& value) {
    calls.push_back(u"param " + std::u16string(name.CStr()) + u"=" + value.CStr());
  };
  shell->services.downloadPluginSetup = [&] { calls.push_back(u"setup"); };
  launcher().loaderPath = u"/nonexistent/loader.so";
  Ui::FakePage game;
  // libmd5, liburl and size feed the source and data calls, and only the paramN entries become
  // loader params, in page order. "other" is dropped.
  game.params = {{u"libmd5", u"abc"}, {u"liburl", u"http://l/x"}, {u"size", u"7"},
                 {u"param1", u"v1"},  {u"other", u"o"},           {u"param2", u"v2"}};
  ui.AddPage(u"http://127.0.0.1:18080/game/1", game);
  WebWindow& page = MainPage(shell->mainWindow.window);
  Visit(page, u"http://127.0.0.1:18080/game/1");
  // Clearing the count here means the quit checked below comes from the poll alone.
  quits = 0;
  EXPECT_TRUE(PollGameParams(*shell));
  Pump();
  EXPECT_EQ(state().gameStage, 2);
  EXPECT_EQ(state().gamePage, &page);
  EXPECT_EQ(quits, 1);
  const std::vector<std::u16string> expected = {u"setup", u"source http://l/x abc", u"data 7", u"param param1=v1",
                                                u"param param2=v2"};
  EXPECT_EQ(calls, expected);
  EXPECT_TRUE(LogHas(u"[MC] Use remote loader: http://l/x, abc"));
}

// A game URL that never supplies params keeps stage 1 after the wait and refreshes once. A frame
// URL falls back to stage 0 without refreshing. Both clear paramWaitStart.
TEST_F(NavigationTest, MissingParamsRefreshAfterTheTimeoutAndFrameUrlsDropBack) {
  struct Case {
    const char16_t* url;
    int stageAfter, refreshes;
  };
  const Case cases[] = {{u"http://127.0.0.1:18080/game/3", 1, 1}, {u"http://127.0.0.1:18080/game/frame/3", 0, 0}};
  for (const Case& c : cases) {
    WebWindow& page = MainPage(shell->mainWindow.window);
    Visit(page, c.url);
    // Setting stage 1 with no wait start makes the first poll begin the wait.
    state().gameStage = 1;
    state().paramWaitStart = 0;
    PollGameParams(*shell);
    // Moving the fake clock 3001 ahead puts the second poll past the wait.
    ui.clock += 3001;
    PollGameParams(*shell);
    EXPECT_EQ(state().gameStage, c.stageAfter);
    EXPECT_EQ(static_cast<Ui::FakeBrowserView*>(page.view)->refreshes, c.refreshes);
    EXPECT_EQ(state().paramWaitStart, 0u);
  }
}

// With restart, a login URL (a frame URL) makes a new main page, clears gamePage, sets mcType 1
// and disables four options on the new view. Without restart, a game URL keeps the same page and
// sets mcType 0.
TEST_F(NavigationTest, SwitchLocationWithRestartMakesAFreshMainPage) {
  WebWindow& first = MainPage(shell->mainWindow.window);
  state().gamePage = &first;
  SwitchLocation(*shell, WString(u"http://127.0.0.1:18080/login/x"), true);
  WebWindow* now = FindMainPage(launcher());
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(state().gamePage, nullptr);
  EXPECT_EQ(launcher().mcType, 1);
  EXPECT_EQ(static_cast<Ui::FakeBrowserView*>(now->view)->disabledOptions.size(), 4u);
  EXPECT_TRUE(LogHas(u"[MC] Switching to frame url http://127.0.0.1:18080/login/x"));
  SwitchLocation(*shell, WString(u"http://127.0.0.1:18080/game/9"), false);
  EXPECT_EQ(FindMainPage(launcher()), now);
  EXPECT_EQ(launcher().mcType, 0);
}

// With no exit URL a question is shown: Yes allows the exit and sets quitState 1, while No refuses
// it. With an exit URL nothing is asked, the exit is allowed, and the launcher switches to that
// URL with restart 0.
TEST_F(NavigationTest, ExitQuestion) {
  struct Case {
    const char16_t* exitUrl;
    Ui::MessageAnswer answer;
    bool allowed;
    int quitState;
    bool asked;
  };
  const Case cases[] = {
      {u"", Ui::MessageAnswer::Yes, true, 1, true},
      {u"", Ui::MessageAnswer::No, false, 0, true},
      {u"http://127.0.0.1:18080/exit", Ui::MessageAnswer::No, true, 0, false},
  };
  MainPage(shell->mainWindow.window);
  for (const Case& c : cases) {
    state().quitState = 0;
    ui.messageBoxAnswer = c.answer;
    const size_t before = ui.events.size();
    EXPECT_EQ(RequestExit(*shell, shell->mainWindow.window, WString(c.exitUrl)), c.allowed);
    EXPECT_EQ(state().quitState, c.quitState);
    bool asked = false;
    // Only events logged during this case are scanned; rfind at position 0 tests that an event
    // starts with "messagebox ".
    for (size_t i = before; i < ui.events.size(); i++) asked = asked || ui.events[i].rfind(u"messagebox ", 0) == 0;
    EXPECT_EQ(asked, c.asked);
  }
  EXPECT_TRUE(LogHas(u"[MC] Switch location to: http://127.0.0.1:18080/exit, restart 0"));
}

// Closing the main window when an exit URL is set navigates the main page to it and leaves
// quitState at 0.
TEST_F(NavigationTest, ClosingTheMainWindowWithAnExitUrlGoesThere) {
  WebWindow& page = MainPage(shell->mainWindow.window);
  launcher().exitUrl = u"http://127.0.0.1:18080/exit";
  ui.RequestClose(shell->mainWindow.window);
  Pump();
  EXPECT_EQ(std::u16string(page.CurrentUrl().CStr()), u"http://127.0.0.1:18080/exit");
  EXPECT_EQ(state().quitState, 0);
}

// Closing the launcher frame asks the exit question. Answering No leaves the frame existing and
// quitState 0.
TEST_F(NavigationTest, LauncherFrameCloseAsksTheExitQuestion) {
  ui.messageBoxAnswer = Ui::MessageAnswer::No;
  ui.RequestClose(launcher().Frame(kLauncherFrame)->window);
  EXPECT_EQ(state().quitState, 0);
  EXPECT_TRUE(ui.WindowExists(launcher().Frame(kLauncherFrame)->window));
  bool asked = false;
  for (const auto& event : ui.events) asked = asked || event.rfind(u"messagebox ", 0) == 0;
  EXPECT_TRUE(asked);
}

// Choosing the current server (index 0, "S1") asks first, so No keeps it and Yes switches.
// Choosing the other server switches even though the answer is No. The last case leaves the
// current name as "S2".
TEST_F(NavigationTest, ServerChangeAsksOnlyForTheCurrentServer) {
  struct Case {
    int selection;
    Ui::MessageAnswer answer;
    bool switched;
  };
  const Case cases[] = {
      {0, Ui::MessageAnswer::No, false}, {0, Ui::MessageAnswer::Yes, true}, {1, Ui::MessageAnswer::No, true}};
  WString current = u"S1";
  // Only indexes 0 and 1 exist; any higher index returns false and leaves name and url unchanged.
  shell->services.serverAt = [](int index, WString& name, WString& url) {
    if (index > 1) return false;
    name = index == 0 ? u"S1" : u"S2";
    url = index == 0 ? u"http://127.0.0.1:18080/game/s1" : u"http://127.0.0.1:18080/game/s2";
    return true;
  };
  shell->services.currentServerName = [&current] { return current; };
  shell->services.setCurrentServerName = [&current](const WString& name) { current = name; };
  FrameWindow& list = *launcher().Frame(kServerListFrame);
  const Ui::WindowId combo = list.comboBoxes[0].control;
  ui.ComboAdd(combo, u"S1");
  ui.ComboAdd(combo, u"S2");
  for (const Case& c : cases) {
    current = u"S1";
    MainPage(shell->mainWindow.window);
    ui.Find(combo)->control->selection = c.selection;
    ui.messageBoxAnswer = c.answer;
    // The change of count between prefix and suffix shows whether this case switched, with restart
    // 1.
    const int before = LogCountFramed(u"[MC] Switch location to: ", u", restart 1");
    ui.Send(shell->mainWindow.window, kMsgChangeServer, kServerListFrame, 5);
    EXPECT_EQ(LogCountFramed(u"[MC] Switch location to: ", u", restart 1") - before, c.switched ? 1 : 0);
  }
  EXPECT_EQ(std::u16string(current.CStr()), u"S2");
}

// With the check box ticked, plain F5 is refused: no key is stored, the boss key is not enabled
// and no hotkey is registered. Unticked, F5 is accepted but still stores 0 and registers nothing.
// Ctrl+F5 ticked is stored and registered as hotkey 0.
TEST_F(NavigationTest, BossKeySettingRefusesAKeyWithoutModifierOnlyWhenEnabled) {
  struct Case {
    _dword code;
    bool checked, refused;
    _dword storedKey;
    bool registered;
  };
  const _dword f5 = 0x74, ctrlF5 = 0x274;
  const Case cases[] = {
      {f5, true, true, 0, false},
      {f5, false, false, 0, false},
      {ctrlF5, true, false, ctrlF5, true},
  };
  FrameWindow& boss = *launcher().Frame(kBossKeyFrame);
  for (const Case& c : cases) {
    launcher().bossKey = 0;
    ui.hotKeys.clear();
    boss.SetHotkeyOf(boss.hotkeyBoxes[0], c.code);
    ui.SetCheck(boss.checkBoxes[0].control, c.checked);
    ui.Send(shell->mainWindow.window, kMsgSetBoss, kBossKeyFrame, 0);
    EXPECT_EQ(launcher().bossKey, c.storedKey);
    EXPECT_EQ(launcher().bossKeyEnabled, c.checked && !c.refused);
    EXPECT_EQ(ui.hotKeys.count(0) == 1, c.registered);
  }
}

// The config file is removed first, so finding it afterwards shows the message saved the boss key
// to it.
TEST_F(NavigationTest, ScriptMessagesReachTheLauncherFrameAndSaveTheBossKey) {
  FrameWindow& boss = *launcher().Frame(kBossKeyFrame);
  boss.SetHotkeyOf(boss.hotkeyBoxes[0], 0x274);
  ui.SetCheck(boss.checkBoxes[0].control, true);
  state().launcherFrame = launcher().Frame(kLauncherFrame);
  std::filesystem::remove("mcconfig.ini");
  Run("_launcher:sendMsg(1126, 2, 0)"); // the main window is hidden: the frame gets it
  EXPECT_EQ(launcher().bossKey, 0x274u);
  EXPECT_TRUE(std::filesystem::exists("mcconfig.ini"));
}

// The first IM command creates the window hidden, with closeHides set, and the second shows it. A
// click just inside closeRect then hides it and logs that the blur state was cleared.
TEST_F(NavigationTest, IMMenuOpensTheIMWindowHiddenAndItsCloseButtonHidesIt) {
  launcher().im.w = 300;
  launcher().im.h = 400;
  ui.Show(shell->mainWindow.window, Ui::ShowMode::Show);
  MainWindowCommand(*shell, kCmdIM, WString(u"http://127.0.0.1:18080/im"));
  WebWindow* im = state().imWindow;
  ASSERT_NE(im, nullptr);
  EXPECT_FALSE(ui.IsVisible(im->Window()));
  EXPECT_TRUE(im->closeHides);
  MainWindowCommand(*shell, kCmdIM, WString(u"http://127.0.0.1:18080/im")); // shows it
  ASSERT_TRUE(ui.IsVisible(im->Window()));
  im->closeRect = {260, 5, 290, 25}; // where a close picture would have been drawn
  ui.Click(im->Window(), im->closeRect.left + 1, im->closeRect.top + 1);
  EXPECT_FALSE(ui.IsVisible(im->Window()));
  EXPECT_TRUE(LogHas(u"[MC] Clear blur state"));
}

TEST_F(NavigationTest, OpenVideoNeedsSixArguments) {
  MainPage(shell->mainWindow.window);
  // Builds a list of count children: index 5 is a title string, index 6 a URL, and every other
  // index the integer 100 + i.
  auto arguments = [](int count) {
    Variable list;
    for (int i = 0; i < count; i++) {
      Variable* child = list.AddChild(WString(u""));
      if (i == 6)
        child->AssignString(u"http://127.0.0.1:18080/video");
      else if (i == 5)
        child->AssignString(u"Video");
      else
        child->SetInt(100 + i);
    }
    return list;
  };
  std::intptr_t result = 0;
  // Five arguments log a count error and make no video window. Seven set result to 1 and show the
  // video window.
  const Variable five = arguments(5);
  InvokeCommand(*shell, WString(u"openvideo"), &five, result);
  EXPECT_TRUE(LogHas(u"[MC] Open video param count error 5"));
  EXPECT_EQ(state().videoWindow, nullptr);
  const Variable seven = arguments(7);
  InvokeCommand(*shell, WString(u"openvideo"), &seven, result);
  EXPECT_EQ(result, 1);
  ASSERT_NE(state().videoWindow, nullptr);
  EXPECT_TRUE(ui.IsVisible(state().videoWindow->Window()));
}

// A pointer in a message is trusted only when our own thread sent it: a posted one (anyone on
// the desktop can post) and one sent from another thread are dropped, whichever window gets it.
TEST_F(NavigationTest, PointerMessagesOnlyFromOwnThreadSends) {
  // The test uses the main window EnsureMainWindow provides and reads its id only after that call.
  ASSERT_TRUE(EnsureMainWindow(*shell));
  const Ui::WindowId main = shell->mainWindow.window;
  // Static storage keeps the string alive while another thread sends its address as wparam.
  static const char16_t* const kName = u"Lin";
  // Unlike Pump, this loop dispatches quit messages too and counts nothing.
  const auto pump = [this] {
    Ui::Message m;
    while (ui.TakeMessage(m)) ui.Dispatch(m);
  };
  struct Case {
    const char* how;
    std::function<void()> deliver;
    bool handled;
  } cases[] = {
      {"posted",
       [&] {
         ui.Post(main, kMsgGsName, std::uintptr_t(kName), 1);
         pump();
       },
       false},
      {"sent from another thread",
       [&] { std::thread([&] { ui.Send(main, kMsgGsName, std::uintptr_t(kName), 1); }).join(); }, false},
      {"sent on this thread", [&] { ui.Send(main, kMsgGsName, std::uintptr_t(kName), 1); }, true},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty log, so LogHas only sees this delivery.
    log.clear();
    c.deliver();
    EXPECT_EQ(LogHas(u"[MC] Got gs name: Lin"), c.handled) << c.how;
    EXPECT_EQ(LogHas(u"[MC] Drop message 1225: not sent from this thread"), !c.handled) << c.how;
  }
  // The same rule for _WM_INVOKE, whose first parameter names a command.
  log.clear();
  // A posted _WM_INVOKE is dropped before any command runs, so "pluginok" never reaches the invoke
  // handler.
  ui.Post(main, kWmInvoke, std::uintptr_t(u"pluginok"), 0);
  pump();
  EXPECT_TRUE(LogHas(u"[MC] Drop message 1086: not sent from this thread"));
  EXPECT_FALSE(LogHas(u"[MC] _WM_INVOKE called, pluginok"));
}

// Confirming a pending exit prompt sets quitState 1, clears the pending prompt and posts exactly
// one quit.
TEST_F(NavigationTest, ConfirmedPromptsActByKind) {
  launcher().pendingPrompt = kPromptExit;
  quits = 0;
  ConfirmPrompt(*shell, kBossKeyFrame);
  Pump();
  EXPECT_EQ(state().quitState, 1);
  EXPECT_EQ(launcher().pendingPrompt, 0);
  EXPECT_EQ(quits, 1);
}

} // namespace
} // namespace ZolvaTest

namespace ZolvaTest {
namespace {

class MainWindowCreationTest : public ShellTest {};

// The window id is reset to kNoWindow so each EnsureMainWindow creates a new window, which is
// destroyed afterwards. With the boss key enabled, code 0 registers no hotkey, while 0x274
// registers hotkey 0.
TEST_F(MainWindowCreationTest, EnabledBossKeyOfCodeZeroIsNotRegistered) {
  struct Case {
    _dword code;
    bool registered;
  };
  const Case cases[] = {{0, false}, {0x274, true}};
  ASSERT_TRUE(RunScripts(""));
  for (const Case& c : cases) {
    shell->launcher.bossKeyEnabled = true;
    shell->launcher.bossKey = c.code;
    ui.hotKeys.clear();
    shell->mainWindow.window = Ui::kNoWindow;
    ASSERT_TRUE(EnsureMainWindow(*shell));
    EXPECT_EQ(ui.hotKeys.count(0) == 1, c.registered);
    ui.DestroyWindow(shell->mainWindow.window);
  }
}

} // namespace
} // namespace ZolvaTest
