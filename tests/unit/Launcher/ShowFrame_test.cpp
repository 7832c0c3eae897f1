// The shell's frame operations through the fake window system: showFrame's toggle, placement
// and filling of the prompt and boss-key frames, the server list under its drop-down item,
// companions following their frame, painting by window type, and window regions.
#include "ShellTestSupport.h"

#include "launcher/ShellActions.h"
#include "launcher/window/RegionData.h"

#include <cstring>

namespace ZolvaTest {
namespace {

// Every window the tests create themselves is a pop-up; only the class and the rectangle vary.
Ui::WindowSpec Spec(Ui::WindowClass windowClass, const Ui::Rect& rect) {
  Ui::WindowSpec spec;
  spec.windowClass = windowClass;
  spec.kind = Ui::WindowKind::Popup;
  spec.rect = rect;
  return spec;
}

// Frames 1 to 3 as the default script builds them (sizes and controls), a main window at
// (100, 50) of 1000 x 700.
class ShowFrameTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    // A fatal failure here ends the test before its body runs. The list frame's 300 x 400 size is
    // what the placement test's centring numbers use.
    ASSERT_TRUE(
        RunScripts("_launcher:newFrameWin(1, 'list', 0, 0, 300, 400, 2)\n"
                   "_launcher:newFrameWin(2, 'boss', 0, 0, 349, 164, 2)\n"
                   "_launcher:addCheckBox(0, 136, 102, 15, 15, 2)\n"
                   "_launcher:addHotkeyBox(0, 134, 54, 100, 26, '', 0, 12, 0, 2)\n"
                   "_launcher:newFrameWin(3, 'prompt', 0, 0, 300, 150, 2)\n"
                   "_launcher:addLabel(0, 10, 10, 280, 20, '', 'old 0', 0, 12, 0, 3)\n"
                   "_launcher:addLabel(1, 10, 40, 280, 20, '', 'old 1', 0, 12, 0, 3)\n"));
    // The rectangle is left, top, right, bottom, so this window is 1000 x 700 at (100, 50); both
    // the centring and the drop-down numbers below are derived from it.
    shell->mainWindow.window = ui.CreateWindow(Spec(Ui::WindowClass::Main, {100, 50, 1100, 750}));
  }
  // No null check: only ids the SetUp script created may be passed.
  FrameWindow& Frame(int id) { return *shell->launcher.Frame(_dword(id)); }
  bool Visible(int id) { return ui.IsVisible(Frame(id).window); }
  Ui::Rect Where(int id) { return ui.GetWindowRect(Frame(id).window); }
  // The id indexes the prompt frame's labels; this always reads kPromptFrame, never frame id.
  std::u16string Label(int id) { return std::u16string(Frame(kPromptFrame).labels[size_t(id)].text.CStr()); }
};

TEST_F(ShowFrameTest, WithoutForceAVisibleFrameIsToggledOffAndWithForceRefilled) {
  // The last argument is the prompt kind that the shell records in pendingPrompt.
  ShowFrame(*shell, kPromptFrame, 0, 0, false, u"", u"first", 5);
  ASSERT_TRUE(Visible(kPromptFrame));
  EXPECT_EQ(ui.GetForeground(), Frame(kPromptFrame).window);
  ShowFrame(*shell, kPromptFrame, 0, 0, false, u"", u"second", 5);
  EXPECT_FALSE(Visible(kPromptFrame));
  EXPECT_EQ(Label(1), u"first"); // the toggle fills nothing
  ShowFrame(*shell, kPromptFrame, 0, 0, false, u"", u"third", 5);
  // The third call showed the hidden frame again; with force, the fourth refills the visible frame
  // instead of hiding it.
  ShowFrame(*shell, kPromptFrame, 0, 0, true, u"", u"fourth", 5);
  EXPECT_TRUE(Visible(kPromptFrame));
  EXPECT_EQ(Label(1), u"fourth");
}

TEST_F(ShowFrameTest, PlacementIsCentredOnTheMainWindowOrAtTheGivenPoint) {
  ShowFrame(*shell, kServerListFrame, 0, 0, false, u"", u"", 0);
  const Ui::Rect centred = Where(kServerListFrame);
  // Centred: 100 + (1000 - 300) / 2 = 450 across and 50 + (700 - 400) / 2 = 200 down.
  EXPECT_EQ(centred.left, 100 + (1000 - 300) / 2);
  EXPECT_EQ(centred.top, 50 + (700 - 400) / 2);
  EXPECT_EQ(centred.Width(), 300);
  ShowFrame(*shell, kServerListFrame, 0, 0, false, u"", u"", 0); // toggled off
  // A zero y alongside a non-zero x is still taken as a given point: the frame lands at (30, 0),
  // not centred.
  ShowFrame(*shell, kServerListFrame, 30, 0, false, u"", u"", 0);
  EXPECT_EQ(Where(kServerListFrame).left, 30);
  EXPECT_EQ(Where(kServerListFrame).top, 0);
}

TEST_F(ShowFrameTest, PromptOfAnotherKindHidesFirstAndRecordsTheKind) {
  ShowFrame(*shell, kPromptFrame, 0, 0, true, u"line one", u"line two", 3);
  EXPECT_EQ(shell->launcher.pendingPrompt, 3);
  EXPECT_EQ(Label(0), u"line one");
  EXPECT_EQ(Label(1), u"line two");
  const size_t before = ui.events.size();
  ShowFrame(*shell, kPromptFrame, 0, 0, true, u"", u"other", 4);
  EXPECT_EQ(shell->launcher.pendingPrompt, 4);
  // Only the events since the second call are searched, and rfind at 0 is a prefix test for any
  // event starting with "hide".
  std::vector<std::u16string> shows(ui.events.begin() + long(before), ui.events.end());
  const auto hidden =
      std::find_if(shows.begin(), shows.end(), [](const std::u16string& e) { return e.rfind(u"hide", 0) == 0; });
  EXPECT_NE(hidden, shows.end()) << "a prompt of another kind is hidden before it is refilled";
  EXPECT_TRUE(Visible(kPromptFrame));
  // The refill replaces both labels, so the empty first text clears the "line one" left by the
  // earlier prompt.
  EXPECT_EQ(Label(0), u"");
}

TEST_F(ShowFrameTest, BossKeyFrameShowsTheSettingsOrCtrlAloneWhenNoneWasSet) {
  struct Case {
    _dword bossKey;
    bool enabled;
    _dword shown;
  } cases[] = {{0, false, 512}, {0x0641, true, 0x0641}};
  for (const Case& c : cases) {
    shell->launcher.bossKey = c.bossKey;
    shell->launcher.bossKeyEnabled = c.enabled;
    ShowFrame(*shell, kBossKeyFrame, 0, 0, true, u"", u"", 0);
    EXPECT_EQ(Frame(kBossKeyFrame).GetHotkey(0), c.shown);
    EXPECT_EQ(Frame(kBossKeyFrame).GetCheck(0), c.enabled);
  }
}

TEST_F(ShowFrameTest, MissingFramesAreLeftAlone) {
  const size_t before = ui.events.size();
  // The SetupScript made no frames 5 or 9, so the event count must stay the same.
  ShowFrame(*shell, 5, 0, 0, true, u"", u"", 0);
  ShowFrame(*shell, 9, 0, 0, true, u"", u"", 0);
  EXPECT_EQ(ui.events.size(), before);
}

TEST_F(ShowFrameTest, ServerListTogglesUnderTheDropDownItem) {
  CustomItem dropDown;
  dropDown.id = kCmdDropDown;
  dropDown.left = 600, dropDown.top = 40, dropDown.right = 700, dropDown.bottom = 60;
  // Nothing in leftMenus has id kCmdDropDown yet, so this toggle has no anchor and the list stays
  // hidden.
  ToggleServerList(*shell);
  EXPECT_FALSE(Visible(kServerListFrame)) << "no drop-down item, nothing to place under";
  shell->mainWindow.leftMenus.push_back(dropDown);
  ToggleServerList(*shell);
  ASSERT_TRUE(Visible(kServerListFrame));
  const Ui::Rect list = Where(kServerListFrame);
  // The item's coordinates are offset by the main window's origin: right 100 + 700 = 800 and top
  // 50 + 60 = 110.
  EXPECT_EQ(list.right, 100 + 700); // right edges aligned (screen coordinates)
  EXPECT_EQ(list.top, 50 + 60); // top at the item's bottom
  ToggleServerList(*shell);
  EXPECT_FALSE(Visible(kServerListFrame));
}

TEST_F(ShowFrameTest, CompanionFollowsMovesAndActivationOnlyWhileFollowing) {
  FrameWindow& frame = Frame(kServerListFrame);
  frame.companion = ui.CreateWindow(Spec(Ui::WindowClass::Web, {0, 0, 10, 10}));
  // These are the companion's offset from its frame's origin and its own size.
  frame.companionX = 5, frame.companionY = 7, frame.companionW = 120, frame.companionH = 80;
  ui.Move(frame.window, {300, 200, 600, 600}); // the move notification places it
  // Moved frame at (300, 200) plus offset (5, 7) gives (305, 207).
  EXPECT_EQ(ui.GetWindowRect(frame.companion).left, 305);
  EXPECT_EQ(ui.GetWindowRect(frame.companion).top, 207);
  EXPECT_EQ(ui.GetWindowRect(frame.companion).Width(), 120);
  frame.followCompanion = false;
  // With following off, neither this move nor the focus below repositions the companion; it stays
  // at 305.
  ui.Move(frame.window, {0, 0, 300, 400});
  ui.Focus(frame.window);
  EXPECT_EQ(ui.GetWindowRect(frame.companion).left, 305);
  frame.followCompanion = true;
  ui.Focus(Ui::kNoWindow); // deactivation moves nothing
  EXPECT_EQ(ui.GetWindowRect(frame.companion).left, 305);
  ui.Focus(frame.window); // activation does
  // The frame now sits at (0, 0), so activation puts the companion at 0 + 5.
  EXPECT_EQ(ui.GetWindowRect(frame.companion).left, 5);
}

// Writes region data as little-endian 32-bit words: 32 (equal to the length of these eight header
// words), the type, the rectangle count, the rectangle byte size, four zeros, then left, top,
// right and bottom for each rectangle. A count other than -1 replaces the real count, so a case
// can claim more rectangles than it writes.
std::string RegionBytes(const std::vector<Ui::Rect>& rects, _dword type = 1, _dword count = _dword(-1)) {
  auto put = [](std::string& out, _dword value) {
    // Low byte first: 32 becomes 20 00 00 00 in hex.
    for (int i = 0; i < 4; i++) out.push_back(char((value >> (8 * i)) & 0xFF));
  };
  std::string out;
  put(out, 32);
  put(out, type);
  put(out, count == _dword(-1) ? _dword(rects.size()) : count);
  put(out, _dword(rects.size() * 16));
  for (int i = 0; i < 4; i++) put(out, 0);
  for (const Ui::Rect& r : rects) {
    put(out, _dword(r.left));
    put(out, _dword(r.top));
    put(out, _dword(r.right));
    put(out, _dword(r.bottom));
  }
  return out;
}

// The failing cases cover one byte missing, 20 bytes (short of the 32-byte header), a count of 3
// with two rectangles written, a count whose size 0x20000000 * 16 wraps to 0 in 32-bit arithmetic,
// type 2, and a rectangle whose left exceeds its right; a zero-width rectangle is dropped, and a
// list with nothing left is refused.
TEST(RegionData, AcceptsOnlyCompleteRectangleLists) {
  const std::vector<Ui::Rect> two{{0, 0, 100, 20}, {5, 20, 95, 200}};
  const std::string good = RegionBytes(two);
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    size_t rects;
  } cases[] = {
      {"two rectangles", good, true, 2},
      {"empty rectangles dropped", RegionBytes({{0, 0, 100, 20}, {3, 3, 3, 9}}), true, 1},
      {"only empty rectangles", RegionBytes({{3, 3, 3, 9}}), false, 0},
      {"no rectangles", RegionBytes({}), false, 0},
      {"truncated", good.substr(0, good.size() - 1), false, 0},
      {"header only", good.substr(0, 20), false, 0},
      {"count beyond the data", RegionBytes(two, 1, 3), false, 0},
      {"huge count", RegionBytes(two, 1, 0x20000000), false, 0},
      {"another type", RegionBytes(two, 2), false, 0},
      {"inverted rectangle", RegionBytes({{50, 0, 10, 20}}), false, 0},
  };
  for (const Case& c : cases) {
    // The sentinel rectangle makes the size check prove that the output is cleared on failure and
    // replaced on success.
    std::vector<Ui::Rect> rects{{1, 1, 2, 2}};
    EXPECT_EQ(ParseRegionData(c.bytes.data(), c.bytes.size(), rects), c.ok) << c.name;
    EXPECT_EQ(rects.size(), c.rects) << c.name;
  }
}

TEST_F(ShowFrameTest, RegionMakesALayeredFrameOpaqueAndBadDataChangesNothing) {
  FrameWindow& frame = *shell->state.launcherFrame;
  // The default launcher frame starts as type 0, the layered kind.
  ASSERT_EQ(frame.windowType, 0);
  // A layered frame is composed whole: any change repaints all of it.
  ui.Invalidate(frame.window, {0, 0, 10, 10});
  // A 10 x 10 invalidation marks the whole 800 x 600 frame dirty.
  EXPECT_EQ(ui.Find(frame.window)->dirty, (Ui::Rect{0, 0, 800, 600}));

  // A count of 4 with one rectangle written is refused, and neither the type nor the window's
  // region changes.
  const std::string bad = RegionBytes({{0, 0, 10, 10}}, 1, 4);
  EXPECT_FALSE(frame.SetupRegion(bad.data(), bad.size()));
  EXPECT_EQ(frame.windowType, 0);
  EXPECT_FALSE(ui.Find(frame.window)->hasRegion);

  const std::string good = RegionBytes({{0, 0, 800, 20}, {10, 20, 790, 600}});
  ASSERT_TRUE(frame.SetupRegion(good.data(), good.size()));
  EXPECT_EQ(frame.windowType, 1);
  ASSERT_TRUE(ui.Find(frame.window)->hasRegion);
  EXPECT_EQ(ui.Find(frame.window)->region.size(), 2u);
  EXPECT_FALSE(ui.Find(frame.window)->layered);
  // The dirty area is cleared so the next check sees only the following invalidation.
  ui.Find(frame.window)->dirty = {};
  ui.Invalidate(frame.window, {0, 0, 10, 10}); // opaque now: only what changed
  EXPECT_EQ(ui.Find(frame.window)->dirty, (Ui::Rect{0, 0, 10, 10}));
}

TEST_F(ShowFrameTest, SetupRegionFromAMissingResourceLeavesTheFrameLayered) {
  // No such file exists in the start folder, so the call fails and the frame stays type 0.
  Run("_launcher:setupRegion('no-such-region.rgn', 0)");
  EXPECT_EQ(shell->state.launcherFrame->windowType, 0);
}

} // namespace
} // namespace ZolvaTest
