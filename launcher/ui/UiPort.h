#pragma once
// The UI port: everything the shell needs from a window system, and nothing more. The shell's
// models make every decision; a backend (Win32, GTK, or the in-memory fake of the tests) only
// carries the calls out and turns its own events into calls on the window handlers.
#include "Common/Types.h"
#include "Common/WString.h"
#include "launcher/ui/Messages.h"

#include "Common/Array.h"

#include <cstdint>

// <windows.h> maps these names onto its A/W functions; the port keeps its own names.
#ifdef CreateWindow
#undef CreateWindow
#endif
#ifdef MessageBox
#undef MessageBox
#endif
#ifdef LoadImage
#undef LoadImage
#endif
#ifdef DrawText
#undef DrawText
#endif

namespace Zolva::Ui {

using WindowId = std::uintptr_t;   // HWND on Windows, a backend key elsewhere; 0 = none
inline constexpr WindowId cNoWindow = 0;

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct Size {
  int width = 0, height = 0;
};

// The three window classes of the shell.
enum class WindowClass { Main, Frame, Web };

// How a window sits on the desktop; the backend maps these to its own styles.
enum class WindowKind {
  Overlapped,   // a normal top-level window
  Popup,        // top-level without frame
  ToolWindow,   // top-level without frame and without a task-bar entry
  Child,        // inside its parent
};

enum class ShowMode { Hide, Show, ShowMaximized, Minimize, Restore };

enum class CursorKind { Arrow, Hand };

enum class ControlKind { ComboBox, CheckBox, HotkeyBox };

struct Message {
  WindowId window = cNoWindow;
  _dword message = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
};

// What the window system puts around a captioned window (sizing frame for resizable windows,
// dialog frame otherwise). A backend without a system frame answers zeros.
struct SystemFrame {
  int sizingX = 0, sizingY = 0;
  int dialogX = 0, dialogY = 0;
  int captionHeight = 0;
  bool titleBarEmpty = true;   // the window has no system title bar to measure
};

// Messages whose lparam points at a record: backends translate their own structures to these.
struct NcCalcSize {   // cWmNcCalcSize: the proposed window rectangle, changed in place
  Rect proposed;
};
struct MinMaxInfo {   // cWmGetMinMaxInfo: the smallest size the user may drag the window to
  Size minTrack;
};

// A window procedure in model terms. Returns true when it handled the message (result set).
class IWindowHandler {
public:
  virtual ~IWindowHandler() = default;
  virtual bool OnMessage(WindowId window, const Message& message, std::intptr_t& result) = 0;
};

struct WindowSpec {
  WindowClass windowClass = WindowClass::Frame;
  WindowKind kind = WindowKind::Popup;
  WindowId parent = cNoWindow;
  Rect rect;                    // screen coordinates (parent client coordinates for children)
  WString title;
  _dword flags = 0;             // class-specific: the main window's style bits
  bool layered = false;         // per-pixel alpha composition
  IWindowHandler* handler = _null;
};

// Drawing surface of one paint pass (skin images, text, fills).
class ICanvas {
public:
  virtual ~ICanvas() = default;
  virtual int LoadImage(const void* pngBytes, _dword size) = 0;   // 0 when undecodable
  virtual Size ImageSize(int image) = 0;
  virtual void DrawImage(int image, const Rect& destination, const Rect* source) = 0;
  virtual void FillRect(const Rect& rect, _dword colour) = 0;
  virtual void DrawText(const char16_t* text, const Rect& box, const char16_t* face, int size,
                        _dword colour, int alignment) = 0;
  virtual Size MeasureText(const char16_t* text, const char16_t* face, int size) = 0;
};

// Events of an embedded page.
class IBrowserEvents {
public:
  virtual ~IBrowserEvents() = default;
  // Return false to cancel the navigation.
  virtual bool OnBeforeNavigate(const char16_t* url) = 0;
  virtual void OnNavigateComplete(const char16_t* url) = 0;
  virtual void OnDocumentComplete(const char16_t* url) = 0;
  // window.external: one of the page interface's calls with its text argument.
  virtual void OnExternalCall(const char16_t* name, const char16_t* argument) = 0;
};

// One embedded page (the platform's web view) hosted in a window.
class IBrowserView {
public:
  virtual ~IBrowserView() = default;
  virtual WindowId Window() = 0;
  virtual void SetEvents(IBrowserEvents* events) = 0;
  virtual bool Navigate(const char16_t* url) = 0;
  virtual WString Location() = 0;
  virtual int ReadyState() = 0;   // 4 = complete
  virtual void Refresh() = 0;
  // The options 'a', 'm', 's', 'c' of the browser host.
  virtual void SetOption(char16_t option, bool enabled) = 0;
  // The name="value" pairs of the page's param elements, across frames.
  virtual bool CollectParams(Array<WString>& names, Array<WString>& values) = 0;
  virtual void Destroy() = 0;   // the view deletes itself
};

class IUiPort {
public:
  virtual ~IUiPort() = default;

  // ---- windows ----
  virtual WindowId CreateWindow(const WindowSpec& spec) = 0;
  virtual void DestroyWindow(WindowId window) = 0;
  virtual bool WindowExists(WindowId window) = 0;
  virtual void Show(WindowId window, ShowMode mode) = 0;
  virtual bool IsVisible(WindowId window) = 0;
  virtual bool IsMinimized(WindowId window) = 0;
  virtual bool IsMaximized(WindowId window) = 0;
  virtual void Move(WindowId window, const Rect& rect) = 0;
  virtual Rect GetWindowRect(WindowId window) = 0;
  virtual Rect GetClientRect(WindowId window) = 0;
  // Re-parents: a visible child (no extended style) or, with parent 0, a top-level pop-up
  // (tool window when toolWindow is set).
  virtual void SetParent(WindowId window, WindowId parent, bool toolWindow) = 0;
  virtual WindowId GetParent(WindowId window) = 0;
  virtual WindowId GetFirstChild(WindowId window) = 0;
  virtual void SetTitle(WindowId window, const char16_t* title) = 0;
  virtual void SetIcon(WindowId window, int resourceId) = 0;
  virtual void Update(WindowId window) = 0;
  virtual void Invalidate(WindowId window) = 0;
  virtual void Focus(WindowId window) = 0;
  virtual WindowId GetForeground() = 0;
  // Clips the window to the union of the rectangles (window coordinates); the window is painted
  // opaquely from then on. No rectangles removes the clip.
  virtual void SetRegion(WindowId window, const Rect* rects, int count) = 0;
  virtual SystemFrame FrameMetrics(WindowId window) = 0;

  // ---- messages and time ----
  virtual bool Post(WindowId window, _dword message, std::uintptr_t wparam, std::intptr_t lparam) = 0;
  virtual std::intptr_t Send(WindowId window, _dword message, std::uintptr_t wparam,
                             std::intptr_t lparam) = 0;
  virtual void PostQuit(int exitCode) = 0;
  // Takes the next message of the thread's queue (with removal); false when it is empty.
  virtual bool TakeMessage(Message& message) = 0;
  // Translates and dispatches a taken message to its window's handler.
  virtual void Dispatch(const Message& message) = 0;
  // The window system's own answer to a message (a handler that adjusts it, e.g. a hit test).
  virtual std::intptr_t CallDefault(const Message& message) = 0;
  virtual void Sleep(_dword milliseconds) = 0;   // alertable
  virtual _dword Tick() = 0;                     // milliseconds since the system started
  virtual bool SetTimer(WindowId window, _dword id, _dword milliseconds) = 0;
  virtual void KillTimer(WindowId window, _dword id) = 0;

  // ---- user interaction ----
  virtual int MessageBox(WindowId owner, const char16_t* text, const char16_t* caption,
                         _dword flags) = 0;
  virtual void SetCursor(CursorKind cursor) = 0;

  // ---- native controls ----
  virtual WindowId CreateControl(ControlKind kind, WindowId parent, const Rect& rect,
                                 const char16_t* text, const char16_t* fontFace, int fontSize) = 0;
  virtual void SetCheck(WindowId control, bool checked) = 0;
  virtual bool GetCheck(WindowId control) = 0;
  virtual void SetHotkey(WindowId control, _dword code) = 0;
  virtual _dword GetHotkey(WindowId control) = 0;
  virtual void ComboClear(WindowId control) = 0;
  virtual void ComboAdd(WindowId control, const char16_t* text) = 0;
  virtual int ComboSelection(WindowId control) = 0;

  // ---- tray icon, global hot key, screen ----
  virtual bool AddTrayIcon(WindowId window, _dword id, const char16_t* tip) = 0;
  virtual void RemoveTrayIcon(WindowId window, _dword id) = 0;
  virtual bool RegisterHotKey(WindowId window, int id, _dword code) = 0;
  virtual void UnregisterHotKey(WindowId window, int id) = 0;
  virtual Size ScreenSize() = 0;
  virtual Rect WorkArea() = 0;

  // ---- drawing and pages ----
  // The canvas of the window's current paint pass; null outside one.
  virtual ICanvas* Canvas(WindowId window) = 0;
  virtual IBrowserView* CreateBrowserView(WindowId host, const Rect& rect) = 0;
};

} // namespace Zolva::Ui
