#pragma once
// Where the client area of a window lies, in window coordinates, when its model draws its own
// frame (insets): inside the insets, or, maximised, inside the part that stays on screen with
// the title bar at its top. Every backend places the client area this way.
#include "launcher/ui/Events.h"

namespace Zolva::Ui {

inline Rect ClientAreaIn(Size window, const Insets& insets, bool maximized, const Insets& overhang) {
  if (insets.IsZero()) return {0, 0, window.width, window.height};
  if (!maximized) return {insets.left, insets.top, window.width - insets.right, window.height - insets.bottom};
  const int titleHeight = insets.top - insets.left;
  return {overhang.left, overhang.top + titleHeight, window.width - overhang.right, window.height - overhang.bottom};
}

} // namespace Zolva::Ui
