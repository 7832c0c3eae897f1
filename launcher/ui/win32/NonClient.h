#pragma once
// The Win32 backend's non-client protocol for a window whose model draws its own title bar and
// borders: the WM_NCCALCSIZE adjustment, the WM_NCHITTEST answer from the model's hit test, the
// maximised placement with the system frame off screen. Plain arithmetic, so it is compiled
// and tested on every platform; only the Win32 backend calls it.
#include "launcher/ui/Events.h"

namespace Zolva::Ui::Win32 {

// What the window system puts around a captioned window (sizing frame for resizable windows,
// dialog frame otherwise).
struct SystemFrame {
  int sizingX = 0, sizingY = 0;
  int dialogX = 0, dialogY = 0;
  int captionHeight = 0;
  bool titleBarEmpty = true; // the window has no system title bar to measure
};

struct NonClientInput {
  int borderWidth = 0;
  int titleHeight = 0; // the model's title bar: its top inset less the border
  bool resizable = true;
  bool maximized = false;
  bool systemTitleBarEmpty = false;
  SystemFrame frame;
};

// The model's insets as the non-client computation sees them.
NonClientInput InputFromInsets(const Insets& insets, const SystemFrame& frame, bool resizable, bool maximized);

// The proposed window rectangle, adjusted before the system's own non-client computation so
// that the client area leaves borderWidth at the left, right and bottom and borderWidth + the
// title height at the top. titleExtra is the cache the window keeps between calls.
Rect AdjustProposedRect(Rect proposed, const NonClientInput& input, int& titleExtra);

// What the system's default computation makes of a rectangle: frame at the sides and bottom,
// frame and caption at the top.
Rect SystemClientRect(const Rect& window, const NonClientInput& input);

// A maximised window covers the work area plus the frame on each side (frame off screen).
Rect MaximizedWindowRect(const Rect& workArea, const SystemFrame& frame, bool resizable);
// The same as the port's overhang.
Insets MaximizedOverhang(const SystemFrame& frame, bool resizable);

// Hit-test codes (Win32 values).
inline constexpr int kHtClient = 1;
inline constexpr int kHtCaption = 2;
inline constexpr int kHtMinButton = 8;
inline constexpr int kHtMaxButton = 9;
inline constexpr int kHtLeft = 10;
inline constexpr int kHtRight = 11;
inline constexpr int kHtTop = 12;
inline constexpr int kHtTopLeft = 13;
inline constexpr int kHtTopRight = 14;
inline constexpr int kHtBottom = 15;
inline constexpr int kHtBottomLeft = 16;
inline constexpr int kHtBottomRight = 17;
inline constexpr int kHtClose = 20;

// A window drawing its own title bar: the system's buttons are drawn over, so their areas drag
// instead; everything else keeps the system's answer (edges size, the title strip drags).
int CustomHitTest(int defaultResult);

// A window without a system frame (the frames): the model's answer as a hit code. Items and
// system buttons are the client's (the model handles the press); a caption drags.
int HitCodeFor(const HitResult& answer);

} // namespace Zolva::Ui::Win32
