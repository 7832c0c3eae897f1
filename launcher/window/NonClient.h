#pragma once
// The main window's custom non-client geometry as plain arithmetic, so every backend (and the
// tests) share it: the WM_NCCALCSIZE adjustment, where the title bar starts, the maximised
// placement, hit-test answers and the title-strip double click.
#include "launcher/ui/UiPort.h"

namespace Zolva {

// The system's frame metrics come from the port.
using SystemFrame = Ui::SystemFrame;

struct NonClientInput {
  int borderWidth = 0;
  int titleHeight = 0;            // height of the title bar's left image
  bool resizable = true;
  bool maximized = false;
  bool systemTitleBarEmpty = false;
  SystemFrame frame;
};

// The proposed window rectangle, adjusted before the system's own non-client computation so
// that the client area leaves borderWidth at the left, right and bottom and borderWidth + the
// title height at the top. titleExtra is the cache the window record keeps between calls.
Ui::Rect AdjustProposedRect(Ui::Rect proposed, const NonClientInput& input, int& titleExtra);

// What the system's default computation makes of a rectangle: frame at the sides and bottom,
// frame and caption at the top.
Ui::Rect SystemClientRect(const Ui::Rect& window, const NonClientInput& input);

// The title bar's distance from the window's top edge: the frame part lying off screen when
// maximised, else the border.
int TitleBarOffset(const NonClientInput& input);

// Mode bits for custom item masks: 1 maximised, 2 not.
inline int WindowMode(bool maximized) { return maximized ? 1 : 2; }

// A maximised window covers the work area plus the frame on each side (frame off screen).
Ui::Rect MaximizedWindowRect(const Ui::Rect& workArea, const SystemFrame& frame, bool resizable);

// Hit-test codes used below (Win32 values).
inline constexpr int cHtClient = 1;
inline constexpr int cHtCaption = 2;
inline constexpr int cHtMinButton = 8;
inline constexpr int cHtMaxButton = 9;
inline constexpr int cHtClose = 20;

// The system's buttons are drawn over by the custom title bar, so their areas drag instead.
int CustomHitTest(int defaultResult);

// A double click maximises when it lands in the title strip above the menu row of a window
// that is not maximised yet.
bool DoubleClickMaximizes(int cursorY, int windowTop, int titleOffset, int menuBarTop, bool maximized);

} // namespace Zolva
