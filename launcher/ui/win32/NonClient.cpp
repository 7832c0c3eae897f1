/*
 * Performs the arithmetic for the custom non-client area: the model's insets become a
 * NonClientInput, and AdjustProposedRect uses that input to shift the proposed rectangle before
 * the system subtracts its own frame. SystemClientRect and MaximizedWindowRect model the system's
 * side of the calculation. A resizable window uses the sizing frame metrics and any other window
 * uses the dialog frame metrics.
 */
#include "launcher/ui/win32/NonClient.h"

namespace Zolva::Ui::Win32 {

namespace {

int FrameX(bool resizable, const SystemFrame& frame) { return resizable ? frame.sizingX : frame.dialogX; }
int FrameY(bool resizable, const SystemFrame& frame) { return resizable ? frame.sizingY : frame.dialogY; }

} // namespace

NonClientInput InputFromInsets(const Insets& insets, const SystemFrame& frame, bool resizable, bool maximized) {
  NonClientInput input;
  input.borderWidth = insets.left;
  // Example: a left inset of 4 and a top inset of 30 give a border of 4 and a title of 26.
  input.titleHeight = insets.top - insets.left;
  input.resizable = resizable;
  input.maximized = maximized;
  input.frame = frame;
  input.systemTitleBarEmpty = frame.titleBarEmpty;
  return input;
}

Rect AdjustProposedRect(Rect proposed, const NonClientInput& input, int& titleExtra) {
  const int frameY = FrameY(input.resizable, input.frame);
  // titleExtra is recomputed only when the system has a title bar to measure; otherwise the
  // caller's value from an earlier call is used. Example: border 4, title 26, frameY 8 and caption
  // 23 give 4+26-8-23 = -1.
  if (!input.systemTitleBarEmpty)
    titleExtra = input.borderWidth + input.titleHeight - frameY - input.frame.captionHeight;
  const int frameX = FrameX(input.resizable, input.frame) - input.borderWidth;
  // When maximised, the sides stay as they are and only the top moves down, by the frame less the
  // border plus titleExtra.
  if (input.maximized) {
    proposed.top += frameY - input.borderWidth + titleExtra;
  } else {
    proposed.top += titleExtra;
    proposed.left -= frameX;
    proposed.right += frameX;
    proposed.bottom += frameX;
  }
  return proposed;
}

// Example: a window {0,0,800,600} with a frame of 8 and a caption of 23 gives a client area of
// {8,31,792,592}.
Rect SystemClientRect(const Rect& window, const NonClientInput& input) {
  const int frameX = FrameX(input.resizable, input.frame);
  const int frameY = FrameY(input.resizable, input.frame);
  return {window.left + frameX, window.top + frameY + input.frame.captionHeight, window.right - frameX,
          window.bottom - frameY};
}

Rect MaximizedWindowRect(const Rect& workArea, const SystemFrame& frame, bool resizable) {
  // The work area grows by the frame on each side, so the frame lies off screen.
  const Insets overhang = MaximizedOverhang(frame, resizable);
  return {workArea.left - overhang.left, workArea.top - overhang.top, workArea.right + overhang.right,
          workArea.bottom + overhang.bottom};
}

Insets MaximizedOverhang(const SystemFrame& frame, bool resizable) {
  const int x = FrameX(resizable, frame);
  const int y = FrameY(resizable, frame);
  return {x, y, x, y};
}

int CustomHitTest(int defaultResult) {
  // The minimise, maximise and close areas answer as caption, so a press there drags the window.
  if (defaultResult == kHtMinButton || defaultResult == kHtMaxButton || defaultResult == kHtClose) return kHtCaption;
  return defaultResult;
}

int HitCodeFor(const HitResult& answer) {
  switch (answer.kind) {
    case HitKind::Caption:
      return kHtCaption;
    case HitKind::Edge: {
      static const int codes[] = {kHtLeft,    kHtRight,    kHtTop,        kHtBottom,
                                  kHtTopLeft, kHtTopRight, kHtBottomLeft, kHtBottomRight};
      // Edge values 0 to 7 select left, right, top, bottom and then the four corners; any other
      // value counts as client.
      return answer.value >= 0 && answer.value < 8 ? codes[answer.value] : kHtClient;
    }
    default:
      return kHtClient;
  }
}

} // namespace Zolva::Ui::Win32
