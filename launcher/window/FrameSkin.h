#pragma once
// Frame windows as the player sees them: painting (opaque, or composed off screen with
// per-pixel alpha), the buttons' hover/press/click rules, and where frames and their
// companions go.
#include "launcher/window/FrameRecords.h"
#include "launcher/skin/SkinPainter.h"

#include <vector>

namespace Zolva {

// Background stretched over the window, then buttons, labels and progress bars in list order.
void PaintFrameContents(SkinPainter& painter, Ui::Size windowSize, const SkinImage& background,
                        const std::vector<FrameButton>& buttons, const std::vector<FrameLabel>& labels,
                        const std::vector<FrameProgressBar>& bars);

void PaintFrameButton(SkinPainter& painter, const FrameButton& button);

// Where a frame's pixels go. Opaque frames draw on the window's own surface; a layered frame
// (window type 0) is composed on a transparent off-screen surface of the window's size, which
// EndLayered puts on screen with per-pixel alpha (adding the layered style when missing).
class IFrameSurfaces {
public:
  virtual ~IFrameSurfaces() = default;
  virtual Ui::ICanvas* WindowCanvas(Ui::WindowId window) = 0;
  virtual void ReleaseWindowCanvas(Ui::WindowId window) = 0;
  virtual Ui::ICanvas* BeginLayered(Ui::WindowId window, Ui::Size size) = 0;
  virtual void EndLayered(Ui::WindowId window) = 0;
};

inline bool PaintsLayered(int windowType) { return windowType == 0; }

// A whole paint of the frame by its type.
template <class Frame>
void PaintFrame(IFrameSurfaces& surfaces, const Frame& frame, Ui::Size windowSize,
                const SkinBytesSource& source = EmbeddedSkinBytes());

// Repaints buttons whose state changed: each alone on an opaque frame, the whole composition
// on a layered one. Nothing when none changed.
template <class Frame>
void RepaintButtons(IFrameSurfaces& surfaces, const Frame& frame, Ui::Size windowSize,
                    const std::vector<size_t>& changed, const SkinBytesSource& source = EmbeddedSkinBytes());

// ---- button rules ----
bool StrictlyInside(const Ui::Rect& rect, int x, int y);

struct FrameMouseOutcome {
  std::vector<size_t> changed;   // buttons whose state changed
  std::vector<size_t> fired;     // buttons clicked (button up), in list order
  bool overButton = false;       // the cursor is strictly inside some button
};

// Hover test: every button strictly containing the cursor hovers, every other is normal.
FrameMouseOutcome FrameHover(std::vector<FrameButton>& buttons, int x, int y);
// Press: every button under the cursor is pressed.
FrameMouseOutcome FramePress(std::vector<FrameButton>& buttons, int x, int y);
// Release: every button under the cursor hovers again and fires, wherever the press was.
FrameMouseOutcome FrameRelease(std::vector<FrameButton>& buttons, int x, int y);

// The frame's answer to a hit test: client over a button, caption elsewhere (drags the frame).
int FrameHitCode(const FrameMouseOutcome& hover);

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
void PaintFrame(IFrameSurfaces& surfaces, const Frame& frame, Ui::Size windowSize,
                const SkinBytesSource& source) {
  const bool layered = PaintsLayered(frame.windowType);
  Ui::ICanvas* canvas = layered ? surfaces.BeginLayered(frame.window, windowSize)
                                : surfaces.WindowCanvas(frame.window);
  if (canvas == _null)
    return;
  SkinPainter painter(*canvas, source);
  PaintFrameContents(painter, windowSize, frame.background, frame.buttons, frame.labels, frame.progressBars);
  if (layered)
    surfaces.EndLayered(frame.window);
  else
    surfaces.ReleaseWindowCanvas(frame.window);
}

template <class Frame>
void RepaintButtons(IFrameSurfaces& surfaces, const Frame& frame, Ui::Size windowSize,
                    const std::vector<size_t>& changed, const SkinBytesSource& source) {
  if (changed.empty())
    return;
  if (PaintsLayered(frame.windowType)) {
    PaintFrame(surfaces, frame, windowSize, source);
    return;
  }
  Ui::ICanvas* canvas = surfaces.WindowCanvas(frame.window);
  if (canvas == _null)
    return;
  SkinPainter painter(*canvas, source);
  for (size_t index : changed)
    if (index < frame.buttons.size())
      PaintFrameButton(painter, frame.buttons[index]);
  surfaces.ReleaseWindowCanvas(frame.window);
}

} // namespace Zolva
