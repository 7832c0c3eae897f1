#pragma once
// Frame windows as the player sees them: painting, the buttons' hover/press/click rules, and
// where frames and their companions go.
#include "launcher/window/FrameRecords.h"
#include "launcher/skin/SkinPainter.h"

#include <vector>

namespace Zolva {

// Background stretched over the window, then buttons, labels and progress bars in list order.
void PaintFrameContents(SkinPainter& painter, Ui::Size windowSize, const SkinImage& background,
                        const std::vector<FrameButton>& buttons, const std::vector<FrameLabel>& labels,
                        const std::vector<FrameProgressBar>& bars);

void PaintFrameButton(SkinPainter& painter, const FrameButton& button);

// A whole paint of the frame: what its model draws in a paint pass.
template <class Frame>
void PaintFrame(Ui::ICanvas& canvas, const Frame& frame, Ui::Size windowSize,
                const SkinBytesSource& source = EmbeddedSkinBytes());

// ---- button rules ----
bool StrictlyInside(const Ui::Rect& rect, int x, int y);

struct FrameMouseOutcome {
  std::vector<size_t> changed; // buttons whose state changed
  std::vector<size_t> fired; // buttons clicked (button up), in list order
  bool overButton = false; // the cursor is strictly inside some button
};

// Hover test: every button strictly containing the cursor hovers, every other is normal.
FrameMouseOutcome FrameHover(std::vector<FrameButton>& buttons, int x, int y);
// Press: every button under the cursor is pressed.
FrameMouseOutcome FramePress(std::vector<FrameButton>& buttons, int x, int y);
// Release: every button under the cursor hovers again and fires, wherever the press was.
FrameMouseOutcome FrameRelease(std::vector<FrameButton>& buttons, int x, int y);

// The frame's answer to a hit test: client over a button, caption elsewhere (drags the frame).
Ui::HitResult FrameHitTest(const std::vector<FrameButton>& buttons, int x, int y);

// The cursor over a button: 0 arrow, other values the hand; -1 when over none.
int FrameCursorAt(const std::vector<FrameButton>& buttons, int x, int y);

// ---- placement ----
// Where showFrame puts a frame of that client size: at (x, y), or centred on the main window
// when both are 0 and there is one.
Ui::Rect FramePlacement(int x, int y, Ui::Size client, const Ui::Rect* mainWindow);
// The companion's place: offset from the frame's top-left corner, its own size.
Ui::Rect CompanionRect(const Ui::Rect& frame, int offsetX, int offsetY, int width, int height);

// ---- template bodies ----
template <class Frame>
void PaintFrame(Ui::ICanvas& canvas, const Frame& frame, Ui::Size windowSize, const SkinBytesSource& source) {
  SkinPainter painter(canvas, source);
  PaintFrameContents(painter, windowSize, frame.background, frame.buttons, frame.labels, frame.progressBars);
}

} // namespace Zolva
