// Frame buttons under the mouse, through the fake window system: strict hit testing, every
// button under the cursor reacting, clicks fired on release wherever the press was, and the
// immediate repaint of buttons whose state changed.
#include "ShellTestSupport.h"


namespace ZolvaTest {
namespace {

// The launcher frame moved away from the screen's corner (hit tests come in screen
// coordinates), with two overlapping buttons A and B that log their clicks into `clicks`.
class FrameMouseTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(RunScripts("clicks = ''\n"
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
  ui.MouseDown(frame->window, 5, 5);   // on the background: the frame is dragged from here
  EXPECT_EQ(ui.lastHitCode, 2);
  ui.MouseUp(frame->window, 110, 110);
  EXPECT_EQ(ui.lastHitCode, 1);
  EXPECT_EQ(Clicks(), u"A");
  ResetClicks();
  ui.MouseDown(frame->window, 110, 110);
  ui.MouseUp(frame->window, 400, 400);
  EXPECT_EQ(Clicks(), u"");
  ResetClicks();
  ui.MouseDown(frame->window, 110, 110);   // pressed on A, released on B alone
  ui.MouseUp(frame->window, 170, 150);
  EXPECT_EQ(Clicks(), u"B");
}

TEST_F(FrameMouseTest, HitTestingIsStrict) {
  struct Case {
    int x, y;
    const char16_t* fires;
    int hitCode;
  } cases[] = {
      {100, 110, u"", 2},  {101, 110, u"A", 1}, {149, 110, u"A", 1}, {150, 110, u"", 2},
      {120, 100, u"", 2},  {120, 101, u"A", 1}, {120, 139, u"A", 1}, {120, 140, u"", 2},
      {130, 125, u"A", 1}, {131, 125, u"AB", 1}, {149, 121, u"AB", 1}, {150, 121, u"B", 1},
      {189, 159, u"B", 1}, {190, 159, u"", 2},
  };
  for (const Case& c : cases) {
    ResetClicks();
    ui.Click(frame->window, c.x, c.y);
    EXPECT_EQ(Clicks(), c.fires) << c.x << "," << c.y;
    EXPECT_EQ(ui.lastHitCode, c.hitCode) << c.x << "," << c.y;
  }
}

TEST_F(FrameMouseTest, CursorFollowsTheButtonUnderIt) {
  ui.lastCursor = Ui::CursorKind::Arrow;
  ui.MouseMove(frame->window, 110, 110);   // A asks for the hand
  EXPECT_EQ(ui.lastCursor, Ui::CursorKind::Hand);
  ui.MouseMove(frame->window, 170, 150);   // B for the arrow
  EXPECT_EQ(ui.lastCursor, Ui::CursorKind::Arrow);
  ui.MouseMove(frame->window, 110, 110);
  ui.MouseMove(frame->window, 400, 400);   // the background leaves the cursor to the system
  EXPECT_EQ(ui.lastCursor, Ui::CursorKind::Hand);
  std::intptr_t result = 0;
  EXPECT_FALSE(frame->OnMessage(frame->window, {frame->window, cWmSetCursor, 0, 0}, result));
}

TEST_F(FrameMouseTest, StatesFollowTheMouseAndChangedButtonsRepaint) {
  LoggingSurfaces surfaces;
  frame->surfaces = &surfaces;
  ASSERT_EQ(frame->windowType, 0);   // the launcher frame is composed with per-pixel alpha

  ui.MouseMove(frame->window, 110, 110);
  EXPECT_EQ(frame->buttons[0].state, 1);
  EXPECT_EQ(frame->buttons[1].state, 0);
  // A change repaints the whole composition (hit test and move both saw it; once is enough).
  EXPECT_EQ(surfaces.log, (std::vector<std::string>{"layered 800x600", "compose"}));
  surfaces.log.clear();
  ui.MouseMove(frame->window, 112, 112);   // still over A: nothing changed, nothing drawn
  EXPECT_TRUE(surfaces.log.empty());

  ui.MouseDown(frame->window, 140, 130);
  EXPECT_EQ(frame->buttons[0].state, 2);
  EXPECT_EQ(frame->buttons[1].state, 2);
  ui.MouseUp(frame->window, 140, 130);
  EXPECT_EQ(frame->buttons[0].state, 1);
  EXPECT_EQ(frame->buttons[1].state, 1);
  ui.MouseMove(frame->window, 400, 400);
  EXPECT_EQ(frame->buttons[0].state, 0);
  EXPECT_EQ(frame->buttons[1].state, 0);

  // An opaque frame repaints only the changed buttons, on the window's own surface.
  frame->windowType = 1;
  surfaces.log.clear();
  ui.MouseMove(frame->window, 110, 110);
  EXPECT_EQ(surfaces.log, (std::vector<std::string>{"window", "release"}));
  frame->surfaces = nullptr;
}

TEST_F(FrameMouseTest, TheFrameHookSeesTheMouseFirst) {
  shell->state.frameMessageHook = [](FrameWindow&, const Ui::Message& message) {
    return message.message == cWmLButtonUp;
  };
  ui.Click(frame->window, 110, 110);
  EXPECT_EQ(Clicks(), u"");
  shell->state.frameMessageHook = nullptr;
}

} // namespace
} // namespace ZolvaTest
