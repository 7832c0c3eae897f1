#pragma once
// What the Win32 backend keeps per window, and the helpers its files share. The window handle
// is the port's WindowId.
// <windows.h> first: the port's header then takes back the names its macros claim.
#include <windows.h>

#include "launcher/ui/win32/NonClient.h"
#include "launcher/ui/win32/Win32Canvas.h"
#include "launcher/ui/win32/Win32Ui.h"

#include <functional>
#include <memory>

namespace Zolva::Ui {

struct Win32Window {
  Win32Ui* ui = nullptr;
  WindowId id = kNoWindow;
  HWND hwnd = nullptr;
  IWindowHandler* handler = nullptr;
  WindowClass windowClass = WindowClass::Frame;
  WindowKind kind = WindowKind::Popup;
  bool layered = false;
  Rect rect; // last reported outer rectangle (screen, or the parent's client for a child)
  bool minimized = false; // as last reported
  Rect dirty; // marked for the next paint pass (window coordinates)
  std::unique_ptr<Win32Canvas> canvas; // what the paint passes drew
  int titleExtra = 0; // the non-client computation's cache between calls
  Insets frameInsets; // the model's insets the system's client area was last computed with
  bool nativeContent = false; // someone else draws the client (a page's control)
  bool control = false; // a system control (combo box, check box, hot-key box)
  HFONT font = nullptr; // a control's font, deleted with it
  WindowId companionOf = kNoWindow; // a page pop-up that follows this (layered) owner
  std::function<void(Size)> pageResized;
  std::function<bool(const MSG&)> pageKeyDown; // true: the page used the key
};

namespace Win32 {

inline const wchar_t kMainClass[] = L"Zolva Main Window";
inline const wchar_t kFrameClass[] = L"Zolva Frame Window";
inline const wchar_t kWebClass[] = L"Zolva Web Window";

inline HWND Hwnd(WindowId window) { return reinterpret_cast<HWND>(window); }
inline WindowId Id(HWND hwnd) { return reinterpret_cast<WindowId>(hwnd); }
inline Rect FromRECT(const RECT& r) { return {int(r.left), int(r.top), int(r.right), int(r.bottom)}; }
inline RECT ToRECT(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }
inline const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// The system's frame around a captioned window of that extended style, measured the way the
// system computes it.
SystemFrame SystemFrameOf(HWND hwnd);
// The outer rectangle in the port's terms: screen for a top-level window, the parent's client
// area for a child.
Rect OuterRect(HWND hwnd);
// Where the client area starts inside the window (window coordinates).
Point ClientOrigin(HWND hwnd);
bool HasSystemFrame(HWND hwnd);

} // namespace Win32

} // namespace Zolva::Ui

namespace Zolva::Ui {

// The backend's window procedure, queue hook and paint passes; a friend of Win32Ui.
struct Win32Procedures {
  static LRESULT CALLBACK Window(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK GetMessageHook(int code, WPARAM wparam, LPARAM lparam);
  // The message the window procedure is about to hand to a model: queued (the hook saw it
  // leave the queue), sent from this thread, or sent from elsewhere.
  static Delivery DeliveryOf(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static void ForgetRetrieved();

  static Win32Window* Find(Win32Ui& ui, WindowId window) { return ui.Find(window); }
  static bool Deliver(Win32Ui& ui, WindowId window, const Event& event);
  // Runs the model's paint pass on what is marked; answers the part drawn (window coordinates).
  static Rect PaintPass(Win32Ui& ui, WindowId window);
  // Shows part of the canvas on the window (frame included), or composes a layered window.
  static void Present(Win32Window& window, const Rect& part);
  static void PaintPending(Win32Ui& ui);
  // WM_PAINT: a pass on what is marked, then what the system asks to see again.
  static LRESULT HandlePaint(Win32Ui& ui, Win32Window& window);
  // A model's own frame is shown from the canvas; the client area is WM_PAINT's.
  static void PaintFrame(Win32Ui& ui, Win32Window& window);
  static void Invalidate(Win32Ui& ui, WindowId window);
  static void ReportPlace(Win32Ui& ui, WindowId window);
  static void Adopt(Win32Ui& ui, Win32Window* window);
  static void Forget(Win32Ui& ui, WindowId window);
  static Insets InsetsOf(Win32Window& window) {
    return window.handler != nullptr ? window.handler->FrameInsets() : Insets{};
  }
};

} // namespace Zolva::Ui
