// The main window's procedure through the fake window system: the non-client size for the
// custom title bar, item hover and click, the system buttons' areas dragging, the title-strip
// double click, the maximised placement, the minimum size, menu commands, the message hook's
// view of cursor queries, and the close.
#include "launcher/LauncherState.h"
#include "launcher/ui/fake/FakeUi.h"
#include "launcher/ui/recording/RecordingCanvas.h"
#include "tests/unit/Skin/LoggingSurfaces.h"
#include "launcher/window/MainWindowProc.h"

#include "Common/MemoryBlock.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace Zolva;

// Packs x into the low 16 bits and y into the next 16, the way the system packs a pointer position
// into a message parameter, so Point(600, 60) is (60 << 16) | 600.
std::intptr_t Point(int x, int y) { return std::intptr_t((y & 0xFFFF) << 16 | (x & 0xFFFF)); }

// A 1000 x 700 window at (100, 50) with a 40-pixel title bar, border 2, a close title button
// (24 x 20) and two left menus; the system frame of a common desktop.
class MainWindowProcTest : public ::testing::Test {
protected:
  // Every image the skin names gets a PNG header of known size, and the title bar, border and
  // items are set on the record before the window is created. The procedure then sees a complete
  // record from its first message.
  void SetUp() override {
    images["title_l.png"] = Ui::RecordingCanvas::MakePngHeader(200, 40, "title_l.png");
    images["title_m.png"] = Ui::RecordingCanvas::MakePngHeader(10, 40, "title_m.png");
    images["title_r.png"] = Ui::RecordingCanvas::MakePngHeader(200, 40, "title_r.png");
    images["close.png"] = Ui::RecordingCanvas::MakePngHeader(24, 20, "close.png");
    images["menu.png"] = Ui::RecordingCanvas::MakePngHeader(60, 18, "menu.png");
    record.titleLeft = Image(u"title_l.png");
    record.titleMiddle = Image(u"title_m.png");
    record.titleRight = Image(u"title_r.png");
    record.borderWidth = 2;
    record.menuBarTop = 22;
    record.menuBarLeft = 10;
    record.titleButtons.push_back(Item(cCmdClose, u"close.png", u""));
    record.leftMenus.push_back(Item(cCmdGame, u"menu.png", u"http://127.0.0.1/game"));
    record.leftMenus.push_back(Item(cCmdRefresh, u"menu.png", u""));
    record.commandHandler = [this](int id, const WString& text, const WString& url) {
      commands.push_back(std::to_string(id) + "|" + text.ToUtf8() + "|" + url.ToUtf8());
    };
    // Serves skin images from the images map by UTF-8 name; a name the map lacks returns false,
    // leaving bytes untouched.
    procedure.skinSource = [this](const WString& name, MemoryBlock& bytes) {
      auto found = images.find(name.ToUtf8());
      if (found == images.end())
        return false;
      bytes.Assign(found->second.data(), _dword(found->second.size()), true);
      return true;
    };
    procedure.surfaces = &surfaces;
    procedure.onClose = [this] { closes++; };
    ui.systemFrame = {8, 8, 3, 3, 23, false};
    Ui::WindowSpec spec;
    spec.windowClass = Ui::WindowClass::Main;
    spec.kind = Ui::WindowKind::Overlapped;
    spec.rect = {100, 50, 1100, 750};
    spec.handler = &procedure;
    record.window = ui.CreateWindow(spec);
    ui.Show(record.window, Ui::ShowMode::Show);
    // The tests read item rectangles (left, top, right, bottom), and those are only set once this
    // paint has run.
    Send(cWmNcPaint);   // lays the items out
  }
  static SkinImage Image(const char16_t* name) {
    SkinImage image;
    image.name = name;
    image.present = true;
    return image;
  }
  CustomItem Item(int id, const char16_t* image, const char16_t* url) {
    CustomItem item;
    item.id = id;
    item.normal = item.hover = Image(image);
    item.url = url;
    return item;
  }
  // Delivers a message to the test's window through the fake system and returns whatever the
  // procedure answers.
  std::intptr_t Send(_dword message, std::uintptr_t wparam = 0, std::intptr_t lparam = 0) {
    return ui.Send(record.window, message, wparam, lparam);
  }
  // A point given in window coordinates, as the system reports it (screen coordinates).
  std::intptr_t Screen(int x, int y) { return Point(100 + x, 50 + y); }

  Ui::FakeUi ui;
  MainWindow record;
  WString title = u"Demo";
  // Members are built in declaration order, so ui, record and title already exist when the
  // procedure takes them by reference.
  MainWindowProcedure procedure{ui, record, title};
  // Counts window paints, which the hover and activation tests compare before and after a message.
  ZolvaTest::LoggingSurfaces surfaces;
  std::map<std::string, std::string> images;
  std::vector<std::string> commands;
  // Counts calls to onClose, so the close test can tell whether a close reached the shell.
  int closes = 0;
};

// For both resizable settings the procedure trims the proposed rectangle so the client area keeps
// 2 pixels of border on three sides and 42 on top (border 2 plus the 40-pixel title images). With
// the window at top 50, that puts the client top at 92.
TEST_F(MainWindowProcTest, NonClientSizeLeavesTheBorderAndTitleBarAroundTheClientArea) {
  for (bool resizable : {true, false}) {
    record.resizable = resizable;
    // The proposed rectangle is the window rectangle in screen coordinates; wparam 1 and a pointer
    // to it in lparam are how the message carries it.
    Ui::NcCalcSize params{{100, 50, 1100, 750}};
    Send(cWmNcCalcSize, 1, reinterpret_cast<std::intptr_t>(&params));
    NonClientInput input;
    input.resizable = resizable;
    input.frame = ui.systemFrame;
    // What the system then makes of the adjusted rectangle is the client area.
    const Ui::Rect client = SystemClientRect(params.proposed, input);
    EXPECT_EQ(client.top - 50, 42) << resizable;
    EXPECT_EQ(client.left - 100, 2) << resizable;
    EXPECT_EQ(1100 - client.right, 2) << resizable;
    EXPECT_EQ(750 - client.bottom, 2) << resizable;
  }
  record.titleLeft = SkinImage();   // no custom title bar: the system's own size
  Ui::NcCalcSize params{{100, 50, 1100, 750}};
  Send(cWmNcCalcSize, 1, reinterpret_cast<std::intptr_t>(&params));
  // Without a left title image the procedure leaves the proposed top at 50, so the system's own
  // caption sizing applies.
  EXPECT_EQ(params.proposed.top, 50);
}

// The press is aimed at the middle of the game menu's laid-out rectangle, so it lands inside the
// item whatever its exact position.
TEST_F(MainWindowProcTest, PressOnAnItemIsACommandAndNotACaptionDrag) {
  const CustomItem& game = record.leftMenus[0];
  ASSERT_GT(game.right, game.left) << "laid out by the paint";
  const int x = (game.left + game.right) / 2, y = (game.top + game.bottom) / 2;
  // Anything passed on to the system returns 99 here, so a result of 0 proves the procedure
  // handled the press itself.
  ui.defaultProcedure = [](const Ui::Message&) { return std::intptr_t(99); };
  EXPECT_EQ(Send(cWmNcLButtonDown, cHtCaption, Screen(x, y)), 0);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], "1000||http://127.0.0.1/game");
  // Elsewhere on the title bar the press goes to the system (the caption drag).
  EXPECT_EQ(Send(cWmNcLButtonDown, cHtCaption, Screen(500, 10)), 99);
  // The caption press produced no command, so the list still holds only the game item's.
  EXPECT_EQ(commands.size(), 1u);
  // Release and leave only clear hovers.
  Send(cWmNcLButtonUp, cHtCaption, Screen(x, y));
  EXPECT_EQ(commands.size(), 1u);
}

// Moving over the close button sets its state to 1 and raises the paint count at once; leaving
// sets the state back to 0.
TEST_F(MainWindowProcTest, HoverFollowsTheCursorAndIsDrawnAtOnce) {
  const CustomItem& close = record.titleButtons[0];
  const long paintsBefore = surfaces.WindowPaints();
  Send(cWmNcMouseMove, cHtCaption, Screen(close.left + 3, close.top + 3));
  EXPECT_EQ(record.titleButtons[0].state, 1);
  EXPECT_GT(surfaces.WindowPaints(), paintsBefore);
  Send(cWmNcMouseLeave);
  EXPECT_EQ(record.titleButtons[0].state, 0);
}

// Whatever the default procedure answers, the close, maximise and minimise areas come back as
// caption, so those areas drag the window. Client, caption and the top edge (12) come back
// unchanged.
TEST_F(MainWindowProcTest, SystemButtonAreasDragTheWindow) {
  struct Case {
    std::intptr_t system, answer;
  } cases[] = {{cHtClose, cHtCaption}, {cHtMaxButton, cHtCaption}, {cHtMinButton, cHtCaption},
               {cHtClient, cHtClient}, {cHtCaption, cHtCaption}, {12 /* top edge */, 12}};
  for (const Case& c : cases) {
    // The lambda holds c by reference, so each pass through the loop makes the system answer that
    // case's value.
    ui.defaultProcedure = [&c](const Ui::Message&) { return c.system; };
    EXPECT_EQ(Send(cWmNcHitTest, 0, Screen(5, 5)), c.answer) << c.system;
  }
}

// y = 2 + 22 + 5 = 29 is 5 pixels into the menu row (border 2, menu bar top 22), so that double
// click is ignored. y = 10 lies in the title strip above it and maximises.
TEST_F(MainWindowProcTest, DoubleClickMaximisesOnlyFromTheTitleStripOfANormalWindow) {
  Send(cWmNcLButtonDoubleClick, cHtCaption, Screen(500, 2 + 22 + 5));   // the menu row
  EXPECT_FALSE(ui.IsMaximized(record.window));
  Send(cWmNcLButtonDoubleClick, cHtCaption, Screen(500, 10));
  EXPECT_TRUE(ui.IsMaximized(record.window));
  // Taking the event count now lets the last step show that a second double click on the maximised
  // window adds no events.
  const size_t events = ui.events.size();
  Send(cWmNcLButtonDoubleClick, cHtCaption, Screen(500, 10));
  EXPECT_EQ(ui.events.size(), events) << "a maximised window stays as it is";
}

// With a 1920 x 1040 work area, the maximised rectangle reaches 8 pixels past every side: -8, -8,
// 1920 + 8 and 1040 + 8.
TEST_F(MainWindowProcTest, MaximisedWindowCoversTheWorkAreaWithItsFrameOffScreen) {
  ui.workArea = {0, 0, 1920, 1040};
  Send(cWmSize, cSizeMaximized, 0);
  const Ui::Rect rect = ui.GetWindowRect(record.window);
  EXPECT_EQ(rect.left, -8);
  EXPECT_EQ(rect.top, -8);
  EXPECT_EQ(rect.right, 1928);
  EXPECT_EQ(rect.bottom, 1048);
}

// The structure starts at 111 x 222. With only the width set, the width stays 111; once both
// values are set, both are written as 800 x 600.
TEST_F(MainWindowProcTest, MinimumTrackingSizeNeedsBothValues) {
  Ui::MinMaxInfo info{{111, 222}};
  record.minWidth = 800;
  Send(cWmGetMinMaxInfo, 0, reinterpret_cast<std::intptr_t>(&info));
  EXPECT_EQ(info.minTrack.width, 111);
  record.minHeight = 600;
  Send(cWmGetMinMaxInfo, 0, reinterpret_cast<std::intptr_t>(&info));
  EXPECT_EQ(info.minTrack.width, 800);
  EXPECT_EQ(info.minTrack.height, 600);
}

// Id 5 appears twice in the menu, and the first entry's text and URL are used. Id 77 has no entry,
// so that command reaches the handler not at all.
TEST_F(MainWindowProcTest, MenuCommandsCarryTheEntrysTextAndAddress) {
  record.standardMenu = {{1001, u"刷新", u""}, {5, u"论坛", u"http://127.0.0.1/forum"}, {5, u"dup", u""}};
  Send(cWmCommand, 5, 0);
  Send(cWmCommand, 77, 0);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], "5|论坛|http://127.0.0.1/forum");
}

// A cursor query reaches the hook only when wparam is this window and the low word of lparam is
// the client hit. A caption hit or another window's id is filtered out, while an ordinary key
// message passes straight through.
TEST_F(MainWindowProcTest, HookSeesCursorQueriesOnlyOverThisClientArea) {
  std::vector<_dword> seen;
  record.messageHook = [&seen](_dword message, std::uintptr_t, std::intptr_t) {
    seen.push_back(message);
    return false;
  };
  Send(cWmSetCursor, record.window, cHtCaption);
  Send(cWmSetCursor, record.window + 1, cHtClient);
  EXPECT_TRUE(seen.empty());
  Send(cWmSetCursor, record.window, cHtClient | (cWmMouseMove << 16));
  Send(cWmKeyDown, 0x41, 0);
  EXPECT_EQ(seen, (std::vector<_dword>{cWmSetCursor, cWmKeyDown}));
}

// The first close reaches onClose. Once the hook returns true for the close message, onClose is
// not called again.
TEST_F(MainWindowProcTest, CloseGoesToTheShellUnlessTheHookTakesIt) {
  Send(cWmClose);
  EXPECT_EQ(closes, 1);
  record.messageHook = [](_dword message, std::uintptr_t, std::intptr_t) { return message == cWmClose; };
  Send(cWmClose);
  EXPECT_EQ(closes, 1);
}

// Both activation messages return 1. Deactivation (wparam 0) paints nothing, and activation
// (wparam 1) paints exactly once.
TEST_F(MainWindowProcTest, DeactivationKeepsTheCustomTitleBarUnpainted) {
  const long before = surfaces.WindowPaints();
  EXPECT_EQ(Send(cWmNcActivate, 0, 0), 1);
  EXPECT_EQ(surfaces.WindowPaints(), before);
  EXPECT_EQ(Send(cWmNcActivate, 1, 0), 1);
  EXPECT_EQ(surfaces.WindowPaints(), before + 1);
}

} // namespace
