// Paint passes of the Win32 backend: the model draws into the window's canvas, which is then
// shown on the window (frame included) or composed with per-pixel alpha for a layered window.
#include "launcher/ui/win32/Win32Window.h"

#include <algorithm>
#include <vector>

namespace Zolva::Ui {

using namespace Win32;

// Takes the window's pending dirty rectangle, in outer-window coordinates (the canvas spans the
// whole window, frame included), lets the model draw it and returns what was drawn, or an empty
// rectangle when nothing was drawn.
Rect Win32Procedures::PaintPass(Win32Ui& ui, WindowId window) {
  Win32Window* w = ui.Find(window);
  if (w == nullptr || w->handler == nullptr || w->nativeContent || w->dirty.IsEmpty()) return {};
  if (!IsWindowVisible(w->hwnd)) return {}; // kept until it shows
  RECT outer{};
  ::GetWindowRect(w->hwnd, &outer);
  const int width = std::max(int(outer.right - outer.left), 1), height = std::max(int(outer.bottom - outer.top), 1);
  Rect dirty = w->dirty;
  // Cleared before OnPaint, so anything the model invalidates while drawing stays pending for the
  // next pass.
  w->dirty = {};
  // A missing or resized canvas starts blank; going from 800 × 600 to 820 × 600, for example,
  // makes dirty {0, 0, 820, 600}.
  if (!w->canvas || w->canvas->Width() != width || w->canvas->Height() != height) {
    w->canvas = std::make_unique<Win32Canvas>(width, height);
    dirty = {0, 0, width, height};
  }
  w->canvas->Clip(dirty);
  // A layered window's pixels go out with their alpha, so the old ones are made transparent before
  // the model draws over them.
  if (w->layered) w->canvas->Clear(dirty);
  w->handler->OnPaint(window, *w->canvas, dirty);
  // The model's drawing may destroy the window, so its record is looked up again.
  if ((w = ui.Find(window)) == nullptr || !w->canvas) return {};
  w->canvas->Clip({});
  return dirty;
}

void Win32Procedures::Present(Win32Window& w, const Rect& part) {
  if (!w.canvas || part.IsEmpty()) return;
  HWND hwnd = w.hwnd;
  // UpdateLayeredWindow takes the whole surface, so part only decides whether anything is sent at
  // all.
  if (w.layered) {
    // The whole canvas goes to the screen with its per-pixel alpha.
    RECT outer{};
    ::GetWindowRect(hwnd, &outer);
    if ((GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) == 0)
      SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    POINT destination{outer.left, outer.top};
    SIZE size{w.canvas->Width(), w.canvas->Height()};
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(hwnd, nullptr, &destination, &size, w.canvas->Dc(), &source, 0, &blend, ULW_ALPHA);
    return;
  }
  // The DC covers the whole window, so canvas coordinates are used as they are.
  HDC dc = GetDCEx(hwnd, nullptr, DCX_WINDOW | DCX_CACHE | DCX_CLIPCHILDREN | DCX_CLIPSIBLINGS);
  if (dc == nullptr) return;
  BitBlt(dc, part.left, part.top, part.Width(), part.Height(), w.canvas->Dc(), part.left, part.top, SRCCOPY);
  ReleaseDC(hwnd, dc);
  // Moves part into client coordinates, e.g. origin (8, 31) turns {8, 31, 108, 131} into {0, 0,
  // 100, 100}, so WM_PAINT does not ask for it again.
  const Point origin = ClientOrigin(hwnd);
  RECT shown = ToRECT({part.left - origin.x, part.top - origin.y, part.right - origin.x, part.bottom - origin.y});
  ValidateRect(hwnd, &shown);
}

void Win32Procedures::PaintPending(Win32Ui& ui) {
  // Ids are gathered first, because painting can add or remove records in mWindows.
  std::vector<WindowId> ids;
  for (auto& [id, record] : ui.mWindows)
    if (!record->dirty.IsEmpty() && !record->control) ids.push_back(id);
  for (WindowId id : ids) {
    const Rect painted = PaintPass(ui, id);
    if (Win32Window* w = ui.Find(id); w != nullptr && !painted.IsEmpty()) Present(*w, painted);
  }
}

LRESULT Win32Procedures::HandlePaint(Win32Ui& ui, Win32Window& window) {
  const WindowId id = window.id;
  HWND hwnd = window.hwnd;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  const Rect painted = Win32Procedures::PaintPass(ui, id);
  Win32Window* w = Win32Procedures::Find(ui, id);
  if (w != nullptr && w->canvas && !w->layered && !w->nativeContent) {
    // What the system asks to see again, from what is drawn.
    const Point origin = ClientOrigin(hwnd);
    // rcPaint is in client coordinates; adding the client origin finds the same pixels on the
    // canvas.
    const Rect exposed = FromRECT(ps.rcPaint);
    BitBlt(dc, exposed.left, exposed.top, exposed.Width(), exposed.Height(), w->canvas->Dc(), exposed.left + origin.x,
           exposed.top + origin.y, SRCCOPY);
  }
  EndPaint(hwnd, &ps);
  // Present runs after EndPaint and puts the new drawing on screen, frame parts included.
  if ((w = Win32Procedures::Find(ui, id)) != nullptr) Win32Procedures::Present(*w, painted);
  return 0;
}

void Win32Procedures::PaintFrame(Win32Ui& ui, Win32Window& w) {
  // With no canvas yet, everything is invalidated so that a paint pass creates one.
  if (!w.canvas) {
    ui.Invalidate(w.id, {});
    return;
  }
  HDC dc = GetWindowDC(w.hwnd);
  if (dc == nullptr) return;
  const Point origin = ClientOrigin(w.hwnd);
  RECT client{};
  ::GetClientRect(w.hwnd, &client);
  // Only the frame is drawn here; the client area is left to WM_PAINT.
  ExcludeClipRect(dc, origin.x, origin.y, origin.x + client.right, origin.y + client.bottom);
  BitBlt(dc, 0, 0, w.canvas->Width(), w.canvas->Height(), w.canvas->Dc(), 0, 0, SRCCOPY);
  ReleaseDC(w.hwnd, dc);
}

} // namespace Zolva::Ui
