// Frame buttons under the mouse, through the fake window system: strict hit testing, every
// button under the cursor reacting, clicks fired on release wherever the press was, and the
// repaint of buttons whose state changed (in the next paint pass).
#include "ShellTestSupport.h"

namespace ZolvaTest {
namespace {

// The launcher frame moved away from the screen's corner, with two overlapping buttons A and B that log their clicks into `clicks`.
class FrameMouseTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(
        RunScripts("clicks = ''\n"
                   "_launcher:resize(200, 100, 800, 600, 0)\n"
                   "a = _launcher:addUserButton(100, 100, 50, 40, '', '', '', 1)\n"
                   "a.onClick = function() clicks = clicks .. 'A' end\n"
                   "b = _launcher:addUserButton(130, 120, 60, 40, '', '', '', 0)\n"
                   "b.onClick = function() clicks = clicks .. 'B' end\n"));
    frame = shell->state.launcherFrame;
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->buttons.size(), 2u);
  }
  std::u16string Clicks() { return Eval("return clicks"); }
  void ResetClicks() { Run("clicks = ''"); }

  FrameWindow* frame = nullptr;
};

TEST_F(FrameMouseTest, OverlappingButtonsBothFireInListOrder) {
  ui.Click(frame->window, 140, 130);
  EXPECT_EQ(Clicks(), u"AB");
  ResetClicks();
  ui.Click(frame->window, 110, 110);
  EXPECT_EQ(Clicks(), u"A");
  ResetClicks();
  ui.Click(frame->window, 170, 150);
  EXPECT_EQ(Clicks(), u"B");
}

TEST_F(FrameMouseTest, AHandlerAddingButtonsDoesNotStopTheNextClick) {
  // A's handler grows the button list while the release is being handled.
  Run("a.onClick = function() clicks = clicks .. 'A'"
      " for i = 1, 40 do _launcher:addUserButton(600, 500, 5, 5, '', '', '', 0) end end");
  ui.Click(frame->window, 140, 130);
  EXPECT_EQ(Clicks(), u"AB");
  EXPECT_EQ(frame->buttons.size(), 42u);
}

TEST_F(FrameMouseTest, ReleaseFiresWhereverThePressWent) {
  ui.MouseDown(frame->window, 5, 5); // on the background: the frame is dragged from here
  EXPECT_EQ(ui.lastHit, Ui::HitResult::Caption());
  ui.MouseUp(frame->window, 110, 110);
  EXPECT_EQ(ui.lastHit, Ui::HitResult::Client());
  EXPECT_EQ(Clicks(), u"A");
  ResetClicks();
  ui.MouseDown(frame->window, 110, 110);
  ui.MouseUp(frame->window, 400, 400);
  EXPECT_EQ(Clicks(), u"");
  ResetClicks();
  ui.MouseDown(frame->window, 110, 110); // pressed on A, released on B alone
  ui.MouseUp(frame->window, 170, 150);
  EXPECT_EQ(Clicks(), u"B");
}

TEST_F(FrameMouseTest, HitTestingIsStrict) {
  struct Case {
    int x, y;
    const char16_t* fires;
    bool client; // else the caption: the frame is dragged from there
  } cases[] = {
      {100, 110, u"", false}, {101, 110, u"A", true},  {149, 110, u"A", true},  {150, 110, u"", false},
      {120, 100, u"", false}, {120, 101, u"A", true},  {120, 139, u"A", true},  {120, 140, u"", false},
      {130, 125, u"A", true}, {131, 125, u"AB", true}, {149, 121, u"AB", true}, {150, 121, u"B", true},
      {189, 159, u"B", true}, {190, 159, u"", false},
  };
  for (const Case& c : cases) {
    ResetClicks();
    ui.Click(frame->window, c.x, c.y);
    EXPECT_EQ(Clicks(), c.fires) << c.x << "," << c.y;
    EXPECT_EQ(ui.lastHit, c.client ? Ui::HitResult::Client() : Ui::HitResult::Caption()) << c.x << "," << c.y;
  }
}

TEST_F(FrameMouseTest, CursorFollowsTheButtonUnderIt) {
  ui.lastCursor = Ui::CursorKind::Arrow;
  ui.MouseMove(frame->window, 110, 110); // A asks for the hand
  EXPECT_EQ(ui.lastCursor, Ui::CursorKind::Hand);
  ui.MouseMove(frame->window, 170, 150); // B for the arrow
  EXPECT_EQ(ui.lastCursor, Ui::CursorKind::Arrow);
  ui.MouseMove(frame->window, 110, 110);
  ui.MouseMove(frame->window, 400, 400); // the background leaves the cursor to the system
  EXPECT_EQ(ui.lastCursor, Ui::CursorKind::Hand);
  Ui::CursorKind cursor = Ui::CursorKind::Hand;
  EXPECT_FALSE(frame->CursorAt({400, 400}, cursor));
}

TEST_F(FrameMouseTest, StatesFollowTheMouseAndChangedButtonsRepaint) {
  ASSERT_EQ(frame->windowType, 0); // the launcher frame is composed with per-pixel alpha
  ui.Show(frame->window, Ui::ShowMode::Show);
  ui.Update(frame->window);
  Ui::FakeWindow& window = *ui.Find(frame->window);
  const int paints = window.paints;

  ui.MouseMove(frame->window, 110, 110);
  EXPECT_EQ(frame->buttons[0].state, 1);
  EXPECT_EQ(frame->buttons[1].state, 0);
  // A change repaints the whole composition, in the next paint pass.
  EXPECT_EQ(window.dirty, (Ui::Rect{0, 0, 800, 600}));
  ui.Update(frame->window);
  EXPECT_EQ(window.paints, paints + 1);
  ui.MouseMove(frame->window, 112, 112); // still over A: nothing changed, nothing drawn
  EXPECT_TRUE(window.dirty.IsEmpty());

  ui.MouseDown(frame->window, 140, 130);
  EXPECT_EQ(frame->buttons[0].state, 2);
  EXPECT_EQ(frame->buttons[1].state, 2);
  ui.MouseUp(frame->window, 140, 130);
  EXPECT_EQ(frame->buttons[0].state, 1);
  EXPECT_EQ(frame->buttons[1].state, 1);
  ui.MouseMove(frame->window, 400, 400);
  EXPECT_EQ(frame->buttons[0].state, 0);
  EXPECT_EQ(frame->buttons[1].state, 0);

  // An opaque frame repaints only the changed button's place.
  window.layered = false;
  ui.Update(frame->window);
  ui.MouseMove(frame->window, 110, 110);
  EXPECT_EQ(window.dirty, frame->buttons[0].rect);
}

TEST_F(FrameMouseTest, TheFrameHookSeesTheMouseFirst) {
  shell->state.frameEventHook = [](FrameWindow&, const Ui::Event& event) {
    return event.kind == Ui::EventKind::Pointer && event.pointer.action == Ui::PointerAction::Release;
  };
  ui.Click(frame->window, 110, 110);
  EXPECT_EQ(Clicks(), u"");
  shell->state.frameEventHook = nullptr;
}

} // namespace
} // namespace ZolvaTest
