// The decisions of the embedded default script: switches, file-name rules, screen sizes.
#include "ShellTestSupport.h"

#include "Common/StringEncoding.h"
#include "Platform/SystemInfo.h"

namespace ZolvaTest {
namespace {

// The demo deployment's addresses at the top of the default script.
const std::u16string kSite = u"http://127.0.0.1:18080";
const std::u16string kEntry = kSite + u"/login";
const std::u16string kServers = kSite + u"/servers";
const std::u16string kDownloadList = kSite + u"/download/list?from=client&s=";

class DefaultScriptTest : public ShellTest {
protected:
  // Start switches to the embedded scripts and sets the command line. It writes a file under
  // exeName in the start folder and makes it the module path, so the script's file-name rules see
  // that name. It returns whether the start-up scripts ran.
  bool Start(const char* commandLine, const char* exeName) {
    shell->options.useEmbeddedScripts = true;
    shell->options.commandLine = Utf8ToWideString(commandLine);
    WriteStartFile(exeName, "program");
    shell->options.modulePath = PathText(start / exeName);
    return RunStartupScripts(*shell);
  }
  // The decimal digits of ui.clock, widened one byte per character, which works because digits are
  // ASCII. The default script appends this value after "?_t=".
  std::u16string TickText() {
    const std::string digits = std::to_string(ui.clock);
    return std::u16string(digits.begin(), digits.end());
  }
  std::u16string First() { return shell->launcher.firstPageUrl.CStr(); }
};

// Each row gives a command line and what the script must make of it: abort, the shortcut switch,
// the arguments passed on, the hand-over mode and path, and which page opens.
TEST_F(DefaultScriptTest, Switches) {
  struct Case {
    const char* cmd;
    bool aborted;
    bool shortcut;
    const char16_t* passArgs;
    int handOver;
    const char16_t* handOverPath;
    const char16_t* word; // the page a remaining word opens; null: the file-name rule
  } cases[] = {
      {"", false, true, u"", 0, u"", nullptr},
      {"/noshortcut", false, false, u"/noshortcut", 0, u"", nullptr},
      // Only the lower-case form is removed: the rest stays as a word and is opened.
      {"/NoShortcut", false, false, u"/noshortcut", 0, u"", u"/NoShortcut"},
      {"/regserver", true, true, u"", 0, u"", nullptr},
      {"/copy C:\\game\\client.exe", false, true, u"", 1, u"C:\\game\\client.exe", nullptr},
      {"/noshortcut /delete C:\\old.exe ", false, false, u"/noshortcut", 2, u"C:\\old.exe", nullptr},
  };
  // TearDown then SetUp gives each case a fresh shell, so no switch carries over to the next.
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    EXPECT_EQ(Start(c.cmd, "game.exe"), !c.aborted) << c.cmd;
    if (c.aborted) continue;
    EXPECT_EQ(shell->launcher.shortcutEnabled, c.shortcut) << c.cmd;
    EXPECT_EQ(shell->launcher.passArgs, c.passArgs) << c.cmd;
    EXPECT_EQ(shell->launcher.handOverMode, c.handOver) << c.cmd;
    EXPECT_EQ(shell->launcher.handOverPath, c.handOverPath) << c.cmd;
    // With no word left the first page comes from the file name.
    EXPECT_EQ(First(), c.word != nullptr ? std::u16string(c.word) : kEntry + u"?_t=" + TickText()) << c.cmd;
  }
}

// Bracketed parts are dropped before matching. "-digits" selects the download list with those
// digits: ga[7]me-12[3]45 becomes game-1245 and gives s=1245. "_digits" selects the entry page
// with eno and the MAC address, with any other characters after the digits cut off. In my-game_5,
// everything after the first '-' is used.
TEST_F(DefaultScriptTest, FileNameRules) {
  const std::u16string mac = GetMacAddress().CStr();
  struct Case {
    const char* exe;
    std::u16string first;
  } cases[] = {
      {"game.exe", kEntry + u"?_t="},
      {"game[1].exe", kEntry + u"?_t="},
      {"game-12345.exe", kDownloadList + u"12345"},
      {"ga[7]me-12[3]45.exe", kDownloadList + u"1245"},
      {"game_0123456789xyz.exe", kEntry + u"?eno=0123456789&mac=" + mac + u"?_t="},
      {"game_77.EXE", kEntry + u"?eno=77&mac=" + mac + u"?_t="},
      {"my-game_5.exe", kDownloadList + u"game_5"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    ASSERT_TRUE(Start("/noshortcut", c.exe)) << c.exe;
    std::u16string expected = c.first;
    // Rows ending in "?_t=" get the tick appended here, since the tick is known only after
    // start-up.
    if (expected.size() >= 4 && expected.compare(expected.size() - 4, 4, u"?_t=") == 0) expected += TickText();
    EXPECT_EQ(First(), expected) << c.exe;
    EXPECT_EQ(shell->launcher.mcType, 1);
    EXPECT_EQ(shell->launcher.frameUrls.Number(), 4u) << "three pages and the download list";
    EXPECT_FALSE(shell->launcher.mcUrl.IsEmpty());
  }
}

TEST_F(DefaultScriptTest, AWordOnTheCommandLineOpensThatPage) {
  // Only the first word is opened; "more" does not change the first page.
  ASSERT_TRUE(Start("http://127.0.0.1:18080/servers?id=3 more", "game-1.exe"));
  EXPECT_EQ(First(), u"http://127.0.0.1:18080/servers?id=3");
  EXPECT_EQ(std::u16string(shell->launcher.exitUrl.CStr()), kServers + u"?_t=" + TickText());
  EXPECT_TRUE(shell->launcher.mcUrl.IsEmpty()) << "no update check for a page given by hand";
}

// Each row maps a screen size to the main window size the script picks. 2560x1440 falls back to
// 1000x700, and a 0x0 screen gives 700x550.
TEST_F(DefaultScriptTest, MainWindowSizeFollowsTheScreen) {
  struct Case {
    int sw, sh, w, h;
  } cases[] = {
      {800, 600, 800, 500},    {1024, 768, 1000, 700},  {1154, 864, 1000, 800},  {1280, 960, 1100, 900},
      {1280, 1024, 1100, 900}, {1280, 720, 1150, 650},  {1280, 768, 1150, 650},  {1280, 800, 1150, 650},
      {1360, 768, 1150, 650},  {1366, 768, 1350, 850},  {1440, 900, 1350, 850},  {1600, 900, 1350, 850},
      {1600, 1024, 1350, 850}, {1680, 1050, 1350, 850}, {1920, 1080, 1350, 850}, {2560, 1440, 1000, 700},
      {0, 0, 700, 550},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    ui.screen = {c.sw, c.sh};
    ASSERT_TRUE(Start("", "game.exe"));
    EXPECT_EQ(shell->launcher.width, c.w) << c.sw << "x" << c.sh;
    EXPECT_EQ(shell->launcher.height, c.h) << c.sw << "x" << c.sh;
  }
}

TEST_F(DefaultScriptTest, FramesAndWindowSettings) {
  ui.screen = {1920, 1080};
  ASSERT_TRUE(Start("", "game.exe"));
  const LauncherState& l = shell->launcher;
  // Frames 2, 4, 5 and 6 are built, and frames 1 and 3 are not.
  for (int id : {2, 4, 5, 6}) EXPECT_NE(l.Frame(_dword(id)), nullptr) << id;
  EXPECT_EQ(l.Frame(1), nullptr);
  EXPECT_EQ(l.Frame(3), nullptr);
  EXPECT_EQ(l.Frame(2)->windowType, 2);
  EXPECT_EQ(l.Frame(6)->windowType, 1);
  EXPECT_EQ(l.Frame(0)->buttons.size(), 7u);
  EXPECT_EQ(l.Frame(5)->buttons.size(), 2u);
  const Ui::Rect frame0 = ui.GetWindowRect(l.Frame(0)->window);
  // Frame 0 is centred as a 1200x780 window on the 1920x1080 screen.
  EXPECT_EQ(frame0.left, (1920 - 1200) / 2);
  EXPECT_EQ(frame0.top, (1080 - 780) / 2);
  // Bit 0x80 is clear (resizable) and 0x100 is set (maximised at start), using the same bits the
  // binding test checks.
  EXPECT_EQ(l.mainWindowFlags & 0x180, 0x100) << "resizable and maximised at start";
  EXPECT_EQ(shell->mainWindow.borderColour, 0x806142u);
  EXPECT_EQ(shell->mainWindow.minWidth, 970);
  EXPECT_EQ(shell->mainWindow.menuBarLeft, 150);
  EXPECT_EQ(l.quietUrls.Number(), 2u);
  EXPECT_FALSE(l.pluginSetupUrl.IsEmpty());
  ASSERT_EQ(shell->mainWindow.rightMenus.size(), 5u);
  EXPECT_EQ(shell->mainWindow.rightMenus[0].text, u"老板键");
  EXPECT_EQ(shell->mainWindow.leftMenus.size(), 3u);
  EXPECT_EQ(shell->mainWindow.leftMenus[0].text, u"欢迎登录!");
  // The boss-key frame's confirm button sends the boss-key message for frame 2.
  std::vector<Ui::Message> sent;
  shell->state.frameMessageHook = [&](FrameWindow&, const Ui::Message& message) {
    // Only messages from kWmUser up are recorded and claimed; lower ones go on to default
    // handling.
    if (message.message >= kWmUser) sent.push_back(message);
    return message.message >= kWmUser;
  };
  // (250, 60) falls on frame 2's confirm button. It sends message 1126 with the frame id, 2, as
  // wparam.
  ui.Click(l.Frame(2)->window, 250, 60);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, 1126u);
  EXPECT_EQ(sent[0].wparam, 2u);
}

} // namespace
} // namespace ZolvaTest
