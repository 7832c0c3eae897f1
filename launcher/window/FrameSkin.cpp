/*
 * Paints a frame window's skin and tracks its buttons' mouse states. The hover, press and release
 * handlers set each button's state (0 normal, 1 hover, 2 pressed) and report which buttons
 * changed, which fired, and whether the point was over any button. Hit testing and cursor lookup
 * use the same strict inside test, and placement centres a frame on the main window.
 */
#include "launcher/window/FrameSkin.h"

#include "launcher/skin/SkinDraw.h"

namespace Zolva {

void PaintFrameButton(SkinPainter& painter, const FrameButton& button) {
  DrawStateImage(painter, button.rect, button.state, button.normal, button.hover, button.pressed);
}

void PaintFrameContents(SkinPainter& painter, Ui::Size windowSize, const SkinImage& background,
                        const std::vector<FrameButton>& buttons, const std::vector<FrameLabel>& labels,
                        const std::vector<FrameProgressBar>& bars) {
  // An image handle of 0 skips the background; buttons, labels and bars are then drawn in that
  // order on top.
  const int image = painter.Image(background);
  if (image != 0) painter.Canvas().DrawImage(image, {0, 0, windowSize.width, windowSize.height}, nullptr);
  for (const FrameButton& button : buttons) PaintFrameButton(painter, button);
  for (const FrameLabel& label : labels) DrawLabel(painter, label);
  for (const FrameProgressBar& bar : bars) DrawProgressBar(painter, bar);
}

// Edges count as outside: for left 10 and right 20, an x of 10 or 20 misses, while 11 to 19 hit.
bool StrictlyInside(const Ui::Rect& rect, int x, int y) {
  return rect.left < x && x < rect.right && rect.top < y && y < rect.bottom;
}

namespace {

// Records the index only when the state actually changes.
void SetState(std::vector<FrameButton>& buttons, size_t index, int state, FrameMouseOutcome& outcome) {
  if (buttons[index].state != state) {
    buttons[index].state = state;
    outcome.changed.push_back(index);
  }
}

} // namespace

FrameMouseOutcome FrameHover(std::vector<FrameButton>& buttons, int x, int y) {
  FrameMouseOutcome outcome;
  for (size_t i = 0; i < buttons.size(); i++) {
    const bool inside = StrictlyInside(buttons[i].rect, x, y);
    outcome.overButton = outcome.overButton || inside;
    SetState(buttons, i, inside ? 1 : 0, outcome);
  }
  return outcome;
}

// Buttons not under the point keep their current state.
FrameMouseOutcome FramePress(std::vector<FrameButton>& buttons, int x, int y) {
  FrameMouseOutcome outcome;
  for (size_t i = 0; i < buttons.size(); i++)
    if (StrictlyInside(buttons[i].rect, x, y)) {
      outcome.overButton = true;
      SetState(buttons, i, 2, outcome);
    }
  return outcome;
}

// Every button under the point fires, whether or not it was pressed first.
FrameMouseOutcome FrameRelease(std::vector<FrameButton>& buttons, int x, int y) {
  FrameMouseOutcome outcome;
  for (size_t i = 0; i < buttons.size(); i++)
    if (StrictlyInside(buttons[i].rect, x, y)) {
      outcome.overButton = true;
      SetState(buttons, i, 1, outcome);
      outcome.fired.push_back(i);
    }
  return outcome;
}

Ui::HitResult FrameHitTest(const std::vector<FrameButton>& buttons, int x, int y) {
  for (const FrameButton& button : buttons)
    if (StrictlyInside(button.rect, x, y)) return Ui::HitResult::Client();
  return Ui::HitResult::Caption();
}

int FrameCursorAt(const std::vector<FrameButton>& buttons, int x, int y) {
  for (const FrameButton& button : buttons)
    if (StrictlyInside(button.rect, x, y)) return button.cursor;
  return -1;
}

Ui::Rect FramePlacement(int x, int y, Ui::Size client, const Ui::Rect* mainWindow) {
  // (0, 0) asks for centring: a 200×100 client on a main window at left 100, top 50, 600 wide and
  // 400 high lands at (300, 200).
  if (x == 0 && y == 0 && mainWindow != nullptr) {
    x = mainWindow->left + (mainWindow->Width() - client.width) / 2;
    y = mainWindow->top + (mainWindow->Height() - client.height) / 2;
  }
  return {x, y, x + client.width, y + client.height};
}

Ui::Rect CompanionRect(const Ui::Rect& frame, int offsetX, int offsetY, int width, int height) {
  return {frame.left + offsetX, frame.top + offsetY, frame.left + offsetX + width, frame.top + offsetY + height};
}

} // namespace Zolva
