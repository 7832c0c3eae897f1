// The non-client protocol on real windows: a main window whose model draws a 40-pixel title
// bar and a 2-pixel border inside the system's captioned, resizable frame.
#include "launcher/ui/win32/NonClient.h"
#include "tests/unit/Ui/win32/Win32Driver.h"
#include "tests/unit/Ui/win32/Win32Model.h"

#include <gtest/gtest.h>

namespace ZolvaTest {
namespace {

using namespace Zolva;
using namespace Zolva::Ui;

// With these the model's insets are 2 on the left, right and bottom and 42 on top.
constexpr int kBorder = 2, kTitle = 40;
constexpr _dword kDefaultMainFlags = 113; // caption, system menu, maximise and minimise boxes, resizable

// Fixture for a captioned, resizable 1000 by 700 main window at (100,100) whose hit test, cursor,
// insets and minimum size all come from the model.
class Win32NonClientWindow : public ::testing::Test {
protected:
  void SetUp() override {
    model.insets = {kBorder, kBorder + kTitle, kBorder, kBorder};
    model.minimum = {400, 300};
    // Items at the title bar's right, the border sizes, the rest of the title bar drags.
    model.hit = [](Point p) {
      // The item is tested first so it wins over the caption: x 900..949 and y 10..41 lie inside
      // the title strip.
      if (p.y < kBorder + kTitle && p.x >= 900 && p.x < 950 && p.y >= 10) return HitResult::AtItem(1007);
      if (p.x < kBorder) return HitResult::AtEdge(Edge::Left);
      // Only the bottom-right corner sizes here (x from 998, y from 698); other edges and corners
      // fall through to the caption or the client.
      if (p.x >= 1000 - kBorder && p.y >= 700 - kBorder) return HitResult::AtEdge(Edge::BottomRight);
      // Whatever else lies in the top 42 rows drags the window.
      if (p.y < kBorder + kTitle) return HitResult::Caption();
      return HitResult::Client();
    };
    model.cursor = [](Point p, CursorKind& kind) {
      kind = CursorKind::Hand;
      // The hand is reported for x 900..949 over the whole title strip, including rows 0..9 above
      // the item's hit area.
      return p.y < kBorder + kTitle && p.x >= 900 && p.x < 950;
    };
    WindowSpec spec;
    spec.windowClass = WindowClass::Main;
    spec.kind = WindowKind::Overlapped;
    spec.rect = {100, 100, 1100, 800};
    spec.flags = kDefaultMainFlags;
    spec.handler = &model;
    window = driver.ui.CreateWindow(spec);
    ASSERT_NE(window, kNoWindow);
    hwnd = reinterpret_cast<HWND>(window);
  }
  void TearDown() override { driver.ui.DestroyWindow(window); }

  // Where the system put the client area, in window coordinates, and its size.
  RECT SystemClient() {
    RECT client{};
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    RECT outer{};
    GetWindowRect(hwnd, &outer);
    OffsetRect(&client, origin.x - outer.left, origin.y - outer.top);
    return client;
  }

  Win32Driver driver;
  Win32Model model;
  WindowId window = kNoWindow;
  HWND hwnd = nullptr;
};

TEST_F(Win32NonClientWindow, TheSystemsClientAreaLeavesTheBorderAndTheTitleBar) {
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CAPTION, LONG_PTR(WS_CAPTION)) << "the system frame stays";
  const RECT client = SystemClient();
  EXPECT_EQ(client.left, kBorder);
  EXPECT_EQ(client.top, kBorder + kTitle) << "42 pixels below the window's top";
  EXPECT_EQ(client.right, 1000 - kBorder);
  EXPECT_EQ(client.bottom, 700 - kBorder);
  // 1000 minus 2 and 2 gives 996; 700 minus 42 and 2 gives 656.
  EXPECT_EQ(driver.ui.GetClientRect(window), (Rect{0, 0, 996, 656}));
}

TEST_F(Win32NonClientWindow, ATitleBarSetLaterMovesTheClientArea) {
  // The top inset becomes 62, so the client area is expected to move down by 20 pixels.
  model.insets = {kBorder, kBorder + 60, kBorder, kBorder};
  driver.ui.Invalidate(window, {}); // what a model does when its frame changed
  EXPECT_EQ(SystemClient().top, kBorder + 60);
  // 700 minus 62 and 2 leaves a height of 636.
  EXPECT_EQ(driver.ui.GetClientRect(window), (Rect{0, 0, 996, 636}));
}

TEST_F(Win32NonClientWindow, HitCodesComeFromTheModel) {
  using namespace Zolva::Ui::Win32;
  struct Row {
    Point at;
    LRESULT code;
  } rows[] = {
      {{500, 20}, kHtCaption},      {{1, 300}, kHtLeft},
      {{999, 699}, kHtBottomRight}, {{920, 20}, kHtClient}, // an item: the model takes the press
      {{500, 400}, kHtClient},
  };
  // HitCode sends WM_NCHITTEST with the screen point; the item at (920,20) answers client so that
  // a press there goes to the model and not to the system.
  for (const Row& row : rows) EXPECT_EQ(Win32Driver::HitCode(hwnd, row.at), row.code) << row.at.x << "," << row.at.y;
}

TEST_F(Win32NonClientWindow, ThePressOnAnItemReachesTheModelInWindowCoordinates) {
  driver.ui.Show(window, ShowMode::Show);
  model.events.clear();
  // The item answers HTCLIENT, so the driver posts client button messages, and the model is
  // expected to see them in window coordinates.
  driver.PointerPress(window, {920, 20});
  driver.PointerRelease(window, {920, 20});
  std::vector<std::pair<PointerAction, Point>> seen;
  // Only presses and releases are collected; moves and leaves are left out of the count.
  for (const Event& e : model.events)
    if (e.kind == EventKind::Pointer && e.pointer.action != PointerAction::Move &&
        e.pointer.action != PointerAction::Leave)
      seen.push_back({e.pointer.action, e.pointer.position});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, PointerAction::Press);
  EXPECT_EQ(seen[0].second.x, 920);
  EXPECT_EQ(seen[0].second.y, 20);
  EXPECT_EQ(seen[1].first, PointerAction::Release);
  // TakeMoveDrag erases the recorded (window, -1) pair, so a drag is reported once at most.
  EXPECT_FALSE(driver.TakeMoveDrag(window)) << "a press the model takes drags nothing";
  // (500,20) is caption, so the driver posts a non-client press, which the backend reports through
  // onDragBegun as a move drag.
  driver.PointerPress(window, {500, 20});
  EXPECT_TRUE(driver.TakeMoveDrag(window)) << "the title strip drags";
}

TEST_F(Win32NonClientWindow, CursorAndMinimumSizeAreTheModels) {
  driver.ui.Show(window, ShowMode::Show);
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  // The pointer goes over the item and the cursor is set to the arrow first, so a change to the
  // hand shows that the model's answer was applied.
  SetCursorPos(outer.left + 920, outer.top + 20);
  ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  // TRUE tells the system the cursor has been set.
  EXPECT_EQ(SendMessageW(hwnd, WM_SETCURSOR, WPARAM(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  MINMAXINFO info{};
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // The minimum tracking size is the model's 400 by 300.
  EXPECT_EQ(info.ptMinTrackSize.x, 400);
  EXPECT_EQ(info.ptMinTrackSize.y, 300);
}

TEST_F(Win32NonClientWindow, MaximisedTheFrameLiesOffScreenAndTheTitleBarStartsTheWorkArea) {
  driver.ui.Show(window, ShowMode::ShowMaximized);
  ASSERT_TRUE(driver.ui.IsMaximized(window));
  const Rect work = driver.ui.WorkArea();
  // The overhang is the part of the frame that lies beyond the work area once the window is
  // maximised.
  const Insets overhang = driver.ui.MaximizedOverhang(window);
  EXPECT_GT(overhang.left, 0) << "a resizable captioned window has a sizing frame";
  EXPECT_EQ(driver.ui.GetWindowRect(window), (Rect{work.left - overhang.left, work.top - overhang.top,
                                                   work.right + overhang.right, work.bottom + overhang.bottom}));
  // The model's title bar is exactly its height below the visible top.
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  EXPECT_EQ(origin.x, work.left);
  // The client area starts kTitle below the work area's top and at its left edge, so the model's
  // 2-pixel border is not kept while maximised.
  EXPECT_EQ(origin.y, work.top + kTitle);
  RECT client{};
  GetClientRect(hwnd, &client);
  EXPECT_EQ(client.right, work.Width());
  EXPECT_EQ(client.bottom, work.Height() - kTitle);
  EXPECT_EQ(driver.ui.GetClientRect(window), (Rect{0, 0, work.Width(), work.Height() - kTitle}));
  driver.ui.Show(window, ShowMode::Restore);
  // Restoring brings back the rectangle the window was created with.
  EXPECT_EQ(driver.ui.GetWindowRect(window), (Rect{100, 100, 1100, 800}));
}

TEST_F(Win32NonClientWindow, TheModelsTitleBarHasNoSystemMenu) {
  driver.ui.Show(window, ShowMode::Show);
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  // Answered without the system's menu (which would wait in its own loop for a choice).
  EXPECT_EQ(SendMessageW(hwnd, WM_CONTEXTMENU, WPARAM(hwnd), MAKELPARAM(outer.left + 500, outer.top + 20)), 0);
}

TEST_F(Win32NonClientWindow, AltF4AsksTheWindowToCloseEvenWhenTheFocusedModelUsesTheKey) {
  // The game's surface has the focus and uses every key (it passes them to the plug-in).
  Win32Model game;
  // The game's surface claims every key and the main model claims only the close event, so the
  // main window is never destroyed by a close.
  game.uses = [](const Event& event) { return event.kind == EventKind::Key; };
  model.uses = [](const Event& event) { return event.kind == EventKind::Close; };
  driver.ui.Show(window, ShowMode::Show);
  const WindowId surface = driver.ui.CreateGameSurface(window, driver.ui.GetClientRect(window), &game);
  ASSERT_NE(surface, kNoWindow);
  driver.ui.Show(surface, ShowMode::Show);
  // Bit 29 of lParam is the context code, set when Alt is held with the key.
  const LPARAM altHeld = LPARAM(1) << 29;
  const struct {
    UINT message;
    WPARAM key;
    bool closes;
  } cases[] = {{WM_SYSKEYDOWN, VK_F4, true}, {WM_SYSKEYDOWN, VK_F5, false}, {WM_KEYDOWN, VK_F4, false}};
  for (const auto& c : cases) {
    model.events.clear();
    game.events.clear();
    PostMessageW(reinterpret_cast<HWND>(surface), c.message, c.key, c.message == WM_SYSKEYDOWN ? altHeld : 0);
    PumpIdle(driver.ui); // the key, then the close command it may bring
    PumpIdle(driver.ui);
    int closes = 0;
    for (const Event& event : model.events) closes += event.kind == EventKind::Close ? 1 : 0;
    EXPECT_EQ(closes, c.closes ? 1 : 0) << c.message << " " << c.key;
    ASSERT_FALSE(game.events.empty()) << "the game still gets the key";
    EXPECT_EQ(game.events.front().kind, EventKind::Key);
    // The model's uses returns true for Close, so the close is taken as handled and the window
    // stays.
    EXPECT_TRUE(driver.ui.WindowExists(window)) << "the model decides what closing means";
  }
}

} // namespace
} // namespace ZolvaTest
