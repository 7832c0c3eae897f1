// The main window's model through the fake window system: the insets of the custom title bar,
// item hover and click, what drags and what sizes the window, the title-strip double click, the
// maximised placement, the minimum size, menu commands, the hooks, and the close.
#include "launcher/LauncherState.h"
#include "launcher/ui/fake/FakeUi.h"
#include "launcher/ui/recording/RecordingCanvas.h"
#include "launcher/window/MainWindowProc.h"

#include "Common/MemoryBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

using namespace Zolva;

// A 1000 x 700 window at (100, 50) with a 40-pixel title bar, border 2, a close title button
// (24 x 20) and two left menus; a desktop that puts 8 pixels of a maximised window off screen.
class MainWindowProcTest : public ::testing::Test {
protected:
  // The images and record are filled before the window exists, so the procedure never sees a
  // half-built skin. The Update after Show gives the items their rectangles, which the tests read.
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
    record.titleButtons.push_back(Item(kCmdClose, u"close.png", u""));
    record.leftMenus.push_back(Item(kCmdGame, u"menu.png", u"http://127.0.0.1/game"));
    record.leftMenus.push_back(Item(kCmdRefresh, u"menu.png", u""));
    record.commandHandler = [this](int id, const WString& text, const WString& url) {
      commands.push_back(std::to_string(id) + "|" + text.ToUtf8() + "|" + url.ToUtf8());
    };
    // Looks up skin images by UTF-8 name; a missing name returns false.
    procedure.skinSource = [this](const WString& name, MemoryBlock& bytes) {
      auto found = images.find(name.ToUtf8());
      if (found == images.end()) return false;
      bytes.Assign(found->second.data(), _dword(found->second.size()), true);
      return true;
    };
    procedure.onClose = [this] { closes++; };
    // Each side is 8 pixels, which gives the -8 and +8 offsets the maximise test expects.
    ui.overhang = {8, 8, 8, 8};
    Ui::WindowSpec spec;
    spec.windowClass = Ui::WindowClass::Main;
    spec.kind = Ui::WindowKind::Overlapped;
    spec.rect = {100, 50, 1100, 750};
    spec.handler = &procedure;
    record.window = ui.CreateWindow(spec);
    ui.Show(record.window, Ui::ShowMode::Show);
    ui.Update(record.window); // the first paint lays the items out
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
  // Dereferences the lookup without a check, so it must only be called while the window exists.
  Ui::FakeWindow& Window() { return *ui.Find(record.window); }
  // A drag shows up as the event "drag <window id>" in the fake system's log; Dragged scans the
  // whole log for it.
  bool Dragged() const { return std::find(ui.events.begin(), ui.events.end(), u"drag " + Id()) != ui.events.end(); }
  // The window id is written in decimal. Each digit is ASCII, so widening char by char to UTF-16
  // keeps the text.
  std::u16string Id() const {
    const std::string text = std::to_string(record.window);
    return std::u16string(text.begin(), text.end());
  }

  Ui::FakeUi ui;
  MainWindow record;
  WString title = u"Demo";
  MainWindowProcedure procedure{ui, record, title};
  std::map<std::string, std::string> images;
  std::vector<std::string> commands;
  int closes = 0;
};

// Insets are 2 on the left, right and bottom and 42 on top (border 2 plus title 40), so the 1000 x
// 700 window has a 996 x 656 client. The resizable flag changes neither.
TEST_F(MainWindowProcTest, InsetsLeaveTheBorderAndTitleBarAroundTheClientArea) {
  for (bool resizable : {true, false}) {
    record.resizable = resizable;
    EXPECT_EQ(procedure.FrameInsets(), (Ui::Insets{2, 42, 2, 2})) << resizable;
    EXPECT_EQ(ui.GetClientRect(record.window), (Ui::Rect{0, 0, 996, 656})) << resizable;
  }
  record.titleLeft = SkinImage(); // no custom title bar: the window is all client
  // Without a left title image the insets are all zero and the client is the full 1000 x 700.
  EXPECT_TRUE(procedure.FrameInsets().IsZero());
  EXPECT_EQ(ui.GetClientRect(record.window), (Ui::Rect{0, 0, 1000, 700}));
}

TEST_F(MainWindowProcTest, PressOnAnItemIsACommandAndNotACaptionDrag) {
  const CustomItem& game = record.leftMenus[0];
  ASSERT_GT(game.right, game.left) << "laid out by the paint";
  const int x = (game.left + game.right) / 2, y = (game.top + game.bottom) / 2;
  // lastHit records what the procedure's hit test answered for this press; here it must be the
  // game item, not the caption.
  ui.MouseDown(record.window, x, y);
  EXPECT_EQ(ui.lastHit, Ui::HitResult::AtItem(kCmdGame));
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], "1000||http://127.0.0.1/game");
  EXPECT_FALSE(Dragged());
  ui.MouseUp(record.window, x, y);
  // Elsewhere on the title bar the press is the window system's: the caption drag.
  ui.MouseDown(record.window, 500, 10);
  EXPECT_TRUE(Dragged());
  EXPECT_EQ(commands.size(), 1u);
  // Release and leave only clear hovers.
  ui.MouseUp(record.window, x, y);
  ui.MouseLeave(record.window);
  EXPECT_EQ(commands.size(), 1u);
}

// A hover only marks the close button's rectangle dirty. The paint count rises only when Update
// runs a paint pass.
TEST_F(MainWindowProcTest, HoverFollowsThePointerAndIsPaintedInThePaintPass) {
  const CustomItem& close = record.titleButtons[0];
  const int paintsBefore = Window().paints;
  ui.MouseMove(record.window, close.left + 3, close.top + 3);
  EXPECT_EQ(record.titleButtons[0].state, 1);
  EXPECT_EQ(Window().dirty, (Ui::Rect{close.left, close.top, close.right, close.bottom}));
  EXPECT_EQ(Window().paints, paintsBefore) << "nothing is drawn outside a paint pass";
  ui.Update(record.window);
  EXPECT_EQ(Window().paints, paintsBefore + 1);
  ui.MouseLeave(record.window);
  EXPECT_EQ(record.titleButtons[0].state, 0);
}

// The border is 2 pixels and the top inset 42. So (500, 0) is the top edge, the corners (0, 0) and
// (999, 699) are diagonal edges, and (1, 300) is the left edge. Row 41 is still title bar
// (caption), while row 42 is the first client row.
TEST_F(MainWindowProcTest, HitTestTellsItemsCaptionEdgesAndClient) {
  const CustomItem& close = record.titleButtons[0];
  struct Case {
    int x, y;
    Ui::HitResult answer;
  } cases[] = {
      {close.left + 3, close.top + 3, Ui::HitResult::AtItem(kCmdClose)},
      {500, 10, Ui::HitResult::Caption()},
      {500, 0, Ui::HitResult::AtEdge(Ui::Edge::Top)},
      {0, 0, Ui::HitResult::AtEdge(Ui::Edge::TopLeft)},
      {999, 699, Ui::HitResult::AtEdge(Ui::Edge::BottomRight)},
      {1, 300, Ui::HitResult::AtEdge(Ui::Edge::Left)},
      {500, 42, Ui::HitResult::Client()},
      {500, 41, Ui::HitResult::Caption()},
  };
  for (const Case& c : cases) EXPECT_EQ(procedure.HitTest({c.x, c.y}), c.answer) << c.x << "," << c.y;
  // With resizable off, the row that was the top edge answers caption instead.
  record.resizable = false; // a fixed window's border drags like the title bar
  EXPECT_EQ(procedure.HitTest({500, 0}), Ui::HitResult::Caption());
}

// Row 29 (2 + 22 + 5) is in the menu row and row 10 in the title strip, as in the message-level
// test. A third double click on the maximised window logs no event.
TEST_F(MainWindowProcTest, DoubleClickMaximisesOnlyFromTheTitleStripOfANormalWindow) {
  ui.DoubleClick(record.window, 500, 2 + 22 + 5); // the menu row
  EXPECT_FALSE(ui.IsMaximized(record.window));
  ui.DoubleClick(record.window, 500, 10);
  EXPECT_TRUE(ui.IsMaximized(record.window));
  const size_t events = ui.events.size();
  ui.DoubleClick(record.window, 500, 10);
  EXPECT_EQ(ui.events.size(), events) << "a maximised window stays as it is";
}

// Showing maximised places the window 8 pixels past each side of the 1920 x 1040 work area.
TEST_F(MainWindowProcTest, MaximisedWindowCoversTheWorkAreaWithItsFrameOffScreen) {
  ui.workArea = {0, 0, 1920, 1040};
  ui.Show(record.window, Ui::ShowMode::ShowMaximized);
  const Ui::Rect rect = ui.GetWindowRect(record.window);
  EXPECT_EQ(rect.left, -8);
  EXPECT_EQ(rect.top, -8);
  EXPECT_EQ(rect.right, 1928);
  EXPECT_EQ(rect.bottom, 1048);
  // The title bar starts where the screen does; the client area below it.
  EXPECT_EQ(ui.GetClientRect(record.window), (Ui::Rect{0, 0, 1920, 1056 - 8 - 40 - 8}));
  // Row 13 is 5 rows below the hidden 8, inside the visible title bar. Row 2 lies in the hidden
  // strip and still answers caption, since a maximised window offers no sizing edges.
  EXPECT_EQ(procedure.HitTest({500, 8 + 5}), Ui::HitResult::Caption());
  EXPECT_EQ(procedure.HitTest({500, 2}), Ui::HitResult::Caption()) << "no sizing edges when maximised";
}

// MinimumSize stays 0 x 0 while only the width is set, and becomes 800 x 600 once the height is
// set too.
TEST_F(MainWindowProcTest, MinimumTrackingSizeNeedsBothValues) {
  record.minWidth = 800;
  EXPECT_EQ(procedure.MinimumSize(), (Ui::Size{0, 0}));
  record.minHeight = 600;
  EXPECT_EQ(procedure.MinimumSize(), (Ui::Size{800, 600}));
}

// Same rule as the message-level test: the first entry with id 5 wins, and an unknown id sends no
// command.
TEST_F(MainWindowProcTest, MenuCommandsCarryTheEntrysTextAndAddress) {
  record.standardMenu = {{1001, u"刷新", u""}, {5, u"论坛", u"http://127.0.0.1/forum"}, {5, u"dup", u""}};
  ui.Command(record.window, 5);
  ui.Command(record.window, 77);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], "5|论坛|http://127.0.0.1/forum");
}

// A press and release on a menu item is handled by the title bar and never reaches the event hook.
// A move and release in the client give two Pointer events, and the key press gives two Key
// events.
TEST_F(MainWindowProcTest, HooksSeeWhatTheTitleBarLeavesAndTheBusMessages) {
  std::vector<Ui::EventKind> seen;
  record.eventHook = [&seen](const Ui::Event& event) {
    seen.push_back(event.kind);
    return false;
  };
  const CustomItem& game = record.leftMenus[0];
  ui.MouseDown(record.window, (game.left + game.right) / 2, (game.top + game.bottom) / 2); // a command
  ui.MouseUp(record.window, (game.left + game.right) / 2, (game.top + game.bottom) / 2);
  EXPECT_TRUE(seen.empty()) << "the title bar's press and release are not the client's";
  ui.MouseMove(record.window, 500, 300);
  ui.MouseUp(record.window, 500, 300);
  ui.KeyPress(record.window, Ui::Key::A);
  EXPECT_EQ(seen, (std::vector<Ui::EventKind>{Ui::EventKind::Pointer, Ui::EventKind::Pointer, Ui::EventKind::Key,
                                              Ui::EventKind::Key}));
  std::vector<_dword> messages;
  // The message hook sees both custom messages. It returns true only for kMsgLogOff, and Send
  // still returns 0 for the change-server message.
  record.messageHook = [&messages](const Ui::Message& m) {
    const _dword message = m.message;
    messages.push_back(message);
    return message == kMsgLogOff;
  };
  EXPECT_EQ(ui.Send(record.window, kMsgChangeServer, 0, 0), 0);
  ui.Send(record.window, kMsgLogOff, 0, 0);
  EXPECT_EQ(messages, (std::vector<_dword>{kMsgChangeServer, kMsgLogOff}));
}

// The close request calls onClose once, and the window still exists afterwards. An event hook that
// returns true for Close stops the second request before onClose.
TEST_F(MainWindowProcTest, CloseGoesToTheShellUnlessTheHookTakesIt) {
  ui.RequestClose(record.window);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(ui.WindowExists(record.window)) << "the shell decides what a close does";
  record.eventHook = [](const Ui::Event& event) { return event.kind == Ui::EventKind::Close; };
  ui.RequestClose(record.window);
  EXPECT_EQ(closes, 1);
}

// Focus first, then Update, so the paint count starts from a settled window. Losing focus then
// adds no paint, and regaining it adds exactly one.
TEST_F(MainWindowProcTest, DeactivationKeepsTheCustomTitleBarUnpainted) {
  ui.Focus(record.window);
  ui.Update(record.window);
  const int before = Window().paints;
  ui.Focus(Ui::kNoWindow); // deactivates
  ui.Update(record.window);
  EXPECT_EQ(Window().paints, before);
  ui.Focus(record.window); // activates
  ui.Update(record.window);
  EXPECT_EQ(Window().paints, before + 1);
}

} // namespace
