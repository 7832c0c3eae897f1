/*
 * Pure non-client arithmetic on NonClientInput. Frame thickness uses the sizing metrics when the
 * window is resizable and the dialog metrics otherwise.
 */
#include "launcher/window/NonClient.h"

namespace Zolva {

namespace {

int FrameX(const NonClientInput& input) {
  return input.resizable ? input.frame.sizingX : input.frame.dialogX;
}

int FrameY(const NonClientInput& input) {
  return input.resizable ? input.frame.sizingY : input.frame.dialogY;
}

} // namespace

Ui::Rect AdjustProposedRect(Ui::Rect proposed, const NonClientInput& input, int& titleExtra) {
  const int frameY = FrameY(input);
  // titleExtra is recomputed only when the system title bar has content; otherwise the cached
  // value stands. Border 4, title 30, frameY 8 and caption 23 give 3.
  if (!input.systemTitleBarEmpty)
    titleExtra = input.borderWidth + input.titleHeight - frameY - input.frame.captionHeight;
  const int frameX = FrameX(input) - input.borderWidth;
  if (input.maximized) {
    proposed.top += frameY - input.borderWidth + titleExtra;
  } else {
    proposed.top += titleExtra;
    // The sides and bottom grow by frameX minus the border.
    proposed.left -= frameX;
    proposed.right += frameX;
    proposed.bottom += frameX;
  }
  return proposed;
}

Ui::Rect SystemClientRect(const Ui::Rect& window, const NonClientInput& input) {
  const int frameX = FrameX(input);
  const int frameY = FrameY(input);
  return {window.left + frameX, window.top + frameY + input.frame.captionHeight,
          window.right - frameX, window.bottom - frameY};
}

int TitleBarOffset(const NonClientInput& input) {
  return input.maximized ? FrameY(input) : input.borderWidth;
}

Ui::Rect MaximizedWindowRect(const Ui::Rect& workArea, const SystemFrame& frame, bool resizable) {
  const int x = resizable ? frame.sizingX : frame.dialogX;
  const int y = resizable ? frame.sizingY : frame.dialogY;
  return {workArea.left - x, workArea.top - y, workArea.right + x, workArea.bottom + y};
}

int CustomHitTest(int defaultResult) {
  // The minimise, maximise and close areas become caption; every other code passes through
  // unchanged.
  if (defaultResult == cHtMinButton || defaultResult == cHtMaxButton || defaultResult == cHtClose)
    return cHtCaption;
  return defaultResult;
}

bool DoubleClickMaximizes(int cursorY, int windowTop, int titleOffset, int menuBarTop, bool maximized) {
  // cursorY must be in the same coordinates as windowTop.
  return !maximized && cursorY <= windowTop + titleOffset + menuBarTop;
}

} // namespace Zolva
