// Frame windows: button rules, painting, placement; tray and boss key.
#include "launcher/window/FrameSkin.h"
#include "launcher/window/TrayBossKey.h"
#include "launcher/ui/recording/RecordingCanvas.h"
#include "launcher/window/Win32Input.h"
#include "tests/unit/Skin/SkinFixture.h"

#include <gtest/gtest.h>

using namespace Zolva;
using Ui::DrawCall;

namespace {

// Sets only the rectangle and the cursor code and leaves every other field at FrameButton's
// defaults. The cursor defaults to 1, which is the value FrameCursorAt reports while the pointer
// is over the button.
FrameButton MakeButton(Ui::Rect rect, int cursor = 1) {
  FrameButton button;
  button.rect = rect;
  button.cursor = cursor;
  return button;
}

// Carries the members PaintFrame reads from a frame in this test: a window id, a type, the
// background image and the lists of buttons, labels and progress bars.
struct TestFrame {
  Ui::WindowId window = 7;
  int windowType = 1;
  SkinImage background;
  std::vector<FrameButton> buttons;
  std::vector<FrameLabel> labels;
  std::vector<FrameProgressBar> progressBars;
};

} // namespace

// The point (50,30) lies strictly inside both {10,10,60,40} and {40,20,100,60}, so both buttons go
// to state 2, and `changed` and `fired` list them in vector order. After the release, each button
// still under the pointer drops to state 1. The far button is never touched and stays at 0.
TEST(FrameButtons, OverlappingButtonsBothFire) {
  std::vector<FrameButton> buttons{MakeButton({10, 10, 60, 40}), MakeButton({40, 20, 100, 60}),
                                   MakeButton({200, 200, 210, 210})};
  FrameMouseOutcome down = FramePress(buttons, 50, 30);
  EXPECT_EQ(down.changed, (std::vector<size_t>{0, 1}));
  EXPECT_EQ(buttons[0].state, 2);
  EXPECT_EQ(buttons[1].state, 2);
  FrameMouseOutcome up = FrameRelease(buttons, 50, 30);
  EXPECT_EQ(up.fired, (std::vector<size_t>{0, 1}));
  EXPECT_EQ(buttons[0].state, 1);
  EXPECT_EQ(buttons[2].state, 0);
}

// Only the release position decides whether a button fires. A press on the background changes
// nothing and reports no button, yet a release inside button 0 still fires it. A press inside
// followed by a release outside fires nothing.
TEST(FrameButtons, PressOutsideReleaseInsideFires) {
  std::vector<FrameButton> buttons{MakeButton({10, 10, 60, 40})};
  FrameMouseOutcome down = FramePress(buttons, 300, 300); // on the background
  EXPECT_TRUE(down.changed.empty());
  EXPECT_FALSE(down.overButton);
  EXPECT_EQ(FrameRelease(buttons, 20, 20).fired, (std::vector<size_t>{0}));
  // And a press inside released outside fires nothing.
  FramePress(buttons, 20, 20);
  EXPECT_TRUE(FrameRelease(buttons, 300, 300).fired.empty());
}

// Button edges are exclusive. With {10,10,60,40}, x 10 and 60 and y 10 and 40 count as outside,
// while (11,20) and (59,39) count as inside.
TEST(FrameButtons, StrictEdgesHoverAndHitCodes) {
  std::vector<FrameButton> buttons{MakeButton({10, 10, 60, 40}, 0), MakeButton({100, 10, 150, 40}, 1)};
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{10, 20, false}, {11, 20, true}, {59, 39, true}, {60, 20, false}, {30, 10, false}, {30, 40, false}};
  // Each probe hovers first and then checks that button 0 went to state 1 exactly when the point
  // is inside it, and back to 0 otherwise.
  for (const Case& c : cases) {
    FrameMouseOutcome hover = FrameHover(buttons, c.x, c.y);
    EXPECT_EQ(hover.overButton, c.inside) << c.x << "," << c.y;
    EXPECT_EQ(buttons[0].state, c.inside ? 1 : 0);
    // Client over a button, else caption (drags the frame).
    EXPECT_EQ(FrameHitTest(buttons, c.x, c.y), c.inside ? Ui::HitResult::Client() : Ui::HitResult::Caption());
  }
  FrameHover(buttons, 20, 20);
  // A second move inside the same button changes no state, so nothing is listed for repaint.
  EXPECT_TRUE(FrameHover(buttons, 21, 20).changed.empty()); // no change, nothing to repaint
  // Moving from button 0 to button 1 lists both buttons: the first loses its hover and the second
  // gains it.
  EXPECT_EQ(FrameHover(buttons, 120, 20).changed, (std::vector<size_t>{0, 1}));
  // Button 0 was built with cursor 0 and button 1 with cursor 1. At x 80, which is in the gap
  // between 60 and 100, no button is hit and the result is -1.
  EXPECT_EQ(FrameCursorAt(buttons, 20, 20), 0);
  EXPECT_EQ(FrameCursorAt(buttons, 120, 20), 1);
  EXPECT_EQ(FrameCursorAt(buttons, 80, 20), -1);
}

TEST_F(SkinFixture, LayeredAndOpaqueFramesPaintTheSameContentsDifferently) {
  AddImage(u"bg.png", 300, 200);
  AddImage(u"b1.png", 20, 20);
  AddImage(u"b2.png", 20, 20);
  TestFrame frame;
  frame.background = Image(u"bg.png");
  frame.buttons = {MakeButton({10, 10, 30, 30}), MakeButton({50, 10, 70, 30})};
  frame.buttons[0].normal = Image(u"b1.png");
  frame.buttons[1].normal = Image(u"b2.png");
  FrameLabel label;
  label.text = u"x";
  frame.labels.push_back(label);
  // Looks the name up in the fixture's lower-cased table and copies the fake PNG bytes into
  // `bytes`. It returns false for an unknown name or when Assign fails.
  auto source = [this](const WString& name, MemoryBlock& bytes) {
    auto found = images.find(Key(name));
    return found != images.end() && bytes.Assign(found->second.data(), _dword(found->second.size()), true);
  };
  // Whatever surface the backend gives (the window's own or a composition), the paint is the
  // same: background stretched over the whole window, then buttons, then the label.
  Ui::RecordingCanvas canvas;
  // The window is 640x480 and the background image is 300x200, so the first call's destination is
  // the full window, not the image size. The four calls are the background, two buttons and the
  // label text.
  PaintFrame(canvas, frame, {640, 480}, source);
  ASSERT_EQ(canvas.calls.size(), 4u);
  EXPECT_EQ(canvas.calls[0].destination.right, 640);
  EXPECT_EQ(canvas.calls[0].destination.bottom, 480);
  EXPECT_EQ(canvas.calls[3].kind, DrawCall::Text);
}

// The main rectangle is 1350x850. With x and y both 0 the frame is centred in it: left = 100 +
// 1001/2 = 600 and top = 50 + 686/2 = 393. Without a main window the frame stays at 0, and a
// non-zero x is used unchanged.
TEST(FramePlacement, CentredOnMainWindowOrAtThePoint) {
  const Ui::Rect main{100, 50, 1450, 900};
  const Ui::Rect centred = FramePlacement(0, 0, {349, 164}, &main);
  EXPECT_EQ(centred.left, 100 + (1350 - 349) / 2);
  EXPECT_EQ(centred.top, 50 + (850 - 164) / 2);
  EXPECT_EQ(centred.Width(), 349);
  EXPECT_EQ(FramePlacement(0, 0, {349, 164}, nullptr).left, 0);
  EXPECT_EQ(FramePlacement(30, 0, {349, 164}, &main).left, 30);
  // The first two numbers are offsets from the main rectangle's left and top: 360 + 446 = 806 and
  // 0 + 284 = 284. The third number is the width. The height, 370, is not checked here.
  const Ui::Rect companion = CompanionRect({360, 0, 1560, 780}, 446, 284, 680, 370);
  EXPECT_EQ(companion.left, 806);
  EXPECT_EQ(companion.top, 284);
  EXPECT_EQ(companion.right, 806 + 680);
}

// The title is 200 copies of one UTF-16 unit, and TrayTip cuts it to 127 units. A short title
// comes back unchanged.
TEST(TrayAndBossKey, TipIsCutAt127) {
  std::u16string title(200, u'游');
  EXPECT_EQ(TrayTip(WString(title.c_str())).Length(), 127u);
  EXPECT_EQ(TrayTip(WString(u"短标题")), WString(u"短标题"));
}

TEST(TrayAndBossKey, HotkeyCodeConversion) {
  // In these codes the low byte is the key (0x41 gives A) and the high byte gives the modifiers.
  // As the checks show, 0x06 means Control plus Alt, 0x01 means Shift and 0x00 means none.
  const Ui::HotKey ctrlAltA = HotKeyFromCode(0x0641);
  EXPECT_EQ(ctrlAltA.key, Ui::Key::A);
  EXPECT_EQ(ctrlAltA.modifiers, Ui::kModifierControl | Ui::kModifierAlt);
  EXPECT_EQ(HotKeyFromCode(0x0141).modifiers, Ui::kModifierShift);
  EXPECT_EQ(HotKeyFromCode(0x0041).modifiers, 0u);
  // A stored code of 0 starts the hotkey box at 512. Any other stored code is shown as it is.
  EXPECT_EQ(HotkeyBoxInitialCode(0), 512u); // Ctrl alone
  EXPECT_EQ(HotKeyFromCode(512).modifiers, Ui::kModifierControl);
  EXPECT_EQ(HotkeyBoxInitialCode(0x0641), 0x0641u);
  // The stored code survives the trip through the port's hot key.
  for (_dword code : {0x0641u, 0x0141u, 0x0241u, 0x0470u, 0x0230u, 512u, 0x0620u, 0x06BAu})
    EXPECT_EQ(CodeFromHotKey(HotKeyFromCode(code)), code) << std::hex << code;
}

TEST(TrayAndBossKey, NoModifierRule) {
  // 0x0041 has no modifier byte, so asking to enable it is refused as too simple.
  const BossKeyDecision rejected = DecideBossKey(0x0041, true);
  EXPECT_TRUE(rejected.tooSimple);
  // When not enabling, a key without modifiers is not refused. The key is cleared to 0 and stays
  // disabled.
  const BossKeyDecision cleared = DecideBossKey(0x0041, false);
  EXPECT_FALSE(cleared.tooSimple);
  EXPECT_EQ(cleared.bossKey, 0u);
  EXPECT_FALSE(cleared.enabled);
  const BossKeyDecision accepted = DecideBossKey(0x0641, true);
  EXPECT_FALSE(accepted.tooSimple);
  EXPECT_EQ(accepted.bossKey, 0x0641u);
  EXPECT_TRUE(accepted.enabled);
  // A valid key passed with enable false keeps its code but is switched off.
  const BossKeyDecision kept = DecideBossKey(0x0641, false);
  EXPECT_EQ(kept.bossKey, 0x0641u);
  EXPECT_FALSE(kept.enabled);
}

// An empty argument leaves the current prompt text in place. A non-empty argument replaces it.
TEST(TrayAndBossKey, SetPromptsKeepsTextsForEmptyArguments) {
  WString exitText = u"是否确定退出微端？";
  ReplaceIfGiven(exitText, WString());
  EXPECT_EQ(exitText, WString(u"是否确定退出微端？"));
  ReplaceIfGiven(exitText, WString(u"退出？"));
  EXPECT_EQ(exitText, WString(u"退出？"));
}
