/*
 * Set operations on Rects, whose right and bottom edges are exclusive.
 */
#include "launcher/ui/Events.h"

#include <algorithm>

namespace Zolva::Ui {

Rect Union(const Rect& a, const Rect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

Rect Intersection(const Rect& a, const Rect& b) {
  const Rect common{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
  // Rectangles that are disjoint or only touch give the all-zero Rect, not an inverted one.
  return common.IsEmpty() ? Rect{} : common;
}

} // namespace Zolva::Ui
