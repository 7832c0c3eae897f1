/*
 * Backend-side window bookkeeping over an IWindowTable: placing, showing, client areas, dirty
 * areas and focus. Changes reach handlers through Deliver. A handler may destroy its window there,
 * so the code looks the window up again with Place before touching it afterwards.
 */
#include "launcher/ui/WindowBook.h"

#include "launcher/ui/ClientArea.h"

#include <algorithm>

namespace Zolva::Ui {

void ChangePlace(IWindowTable& table, WindowPlace& window, const Rect& rect) {
  const Rect before = window.rect;
  window.rect = rect;
  const WindowId id = window.id;
  // Move is reported only when the top-left corner changed; a size change alone sends no Move.
  if (before.left != rect.left || before.top != rect.top) table.Deliver(id, Event::Moved({rect.left, rect.top}));
  // The Move handler may have destroyed the window, so the window reference is not used after this
  // point.
  WindowPlace* still = table.Place(id);
  if (still != nullptr && (before.Width() != rect.Width() || before.Height() != rect.Height())) {
    const SizeState state = still->maximized   ? SizeState::Maximized
                            : still->minimized ? SizeState::Minimized
                                               : SizeState::Normal;
    table.Deliver(id, Event::Sized({rect.Width(), rect.Height()}, state));
    // A resize marks the whole window, at its new size, for painting.
    if (WindowPlace* again = table.Place(id)) again->dirty = {0, 0, rect.Width(), rect.Height()};
  }
}

void ChangeShowState(IWindowTable& table, WindowPlace& w, ShowMode mode, const Rect& maximizedRect) {
  const WindowId window = w.id;
  const bool wasVisible = w.visible;
  switch (mode) {
    case ShowMode::Hide:
      w.visible = false;
      break;
    case ShowMode::Show:
      w.visible = true;
      break;
    case ShowMode::ShowMaximized:
      w.visible = true;
      w.minimized = false;
      if (!w.maximized) {
        w.maximized = true;
        // Saved before moving, so Restore can return to the rectangle the window had before it was
        // maximised.
        w.restoreRect = w.rect;
        ChangePlace(table, w, maximizedRect);
      }
      break;
    case ShowMode::Minimize:
      w.visible = w.minimized = true;
      table.Deliver(window, Event::Sized({0, 0}, SizeState::Minimized));
      break;
    case ShowMode::Restore: {
      const bool wasMaximized = w.maximized, wasMinimized = w.minimized;
      w.visible = true;
      w.minimized = w.maximized = false;
      // From maximised, the saved rectangle comes back through ChangePlace. From minimised, only a
      // Sized event at the current size is sent.
      if (wasMaximized)
        ChangePlace(table, w, w.restoreRect);
      else if (wasMinimized)
        table.Deliver(window, Event::Sized({w.rect.Width(), w.rect.Height()}, SizeState::Normal));
      break;
    }
  }
  // Only a change from hidden to visible repaints everything.
  if (WindowPlace* still = table.Place(window); still != nullptr && still->visible && !wasVisible)
    still->dirty = {0, 0, still->rect.Width(), still->rect.Height()};
}

Rect ClientRectOf(WindowPlace& w, const Insets& maximizedOverhang) {
  const Insets insets = w.handler != nullptr ? w.handler->FrameInsets() : Insets{};
  const Rect area = ClientAreaIn({w.rect.Width(), w.rect.Height()}, insets, w.maximized, maximizedOverhang);
  // Insets larger than the window would give negative sizes, so these are clamped to 0.
  return {0, 0, std::max(area.Width(), 0), std::max(area.Height(), 0)};
}

void MarkDirty(WindowPlace& w, const Rect& rect, bool paintsWhole) {
  const Rect whole{0, 0, w.rect.Width(), w.rect.Height()};
  // An empty request, or a window that paints whole, marks everything; otherwise the part is
  // clipped to the window before merging.
  const Rect part = rect.IsEmpty() || paintsWhole ? whole : Intersection(rect, whole);
  w.dirty = Union(w.dirty, part);
}

void FocusKeeper::MoveTo(IWindowTable& table, WindowId window) {
  if (window == mFocus) return;
  const WindowId old = mFocus;
  // A window the table no longer knows leaves no focus, yet the old window still receives its loss
  // events.
  mFocus = window != kNoWindow && table.Place(window) == nullptr ? kNoWindow : window;
  if (old != kNoWindow) {
    table.Deliver(old, Event::Focused(false));
    table.Deliver(old, Event::Activated(false));
  }
  if (mFocus != kNoWindow && mFocus == window) {
    table.Deliver(window, Event::Activated(true));
    table.Deliver(window, Event::Focused(true));
  }
}

} // namespace Zolva::Ui
