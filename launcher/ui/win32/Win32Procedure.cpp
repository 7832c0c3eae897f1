// The window procedure of the three classes: the system's messages become the port's events,
// and the models' answers become the system's (non-client protocol, cursor, minimum size,
// maximised place). Also the paint passes and the queue hook that marks posted messages.
#include "launcher/ui/win32/Win32Window.h"

#include "launcher/ui/ClientArea.h"
#include "launcher/window/Win32Input.h"

#include <windowsx.h>

#include <algorithm>

namespace Zolva::Ui {

using namespace Win32;

namespace {

// The last message the hook saw leave the thread's queue, until its window procedure runs.
struct Retrieved {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  bool valid = false;
};
thread_local Retrieved tRetrieved;

bool IsBusMessage(UINT message) {
  // The shell's numbers start at WM_USER; registered messages (0xC000 on) are the system's.
  return message >= WM_USER && message < 0xC000 && message != kWmTrayNotify;
}

unsigned Modifiers() {
  return (GetKeyState(VK_SHIFT) < 0 ? kModifierShift : 0u) | (GetKeyState(VK_CONTROL) < 0 ? kModifierControl : 0u) |
         (GetKeyState(VK_MENU) < 0 ? kModifierAlt : 0u);
}

Point FromScreen(HWND hwnd, LPARAM lparam) {
  RECT window{};
  ::GetWindowRect(hwnd, &window);
  return {int(GET_X_LPARAM(lparam) - window.left), int(GET_Y_LPARAM(lparam) - window.top)};
}

Point FromClient(HWND hwnd, LPARAM lparam) {
  const Point origin = ClientOrigin(hwnd);
  return {GET_X_LPARAM(lparam) + origin.x, GET_Y_LPARAM(lparam) + origin.y};
}

struct ButtonMessage {
  UINT message;
  PointerAction action;
  unsigned button;
  bool nonClient;
};

constexpr ButtonMessage kButtonMessages[] = {
    {WM_LBUTTONDOWN, PointerAction::Press, kButtonLeft, false},
    {WM_LBUTTONUP, PointerAction::Release, kButtonLeft, false},
    {WM_LBUTTONDBLCLK, PointerAction::DoubleClick, kButtonLeft, false},
    {WM_RBUTTONDOWN, PointerAction::Press, kButtonRight, false},
    {WM_RBUTTONUP, PointerAction::Release, kButtonRight, false},
    {WM_RBUTTONDBLCLK, PointerAction::DoubleClick, kButtonRight, false},
    {WM_MBUTTONDOWN, PointerAction::Press, kButtonMiddle, false},
    {WM_MBUTTONUP, PointerAction::Release, kButtonMiddle, false},
    {WM_MBUTTONDBLCLK, PointerAction::DoubleClick, kButtonMiddle, false},
    {WM_NCLBUTTONDOWN, PointerAction::Press, kButtonLeft, true},
    {WM_NCLBUTTONUP, PointerAction::Release, kButtonLeft, true},
    {WM_NCLBUTTONDBLCLK, PointerAction::DoubleClick, kButtonLeft, true},
    {WM_NCRBUTTONDOWN, PointerAction::Press, kButtonRight, true},
    {WM_NCRBUTTONUP, PointerAction::Release, kButtonRight, true},
    {WM_NCRBUTTONDBLCLK, PointerAction::DoubleClick, kButtonRight, true},
    {WM_NCMBUTTONDOWN, PointerAction::Press, kButtonMiddle, true},
    {WM_NCMBUTTONUP, PointerAction::Release, kButtonMiddle, true},
    {WM_NCMBUTTONDBLCLK, PointerAction::DoubleClick, kButtonMiddle, true},
};

const ButtonMessage* FindButtonMessage(UINT message) {
  for (const ButtonMessage& m : kButtonMessages)
    if (m.message == message) return &m;
  return nullptr;
}

// The tray reports the mouse message it saw as the second parameter.
void TrayAction(LPARAM mouse, PointerAction& action, unsigned& button) {
  const ButtonMessage* m = FindButtonMessage(UINT(LOWORD(mouse)));
  if (m != nullptr) {
    action = m->action;
    button = m->button;
  } else {
    action = PointerAction::Move;
    button = kButtonNone;
  }
}

// WMSZ_LEFT (1) to WMSZ_BOTTOMRIGHT (8) as the port's edges.
int EdgeOfSizing(WPARAM command) {
  switch (command & 0x0F) {
    case WMSZ_LEFT:
      return int(Edge::Left);
    case WMSZ_RIGHT:
      return int(Edge::Right);
    case WMSZ_TOP:
      return int(Edge::Top);
    case WMSZ_TOPLEFT:
      return int(Edge::TopLeft);
    case WMSZ_TOPRIGHT:
      return int(Edge::TopRight);
    case WMSZ_BOTTOM:
      return int(Edge::Bottom);
    case WMSZ_BOTTOMLEFT:
      return int(Edge::BottomLeft);
    case WMSZ_BOTTOMRIGHT:
      return int(Edge::BottomRight);
    default:
      return int(Edge::BottomRight);
  }
}

} // namespace

// ---- the queue hook and how a message came ----

LRESULT CALLBACK Win32Procedures::GetMessageHook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION && wparam == PM_REMOVE) {
    const MSG* m = reinterpret_cast<const MSG*>(lparam);
    tRetrieved = {m->hwnd, m->message, m->wParam, m->lParam, true};
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

void Win32Procedures::ForgetRetrieved() { tRetrieved.valid = false; }

Delivery Win32Procedures::DeliveryOf(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // InSendMessageEx says 0 for a posted message and for a send from this thread alike; only
  // the hook knows the message left the queue (a modal loop dispatching it, say).
  const Retrieved& r = tRetrieved;
  if (r.valid && r.hwnd == hwnd && r.message == message && r.wparam == wparam && r.lparam == lparam) {
    tRetrieved.valid = false;
    return Delivery::Posted;
  }
  if ((InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_NOTIFY | ISMEX_CALLBACK | ISMEX_REPLIED)) != 0)
    return Delivery::SentFromOtherThread;
  return Delivery::Sent;
}

// ---- the window table ----

void Win32Procedures::Adopt(Win32Ui& ui, Win32Window* window) { ui.mWindows[window->id].reset(window); }

void Win32Procedures::Forget(Win32Ui& ui, WindowId window) {
  auto it = ui.mWindows.find(window);
  if (it == ui.mWindows.end()) return;
  if (ui.mFocusReported == window) ui.mFocusReported = kNoWindow;
  if (ui.mPointerWindow == window) ui.mPointerWindow = kNoWindow;
  ui.mWindows.erase(it);
}

bool Win32Procedures::Deliver(Win32Ui& ui, WindowId window, const Event& event) {
  Win32Window* w = ui.Find(window);
  if (w == nullptr || w->handler == nullptr) return false;
  return w->handler->OnEvent(window, event);
}

void Win32Procedures::ReportPlace(Win32Ui& ui, WindowId window) {
  Win32Window* w = ui.Find(window);
  if (w == nullptr) return;
  HWND hwnd = w->hwnd;
  if (IsIconic(hwnd)) {
    // The system parks a minimised window far off screen; the port keeps its place.
    if (!w->minimized) {
      w->minimized = true;
      Deliver(ui, window, Event::Sized({0, 0}, SizeState::Minimized));
    }
    return;
  }
  const Rect now = OuterRect(hwnd);
  const Rect before = w->rect;
  const bool wasMinimized = w->minimized;
  w->rect = now;
  w->minimized = false;
  const bool sized = before.Width() != now.Width() || before.Height() != now.Height();
  if (sized) Invalidate(ui, window);
  if (sized && w->pageResized) {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    w->pageResized({int(client.right), int(client.bottom)});
  }
  for (auto& [id, record] : ui.mWindows)
    if (record->companionOf == window && (before.left != now.left || before.top != now.top))
      SetWindowPos(record->hwnd, nullptr, OuterRect(record->hwnd).left + now.left - before.left,
                   OuterRect(record->hwnd).top + now.top - before.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (before.left != now.left || before.top != now.top) Deliver(ui, window, Event::Moved({now.left, now.top}));
  if ((sized || wasMinimized) && ui.Find(window) != nullptr)
    Deliver(ui, window,
            Event::Sized({now.Width(), now.Height()}, IsZoomed(hwnd) ? SizeState::Maximized : SizeState::Normal));
}

void Win32Procedures::Invalidate(Win32Ui& ui, WindowId window) { ui.Invalidate(window, {}); }

// ---- the window procedure ----

namespace {

LRESULT NonClientSize(Win32Window& w, WPARAM wparam, LPARAM lparam) {
  const Insets insets = Win32Procedures::InsetsOf(w);
  HWND hwnd = w.hwnd;
  if (wparam != FALSE) w.frameInsets = insets;
  if (insets.IsZero() || wparam == FALSE) return DefWindowProcW(hwnd, WM_NCCALCSIZE, wparam, lparam);
  auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
  RECT& proposed = params->rgrc[0];
  const bool maximized = IsZoomed(hwnd) != FALSE;
  if (HasSystemFrame(hwnd)) {
    // The proposed rectangle is adjusted first; the system then takes its frame off it.
    const bool resizable = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_THICKFRAME) != 0;
    const NonClientInput input = InputFromInsets(insets, SystemFrameOf(hwnd), resizable, maximized);
    proposed = ToRECT(AdjustProposedRect(FromRECT(proposed), input, w.titleExtra));
    return DefWindowProcW(hwnd, WM_NCCALCSIZE, wparam, lparam);
  }
  // No system frame: the model's insets are the whole non-client area.
  const Rect window = FromRECT(proposed);
  const Rect area = ClientAreaIn({window.Width(), window.Height()}, insets, maximized, {});
  proposed = ToRECT({window.left + area.left, window.top + area.top, window.left + area.right,
                     window.top + std::max(area.bottom, area.top)});
  return 0;
}

LRESULT MinMaxInfo(Win32Ui& ui, Win32Window& w, LPARAM lparam) {
  HWND hwnd = w.hwnd;
  DefWindowProcW(hwnd, WM_GETMINMAXINFO, 0, lparam);
  auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
  if (w.handler != nullptr) {
    const Size least = w.handler->MinimumSize();
    if (least.width > 0 && least.height > 0) info->ptMinTrackSize = {least.width, least.height};
  }
  if (w.kind == WindowKind::Child) return 0;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  Rect work = ui.WorkArea(), screen{0, 0, ui.ScreenSize().width, ui.ScreenSize().height};
  if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
    work = FromRECT(monitor.rcWork);
    screen = FromRECT(monitor.rcMonitor);
  }
  const bool customFrame = !Win32Procedures::InsetsOf(w).IsZero();
  Rect maximized = work;
  if (HasSystemFrame(hwnd)) {
    if (!customFrame) return 0; // the system's own frame, the system's own place
    // The frame lies off screen; the title bar and the task bar stay visible.
    const bool resizable = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_THICKFRAME) != 0;
    maximized = MaximizedWindowRect(work, SystemFrameOf(hwnd), resizable);
  }
  info->ptMaxPosition = {maximized.left - screen.left, maximized.top - screen.top};
  info->ptMaxSize = {maximized.Width(), maximized.Height()};
  info->ptMaxTrackSize.x = std::max(info->ptMaxTrackSize.x, LONG(maximized.Width()));
  info->ptMaxTrackSize.y = std::max(info->ptMaxTrackSize.y, LONG(maximized.Height()));
  return 0;
}

} // namespace

LRESULT CALLBACK Win32Procedures::Window(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* created = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* record = static_cast<Win32Window*>(created->lpCreateParams);
    if (record != nullptr) {
      record->hwnd = hwnd;
      record->id = Id(hwnd);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
      Adopt(*record->ui, record);
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  auto* w = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (w == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  Win32Ui& ui = *w->ui;
  const WindowId id = w->id;
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    Forget(ui, id);
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  IWindowHandler* handler = w->handler;

  if (IsBusMessage(message)) {
    const Delivery delivery = DeliveryOf(hwnd, message, wparam, lparam);
    std::intptr_t result = 0;
    if (handler == nullptr) return 0;
    const Message bus{id, _dword(message), std::uintptr_t(wparam), std::intptr_t(lparam), delivery};
    return handler->OnMessage(id, bus, result) ? LRESULT(result) : 0;
  }
  if (const ButtonMessage* button = FindButtonMessage(message)) {
    PointerEvent pointer;
    pointer.action = button->action;
    pointer.button = button->button;
    pointer.position = button->nonClient ? FromScreen(hwnd, lparam) : FromClient(hwnd, lparam);
    pointer.modifiers = Modifiers();
    if (pointer.action == PointerAction::Press) ui.mButtons |= button->button;
    if (pointer.action == PointerAction::Release) ui.mButtons &= ~button->button;
    pointer.buttons = ui.mButtons;
    // The client keeps the pointer while a button is held, as other systems do.
    if (!button->nonClient && pointer.action == PointerAction::Press) SetCapture(hwnd);
    if (!button->nonClient && pointer.action == PointerAction::Release && ui.mButtons == 0 && GetCapture() == hwnd)
      ReleaseCapture();
    const bool consumed = Deliver(ui, id, Event::Pointer(pointer));
    // What the model left of a press on its frame is the system's: a move or size drag.
    if (button->nonClient && !consumed) return DefWindowProcW(hwnd, message, wparam, lparam);
    return 0;
  }

  switch (message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: {
      const bool nonClient = message == WM_NCMOUSEMOVE;
      TRACKMOUSEEVENT track{sizeof(track), DWORD(TME_LEAVE | (nonClient ? TME_NONCLIENT : 0)), hwnd, 0};
      TrackMouseEvent(&track);
      ui.mPointerWindow = id;
      PointerEvent pointer;
      pointer.action = PointerAction::Move;
      pointer.position = nonClient ? FromScreen(hwnd, lparam) : FromClient(hwnd, lparam);
      pointer.modifiers = Modifiers();
      pointer.buttons = ui.mButtons;
      Deliver(ui, id, Event::Pointer(pointer));
      return nonClient ? DefWindowProcW(hwnd, message, wparam, lparam) : 0;
    }
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE: {
      PointerEvent pointer;
      pointer.action = PointerAction::Leave;
      pointer.position = {-1, -1};
      pointer.buttons = ui.mButtons;
      Deliver(ui, id, Event::Pointer(pointer));
      return 0;
    }
    case WM_MOUSEWHEEL: {
      PointerEvent pointer;
      pointer.action = PointerAction::Wheel;
      pointer.position = FromScreen(hwnd, lparam);
      pointer.modifiers = Modifiers();
      pointer.buttons = ui.mButtons;
      pointer.wheel = GET_WHEEL_DELTA_WPARAM(wparam) / WHEEL_DELTA;
      return Deliver(ui, id, Event::Pointer(pointer)) ? 0 : DefWindowProcW(hwnd, message, wparam, lparam);
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      KeyEvent key;
      key.down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
      key.key = KeyOfVirtualKey(_dword(wparam));
      key.modifiers = Modifiers();
      // TranslateMessage queued what the key types before this key message was dispatched.
      MSG typed;
      if (key.down && PeekMessageW(&typed, hwnd, WM_CHAR, WM_CHAR, PM_REMOVE) && typed.wParam >= 0x20 &&
          typed.wParam != 0x7F)
        key.text.push_back(char16_t(typed.wParam));
      const bool used = Deliver(ui, id, Event::Key(key));
      // Alt+F4 is the system's close gesture, as a window manager's is on X: whatever the model
      // did with the key (the game's surface passes every key to the plug-in), the system still
      // asks the top-level window to close, and its model decides what closing means.
      if (used && !(message == WM_SYSKEYDOWN && wparam == VK_F4)) return 0;
      return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    case WM_SETCURSOR: {
      if (reinterpret_cast<HWND>(wparam) != hwnd || handler == nullptr) break;
      POINT screen{};
      GetCursorPos(&screen);
      CursorKind cursor = CursorKind::Arrow;
      if (!handler->CursorAt(FromScreen(hwnd, MAKELPARAM(screen.x, screen.y)), cursor)) break;
      ui.SetCursor(cursor);
      return TRUE;
    }
    case WM_NCHITTEST: {
      const LRESULT system = DefWindowProcW(hwnd, message, wparam, lparam);
      if (handler == nullptr) return system;
      // Without a frame of its own the model leaves the system's frame to the system.
      if (InsetsOf(*w).IsZero() && system != HTCLIENT) return system;
      return HitCodeFor(handler->HitTest(FromScreen(hwnd, lparam)));
    }
    case WM_NCCALCSIZE:
      return NonClientSize(*w, wparam, lparam);
    case WM_NCPAINT:
      if (InsetsOf(*w).IsZero()) break;
      PaintFrame(ui, *w);
      return 0;
    case WM_NCACTIVATE:
      if (InsetsOf(*w).IsZero()) break;
      // The system's caption is never drawn over the model's title bar.
      PaintFrame(ui, *w);
      return TRUE;
    case WM_GETMINMAXINFO:
      return MinMaxInfo(ui, *w, lparam);
    case WM_WINDOWPOSCHANGED:
      // Reported here as the port's move and size (outer rectangle), not as WM_MOVE/WM_SIZE.
      ReportPlace(ui, id);
      return 0;
    case WM_SYSCOMMAND: {
      const WPARAM command = wparam & 0xFFF0;
      if (command != SC_MOVE && command != SC_SIZE) break;
      if (ui.onDragBegun) ui.onDragBegun(id, command == SC_MOVE ? -1 : EdgeOfSizing(wparam));
      if (ui.skipSystemDrags) return 0;
      break;
    }
    case WM_CONTEXTMENU: {
      // Over a frame the model draws itself there is no system menu.
      if (handler == nullptr || InsetsOf(*w).IsZero() || lparam == -1) break;
      if (handler->HitTest(FromScreen(hwnd, lparam)).kind != HitKind::Client) return 0;
      break;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (w->nativeContent) break;
      return HandlePaint(ui, *w);
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        // The focus leaves with the activation, before it.
        const WindowId focused = ui.mFocusReported;
        if (focused != kNoWindow && (focused == id || IsChild(hwnd, Hwnd(focused)))) {
          ui.mFocusReported = kNoWindow;
          Deliver(ui, focused, Event::Focused(false));
        }
        Deliver(ui, id, Event::Activated(false));
      } else {
        Deliver(ui, id, Event::Activated(true));
      }
      break; // the system moves the keyboard focus
    case WM_SETFOCUS:
      if (ui.mFocusReported != id) {
        if (ui.mFocusReported != kNoWindow) Deliver(ui, ui.mFocusReported, Event::Focused(false));
        ui.mFocusReported = id;
        Deliver(ui, id, Event::Focused(true));
      }
      return 0;
    case WM_KILLFOCUS:
      if (ui.mFocusReported == id) {
        ui.mFocusReported = kNoWindow;
        Deliver(ui, id, Event::Focused(false));
      }
      return 0;
    case WM_CLOSE:
      if (Deliver(ui, id, Event::CloseRequest())) return 0;
      break;
    case WM_TIMER:
      Deliver(ui, id, Event::WithId(EventKind::Timer, int(wparam)));
      return 0;
    case WM_HOTKEY:
      Deliver(ui, id, Event::WithId(EventKind::HotKey, int(wparam)));
      return 0;
    case WM_COMMAND:
      if (lparam != 0) break; // a control's notification
      Deliver(ui, id, Event::WithId(EventKind::Command, int(LOWORD(wparam))));
      return 0;
    default:
      if (message == kWmTrayNotify) {
        Event tray = Event::WithId(EventKind::Tray, int(wparam));
        TrayAction(lparam, tray.trayAction, tray.trayButton);
        Deliver(ui, id, tray);
        return 0;
      }
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

} // namespace Zolva::Ui
