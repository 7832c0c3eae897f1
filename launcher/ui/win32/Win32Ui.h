#pragma once
// The UI port on Win32. Every port window is a real window of one of the shell's three classes;
// the window procedure turns the system's messages into the port's typed events and carries out
// the models' answers (the non-client protocol, cursors, minimum sizes, the maximised place).
// Painting is retained: a paint pass draws into the window's GDI+ canvas (a 32-bit DIB), which
// WM_PAINT and WM_NCPAINT show, or which UpdateLayeredWindow composes with per-pixel alpha.
// The bus rides on the thread's queue (PostMessageW); a WH_GETMESSAGE hook on the pump's thread
// tells queued messages from sends, also inside the system's modal loops.
#include <windows.h>

#include "launcher/ui/UiPort.h"

// <windows.h> maps the port's names onto its A/W functions: take them back, whichever header
// came first (a later #include <windows.h> changes nothing).
#undef CreateWindow
#undef MessageBox
#undef LoadImage
#undef DrawText

#include <functional>
#include <map>
#include <memory>

namespace Zolva::Ui {

struct Win32Window;
struct Win32Procedures;

class Win32Ui final : public IUiPort {
public:
  // On the user-interface thread, which becomes the pump's: registers the window classes,
  // starts GDI+ and hooks the thread's queue. One per thread.
  Win32Ui();
  ~Win32Ui() override;
  Win32Ui(const Win32Ui&) = delete;
  Win32Ui& operator=(const Win32Ui&) = delete;

  Capabilities GetCapabilities() override;
  WindowId CreateWindow(const WindowSpec& spec) override;
  void DestroyWindow(WindowId window) override;
  bool WindowExists(WindowId window) override;
  void Show(WindowId window, ShowMode mode) override;
  bool IsVisible(WindowId window) override;
  bool IsMinimized(WindowId window) override;
  bool IsMaximized(WindowId window) override;
  void Move(WindowId window, const Rect& rect) override;
  Rect GetWindowRect(WindowId window) override;
  Rect GetClientRect(WindowId window) override;
  Insets MaximizedOverhang(WindowId window) override;
  void SetParent(WindowId window, WindowId parent, bool toolWindow) override;
  WindowId GetParent(WindowId window) override;
  void SetTitle(WindowId window, const char16_t* title) override;
  void SetIcon(WindowId window, IconName icon) override;
  void Invalidate(WindowId window, const Rect& rect) override;
  void Update(WindowId window) override;
  void Focus(WindowId window) override;
  WindowId GetForeground() override;
  void SetRegion(WindowId window, const Rect* rects, int count) override;

  bool Post(WindowId window, _dword message, std::uintptr_t wparam, std::intptr_t lparam) override;
  std::intptr_t Send(WindowId window, _dword message, std::uintptr_t wparam, std::intptr_t lparam) override;
  void PostQuit(int exitCode) override;
  bool TakeMessage(Message& message) override;
  void Dispatch(const Message& message) override;
  void WaitForEvents(_dword milliseconds) override;
  _dword Tick() override;
  bool SetTimer(WindowId window, _dword id, _dword milliseconds) override;
  void KillTimer(WindowId window, _dword id) override;

  MessageAnswer MessageBox(WindowId owner, const char16_t* text, const char16_t* caption, MessageButtons buttons,
                           MessageIcon icon) override;
  void SetCursor(CursorKind cursor) override;

  WindowId CreateControl(ControlKind kind, WindowId parent, const Rect& rect, const char16_t* text,
                         const char16_t* fontFace, int fontSize) override;
  void SetCheck(WindowId control, bool checked) override;
  bool GetCheck(WindowId control) override;
  void SetHotkey(WindowId control, HotKey key) override;
  HotKey GetHotkey(WindowId control) override;
  void ComboClear(WindowId control) override;
  void ComboAdd(WindowId control, const char16_t* text) override;
  int ComboSelection(WindowId control) override;
  void ComboSelect(WindowId control, int index) override;

  bool AddTrayIcon(WindowId window, _dword id, const char16_t* tip) override;
  void RemoveTrayIcon(WindowId window, _dword id) override;
  bool RegisterHotKey(WindowId window, int id, HotKey key) override;
  void UnregisterHotKey(WindowId window, int id) override;
  Size ScreenSize() override;
  Rect WorkArea() override;

  IBrowserView* HostPage(WindowId owner, const Rect& rect) override;
  WindowId CreateGameSurface(WindowId parent, const Rect& rect, IWindowHandler* handler) override;
  NativeHandle NativeHandleOf(WindowId window) override;
  WString CookiesFor(const char16_t* url) override;

  // ---- for the program: the browser host lives in its own library ----
  // Makes the view of a hosted page in pageWindow, a window of the class "Zolva Web Window" the
  // backend made for it (a child over the owner, or a pop-up that follows a layered owner).
  // Without a factory HostPage hosts nothing.
  using PageFactory = std::function<IBrowserView*(WindowId pageWindow)>;
  void SetPageFactory(PageFactory factory) { mPageFactory = std::move(factory); }
  // The view learns the page window's new client size here (its control follows it).
  void WatchPageSize(WindowId pageWindow, std::function<void(Size)> resized);
  // The view sees every key-down for its window or a window inside it before the pump
  // translates and dispatches it (the page's own accelerators); a key it used goes no further.
  void WatchPageKeys(WindowId pageWindow, std::function<bool(const MSG&)> keyDown);

  // ---- for tests ----
  // Told when a press the model left is handed to the system as a move (edge < 0) or resize.
  std::function<void(WindowId, int edge)> onDragBegun;
  // Tests drive input with messages, not a real mouse: the system's modal move/size loop
  // would wait for a button release that never comes, so it is skipped while this is set.
  bool skipSystemDrags = false;
  // A window's canvas pixel (window coordinates) as 0xAARRGGBB, not premultiplied; 0 outside.
  _dword CanvasPixel(WindowId window, int x, int y);

private:
  friend struct Win32Procedures;
  Win32Window* Find(WindowId window);
  bool RouteKeyDown(const MSG& message);

  std::map<WindowId, std::unique_ptr<Win32Window>> mWindows;
  PageFactory mPageFactory;
  std::uintptr_t mGdiplusToken = 0;
  void* mGetMessageHook = nullptr;
  unsigned long mThreadId = 0;
  bool mQuitPending = false;
  int mQuitCode = 0;
  WindowId mFocusReported = kNoWindow; // the window last told Focus(true)
  WindowId mPointerWindow = kNoWindow; // the window with the mouse tracked for leaving
  unsigned mButtons = 0;
};

} // namespace Zolva::Ui
