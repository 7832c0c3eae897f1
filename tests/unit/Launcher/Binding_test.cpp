// The script binding: calls, arguments, results, properties and the frame members.
#include "ShellTestSupport.h"

#include <fstream>

namespace ZolvaTest {
namespace {

// SetUp runs the start-up scripts, so _launcher and the class tables exist before each test body.
class BindingTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(RunStartupScripts(*shell));
  }
};

// With the dot, 970 takes the place of self and only 700 remains as an argument. The call neither
// applies a size nor leaves an error.
TEST_F(BindingTest, DotCallChangesNothingAndRaisesNothing) {
  Run("_launcher.setMinSize(970, 700)");
  EXPECT_EQ(shell->mainWindow.minWidth, 0);
  EXPECT_EQ(LastError(), u"");
  Run("_launcher:setMinSize(970, 700)");
  EXPECT_EQ(shell->mainWindow.minWidth, 970);
  EXPECT_EQ(shell->mainWindow.minHeight, 700);
}

// A method with no result returns the launcher, so its result compares equal to _launcher and a
// second call can chain on it.
TEST_F(BindingTest, MethodsWithoutResultChain) {
  EXPECT_TRUE(Run("return _launcher:setMinSize(1, 2) == _launcher").AsBool());
  Run("_launcher:setMinSize(3, 4):setPrompts('bye')");
  EXPECT_EQ(shell->mainWindow.minWidth, 3);
  EXPECT_EQ(shell->launcher.exitText, u"bye");
}

// Width and height are left out and read as 0, so the frame moves to (10, 20) with a zero-sized
// rect.
TEST_F(BindingTest, MissingArgumentsReadAsZero) {
  Run("_launcher:resize(10, 20)");
  const Ui::Rect rect = ui.GetWindowRect(shell->state.launcherFrame->window);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.Width(), 0);
  EXPECT_EQ(rect.Height(), 0);
  Run("_launcher:setMinSize(5)"); // ignored unless both are non-zero
  EXPECT_EQ(shell->mainWindow.minWidth, 0);
}

// _launcher reports typeid 29 and _LauncherButton 30. _Launcher.new() gives another view of the
// one launcher state, so a write through either view is seen through the other and in
// shell->launcher.
TEST_F(BindingTest, ClassConstantsAndViewsOfOneLauncher) {
  EXPECT_EQ(Run("return _launcher.typeid").AsInt(), 29);
  EXPECT_EQ(Eval("return _launcher.typestr"), u"_Launcher");
  EXPECT_EQ(Run("return _LauncherButton.typeid").AsInt(), 30);
  Run("_launcher.title = 'One'");
  EXPECT_EQ(Eval("return _Launcher.new().title"), u"One");
  Run("_Launcher.new().appName = 'shared'");
  EXPECT_EQ(shell->launcher.appName, u"shared");
}

// Each onClick assignment replaces the earlier handler. Reading onClick back gives 0, not the
// function. The click at (110, 110) falls inside the button at (100, 100) sized 50x20, runs only
// the second handler and sets the hand cursor.
TEST_F(BindingTest, OnClickKeepsOnlyTheLastFunction) {
  Run("b = _launcher:addUserButton(100, 100, 50, 20, '', '', '', 1)"
      " b.onClick = function() first = true end"
      " b.onClick = function() second = (second or 0) + 1 end");
  EXPECT_EQ(Run("return b.onClick").AsInt(), 0);
  FrameWindow* frame = shell->state.launcherFrame;
  ASSERT_EQ(frame->buttons.size(), 1u);
  ui.Click(frame->window, 110, 110);
  EXPECT_FALSE(Run("return first").AsBool());
  EXPECT_EQ(Run("return second").AsInt(), 1);
  EXPECT_EQ(ui.lastCursor, Ui::CursorKind::Hand);
  Run("b.onClick = 'not a function'");
  ui.Click(frame->window, 110, 110);
  EXPECT_EQ(Run("return second").AsInt(), 1) << "a string removes the handler";
  // This click hits no button and must simply pass without running a handler.
  ui.Click(frame->window, 5, 5); // outside every button
}

// The script keeps no reference to the button. The frame still holds the button and its handler
// through forced collections, so both clicks count.
TEST_F(BindingTest, ButtonsTheScriptDroppedSurviveCollection) {
  Run("_launcher:addUserButton(0, 0, 10, 10, '', '', '', 0).onClick ="
      " function() clicks = (clicks or 0) + 1 end"
      " collectgarbage('collect') collectgarbage('collect')");
  ui.Click(shell->state.launcherFrame->window, 5, 5);
  Run("collectgarbage('collect')");
  ui.Click(shell->state.launcherFrame->window, 5, 5);
  EXPECT_EQ(Run("return clicks").AsInt(), 2) << "the frame's button and its handler stay";
}

// The handler's error is recorded as the script manager's last error. The script state stays
// usable, as the later property write shows.
TEST_F(BindingTest, HandlerErrorsStayInTheScriptManager) {
  Run("b = _launcher:addUserButton(0, 0, 10, 10, '', '', '', 0) b.onClick = function() error('boom') end");
  ui.Click(shell->state.launcherFrame->window, 5, 5);
  EXPECT_NE(LastError().find(u"boom"), std::u16string::npos);
  Run("_launcher.title = 'alive'");
  EXPECT_EQ(shell->launcher.title, u"alive");
}

// Writing a read-only property stores a script-side value that later reads return. The live field
// in shell->launcher keeps its own value.
TEST_F(BindingTest, ReadOnlyWritesShadowTheLiveValue) {
  shell->launcher.cmd = u"/live";
  EXPECT_EQ(Eval("return _launcher.cmd"), u"/live");
  Run("_launcher.cmd = 'mine'");
  EXPECT_EQ(Eval("return _launcher.cmd"), u"mine");
  EXPECT_EQ(shell->launcher.cmd, u"/live");
}

// Each case resets the flags to 113 (0x71: bits 0x40, 0x20, 0x10, 0x01) and runs one line.
// resizable=false sets 0x80, and true clears it. maximAtStart sets 0x100. Disabling the max, min
// and system buttons clears 0x20, 0x40 and 0x10. For example, 113 & ~0x20 = 81.
TEST_F(BindingTest, PropertiesReadBackAndFlagBits) {
  struct Case {
    const char* code;
    int flags;
  } cases[] = {
      {"_launcher.resizable = false", 113 | 0x80},       {"_launcher.resizable = true", 113},
      {"_launcher.maximAtStart = true", 113 | 0x100},    {"_launcher:enableMaxButton(false)", 113 & ~0x20},
      {"_launcher:enableMinButton(false)", 113 & ~0x40}, {"_launcher:enableSystemButton(false)", 113 & ~0x10},
      {"_launcher:enableSystemButton(true)", 113},
  };
  for (const Case& c : cases) {
    shell->launcher.mainWindowFlags = 113;
    Run(c.code);
    EXPECT_EQ(shell->launcher.mainWindowFlags, c.flags) << c.code;
  }
  shell->launcher.mainWindowFlags = 113;
  Run("_launcher.resizable = false");
  EXPECT_FALSE(Run("return _launcher.resizable").AsBool());
  // borderColor keeps only the low 24 bits, so 0x12ABCDEF reads back as 0xABCDEF. titleColor below
  // keeps all 32 bits.
  Run("_launcher.borderColor = 0x12ABCDEF");
  EXPECT_EQ(Run("return _launcher.borderColor").AsInt(), 0xABCDEF);
  Run("_launcher.titleColor = 0xFFFFFFFF");
  EXPECT_EQ(shell->mainWindow.titleColour, 0xFFFFFFFFu);
  Run("_launcher.width = 800 _launcher.height = 500 _launcher.appSize = 5 _launcher.appTimeout = 9");
  // 800 + 500 + 5 + 9 = 1314, so all four properties read back as written.
  EXPECT_EQ(Run("return _launcher.width + _launcher.height + _launcher.appSize + _launcher.appTimeout").AsInt(), 1314);
  EXPECT_EQ(Run("return _launcher.screenWidth").AsInt(), 1920);
  // tick reads the window system's clock at the moment of the call.
  EXPECT_EQ(Run("return _launcher.tick").AsInt(), int(ui.clock));
}

// An empty argument leaves that prompt as it was, and a given one replaces it. The boss-key text
// keeps its default.
TEST_F(BindingTest, PromptsKeepTextsForEmptyArguments) {
  const WString exitText = shell->launcher.exitText;
  Run("_launcher:setPrompts('', 'IM')");
  EXPECT_EQ(shell->launcher.exitText, exitText);
  EXPECT_EQ(shell->launcher.imMenuText, u"IM");
  EXPECT_EQ(shell->launcher.bossKeyText, u"设置的老板键太简单，请至少使用Ctrl，Alt或Shift中的一个键");
}

// Frame ids above 6 are ignored. Adding to a frame that does not exist yet records nothing. A
// button call on either returns no value (kVarAuto).
TEST_F(BindingTest, FramesAboveSixOrMissingAreIgnored) {
  Run("_launcher:addLabel(0, 1, 2, 3, 4, 'f', 'text', 0, 12, 0, 3)");
  EXPECT_EQ(shell->launcher.Frame(3), nullptr);
  EXPECT_EQ(Run("return _launcher:addUserButton(0, 0, 1, 1, '', '', '', 0, 7)").GetType(), kVarAuto);
  EXPECT_EQ(Run("return _launcher:addUserButton(0, 0, 1, 1, '', '', '', 0, 3)").GetType(), kVarAuto);
  Run("_launcher:newFrameWin(7, 'x', 0, 0, 10, 10, 0)");
  Run("_launcher:newFrameWin(3, 'prompt', 5, 6, 300, 200, 1)");
  ASSERT_NE(shell->launcher.Frame(3), nullptr);
  const Ui::WindowId window = shell->launcher.Frame(3)->window;
  // newFrameWin on an id already in use keeps the first window and its title.
  Run("_launcher:newFrameWin(3, 'again', 0, 0, 1, 1, 0)");
  EXPECT_EQ(shell->launcher.Frame(3)->window, window) << "an existing frame stays";
  EXPECT_EQ(ui.Find(window)->title, u"prompt");
  Run("_launcher:addLabel(1, 1, 2, 3, 4, 'f', 'line', 0xff, 12, 1, 3)");
  ASSERT_EQ(shell->launcher.Frame(3)->labels.size(), 1u);
  EXPECT_EQ(shell->launcher.Frame(3)->labels[0].text, u"line");
  EXPECT_EQ(shell->launcher.Frame(3)->labels[0].rect.right, 4);
}

TEST_F(BindingTest, FrameControlsAreRecorded) {
  // The boss-key settings are set before the frame is built, so the check box starts checked and
  // the hotkey box starts at 0x241.
  shell->launcher.bossKeyEnabled = true;
  shell->launcher.bossKey = 0x241;
  Run("_launcher:newFrameWin(2, 'boss', 0, 0, 349, 164, 2)"
      " _launcher:addCheckBox(0, 136, 102, 15, 15, 2)"
      " _launcher:addHotkeyBox(0, 134, 54, 100, 26, 'face', 0xfff064, 12, 0xffff00, 2)"
      " _launcher:addComboBox(0, 1, 2, 30, 40, 'face', 1, 14, 2, 2)"
      " _launcher:addProgressBar(0, 1, 2, 3, 4, 'f', 0xffffff, 14, 1, 'a.png', 'b.png', 2)");
  FrameWindow* frame = shell->launcher.Frame(2);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->windowType, 2);
  EXPECT_TRUE(frame->GetCheck(0));
  EXPECT_EQ(frame->GetHotkey(0), 0x241u);
  ASSERT_EQ(frame->comboBoxes.size(), 1u);
  EXPECT_EQ(ui.Find(frame->comboBoxes[0].control)->title, u"ZOLVACOMBOBOX");
  EXPECT_EQ(frame->comboBoxes[0].size, 14);
  EXPECT_TRUE(frame->SetProgress(0.5));
  EXPECT_DOUBLE_EQ(frame->progressBars[0].fraction, 0.5);
  EXPECT_EQ(frame->progressBars[0].fill.name, u"a.png");
  // The progress bar records its image name even when no resource of that name loads.
  EXPECT_FALSE(frame->progressBars[0].fill.IsSet()) << "no such resource";
}

// The URL menu with id 1001 is dropped because its id is above 1000. The close button whose fourth
// image is empty records nothing. The right-hand custom items end up sorted by their order
// argument: boss (1), web (3), then the IM item (7), which takes id 1012 and starts hidden.
TEST_F(BindingTest, MenusRecordCommands) {
  Run("_launcher:addURLMenu(1001, 'no', 'http://x', 0, false)"
      " _launcher:addURLMenu(7, 'page', 'http://p', 0, true)"
      " _launcher:addGameMenu('game', 0, false)"
      " _launcher:addCustomURLMenu(true, 3, 0, 'http://web', 'a', 'b', 'c', 'web', 2, 'blur.png')"
      " _launcher:addCustomURLMenu(true, 1, 0, 'http://boss', 'a', 'b', 'c', 'boss', 2, '')"
      " _launcher:addCustomIMMenu(true, 7, 'a', 'b', 'c', 'VIP', 'gsurl', '', 2, 'h', 'hh')"
      " _launcher:addCustomCloseButton(1, 'x.png', 'y.png', 'z.png', '')");
  const auto& menus = shell->launcher.menus;
  ASSERT_EQ(menus.size(), 5u) << "id above 1000 and the image-less close button record nothing";
  EXPECT_EQ(menus[0].id, 7);
  EXPECT_FALSE(menus[0].custom);
  EXPECT_EQ(menus[1].id, 1000);
  EXPECT_EQ(menus[2].bitmap, -1);
  EXPECT_TRUE(menus[2].custom);
  EXPECT_TRUE(menus[2].right);
  const auto& right = shell->mainWindow.rightMenus;
  ASSERT_EQ(right.size(), 3u);
  EXPECT_EQ(right[0].text, u"boss") << "sorted by order";
  EXPECT_EQ(right[2].id, 1012);
  EXPECT_EQ(right[2].mask, 0) << "the IM item starts hidden";
  EXPECT_EQ(shell->launcher.infoServer.imUrlKey, u"gsurl");
  EXPECT_TRUE(shell->mainWindow.titleButtons.empty());
}

// Empty arguments are skipped: the frame URLs become 'a' and 'c', and setExitURL('') leaves the
// exit URL for the next call to set. deleteFile sets hand-over mode 2 and trims the path ' d ' to
// 'd'.
TEST_F(BindingTest, UrlListsSkipEmptyArgumentsAndStoreSettings) {
  Run("_launcher:setFrameURLs('a', '', 'c') _launcher:setQuietURLs('', 'q')"
      " _launcher:setExitURL('') _launcher:setExitURL('http://exit') _launcher:setKickFunc('')"
      " _launcher:checkMC('http://mc', 'http://md5') _launcher:deleteFile(' d ')"
      " _launcher:download('http://hall', '-x', 'Software\\\\Nothing')");
  ASSERT_EQ(shell->launcher.frameUrls.Number(), 2u);
  EXPECT_EQ(shell->launcher.frameUrls[1], u"c");
  EXPECT_EQ(shell->launcher.quietUrls.Number(), 1u);
  EXPECT_EQ(shell->launcher.exitUrl, u"http://exit");
  EXPECT_EQ(shell->launcher.mcMd5Url, u"http://md5");
  EXPECT_EQ(shell->launcher.handOverMode, 2);
  EXPECT_EQ(shell->launcher.handOverPath, u"d");
  EXPECT_EQ(shell->launcher.hallUrl, u"http://hall");
}

TEST_F(BindingTest, ServicesAnswerWhatTheyDid) {
  // A client path in a folder without the platform library (a bare name would search the
  // program's own folder, where the Windows tests keep the stand-in library).
  EXPECT_FALSE(Run("return _launcher:createTencentClient('zolva-no-such-folder/client.exe')").AsBool())
      << "no platform library there";
  // A pack that does not exist still answers true, since there is nothing to copy.
  EXPECT_TRUE(Run("return _launcher:installPreloadPack('pack')").AsBool()) << "a missing pack has nothing to copy";
}

// Section and key names match regardless of case and surrounding spaces, and quotes around a value
// are removed. An empty value, a missing section and a missing file all give "".
TEST_F(BindingTest, IniValues) {
  {
    std::ofstream out(start / "test.ini", std::ios::binary);
    out << "; comment\r\n[Other]\r\nkey=no\r\n[ Main ]\r\n Key = \"quoted value\" \r\nempty=\r\n";
  }
  EXPECT_EQ(Eval("return _launcher:getIniValue('test.ini', 'main', 'KEY')"), u"quoted value");
  EXPECT_EQ(Eval("return _launcher:getIniValue('test.ini', 'Other', 'key')"), u"no");
  EXPECT_EQ(Eval("return _launcher:getIniValue('test.ini', 'Main', 'empty')"), u"");
  EXPECT_EQ(Eval("return _launcher:getIniValue('test.ini', 'None', 'key')"), u"");
  EXPECT_EQ(Eval("return _launcher:getIniValue('missing.ini', 'Main', 'key')"), u"");
}

// sendMsg goes through frameMessageHook for the launcher frame. Only the low 16 bits of wparam
// survive, so 0x12345 arrives as 0x2345; lparam passes unchanged.
TEST_F(BindingTest, SendMsgGoesToTheLauncherFrameWithSixteenBitWparam) {
  std::vector<Ui::Message> seen;
  shell->state.frameMessageHook = [&](FrameWindow&, const Ui::Message& message) {
    seen.push_back(message);
    return true;
  };
  Run("_launcher:sendMsg(1126, 0x12345, 7)");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, 1126u);
  EXPECT_EQ(seen[0].wparam, 0x2345u);
  EXPECT_EQ(seen[0].lparam, 7);
}

} // namespace
} // namespace ZolvaTest
