// The message bus, the pump and timers on the thread's Win32 queue.
#include "launcher/ui/win32/Win32Window.h"

namespace Zolva::Ui {

using namespace Win32;

namespace {

bool IsBus(const MSG& m) { return m.message >= WM_USER && m.message < 0xC000 && m.message != kWmTrayNotify; }

} // namespace

bool Win32Ui::Post(WindowId window, _dword message, std::uintptr_t wparam, std::intptr_t lparam) {
  if (window == kNoWindow) return PostThreadMessageW(mThreadId, message, wparam, lparam) != FALSE;
  // Any thread may post; a window that is gone (or never was) refuses.
  if (!IsWindow(Hwnd(window))) return false;
  return PostMessageW(Hwnd(window), message, wparam, lparam) != FALSE;
}

std::intptr_t Win32Ui::Send(WindowId window, _dword message, std::uintptr_t wparam, std::intptr_t lparam) {
  if (!IsWindow(Hwnd(window))) return 0;
  return std::intptr_t(SendMessageW(Hwnd(window), message, wparam, lparam));
}

void Win32Ui::PostQuit(int exitCode) { PostQuitMessage(exitCode); }

// The first page window at or above the key's window sees it first (the control inside it
// is a window of its own); true when the page used it.
bool Win32Ui::RouteKeyDown(const MSG& m) {
  for (HWND up = m.hwnd; up != nullptr; up = GetAncestor(up, GA_PARENT)) {
    Win32Window* w = Find(Id(up));
    if (w != nullptr && w->windowClass == WindowClass::Web && w->pageKeyDown) return w->pageKeyDown(m);
  }
  return false;
}

bool Win32Ui::TakeMessage(Message& message) {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      // The quit is handed out after the paints of an idle queue.
      mQuitPending = true;
      mQuitCode = int(m.wParam);
      continue;
    }
    if (IsBus(m) && (m.hwnd == nullptr || Find(Id(m.hwnd)) != nullptr)) {
      // Taken here, not dispatched: the hook's note of it must not match a later send.
      Win32Procedures::ForgetRetrieved();
      message = {Id(m.hwnd), _dword(m.message), std::uintptr_t(m.wParam), std::intptr_t(m.lParam), Delivery::Posted};
      return true;
    }
    if (m.message == WM_KEYDOWN && RouteKeyDown(m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  Win32Procedures::PaintPending(*this);
  if (mQuitPending) {
    mQuitPending = false;
    message = {kNoWindow, kWmQuit, std::uintptr_t(mQuitCode), 0, Delivery::Posted};
    return true;
  }
  return false;
}

void Win32Ui::Dispatch(const Message& message) {
  Win32Window* w = Find(message.window);
  if (w == nullptr || w->handler == nullptr) return;
  std::intptr_t result = 0;
  w->handler->OnMessage(message.window, message, result);
}

static_assert(kWaitForever == INFINITE); // handed to the system as it is

void Win32Ui::WaitForEvents(_dword milliseconds) {
  MSG m;
  if (mQuitPending || PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) return;
  // Alertable, and woken by input that was already there but not yet looked at.
  MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE | MWMO_ALERTABLE);
}

_dword Win32Ui::Tick() { return _dword(GetTickCount()); }

bool Win32Ui::SetTimer(WindowId window, _dword id, _dword milliseconds) {
  Win32Window* w = Find(window);
  return w != nullptr && ::SetTimer(w->hwnd, UINT_PTR(id), milliseconds, nullptr) != 0;
}

void Win32Ui::KillTimer(WindowId window, _dword id) {
  if (Win32Window* w = Find(window)) ::KillTimer(w->hwnd, UINT_PTR(id));
}

} // namespace Zolva::Ui
