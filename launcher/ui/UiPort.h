#pragma once
// The UI port: everything the shell needs from a window system, and nothing more. The shell's
// models make every decision (what is under the pointer, what to draw, where windows go); a
// backend (Win32, GTK, or the in-memory fake of the tests) carries the calls out and turns its
// own input and window-life notifications into the typed events of Events.h.
#include "Common/Array.h"
#include "Common/Types.h"
#include "Common/WString.h"
#include "launcher/ui/Events.h"
#include "launcher/ui/Messages.h"
#include "launcher/ui/Values.h"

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

using WindowId = std::uintptr_t; // HWND on Windows, a backend key elsewhere; 0 = none
inline constexpr WindowId kNoWindow = 0;

// A handle the game's loader plug-in draws into: an HWND on Windows, an X11 window id under GTK.
using NativeHandle = std::uintptr_t;

// The three window classes of the shell.
enum class WindowClass { Main, Frame, Web };

// How a window sits on the desktop; the backend maps these to its own styles.
enum class WindowKind {
  Overlapped, // a normal top-level window
  Popup, // top-level without frame
  ToolWindow, // top-level without frame and without a task-bar entry
  Child, // inside its parent
};

enum class ShowMode { Hide, Show, ShowMaximized, Minimize, Restore };

enum class ControlKind { ComboBox, CheckBox, HotkeyBox };

// An application message of the message bus: the numbers of the shell's message table
// (kWmUser and above) on every platform, plus the pump's quit.
// How a message reached its window. Some messages carry pointers in their parameters; only a
// synchronous send from the user-interface thread itself can vouch for them (anyone on the
// desktop can post to a window, and another thread's pointer may be gone by now).
enum class Delivery {
  Sent, // Send on the user-interface thread
  Posted, // taken from the queue, whoever put it there
  SentFromOtherThread, // a send from another thread or process
};

// WaitForEvents without a limit (the value Windows gives an endless wait).
inline constexpr _dword kWaitForever = 0xFFFFFFFF;

struct Message {
  WindowId window = kNoWindow;
  _dword message = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
  Delivery delivery = Delivery::Sent;
};

// Drawing surface of one paint pass (skin images, text, fills).
class ICanvas {
public:
  virtual ~ICanvas() = default;
  // PNG, or an animated GIF; 0 when undecodable. A canvas that lives as long as its window
  // gives the same image again for the same bytes rather than keeping a second copy.
  virtual int LoadImage(const void* pngBytes, _dword size) = 0;
  virtual Size ImageSize(int image) = 0;
  virtual void DrawImage(int image, const Rect& destination, const Rect* source) = 0;
  // An animation's frames: how many there are, and which one DrawImage draws (the first until
  // another is chosen). A still picture has one.
  virtual int ImageFrameCount(int /*image*/) { return 1; }
  virtual void SelectImageFrame(int /*image*/, int /*frame*/) {}
  virtual void FillRect(const Rect& rect, _dword colour) = 0;
  // alignment: one of kTextLeft/kTextCenter/kTextRight, optionally with kTextWordBreak.
  virtual void DrawText(const char16_t* text, const Rect& box, const char16_t* face, int size, _dword colour,
                        int alignment) = 0;
  virtual Size MeasureText(const char16_t* text, const char16_t* face, int size) = 0;
};

// Text layout flags of ICanvas::DrawText: the low two bits are the horizontal alignment;
// the flags below break lines between words and centre vertically.
inline constexpr int kTextLeft = 0;
inline constexpr int kTextCenter = 1;
inline constexpr int kTextRight = 2;
inline constexpr int kTextWordBreak = 0x10;
// Centres the lines vertically in the box too (otherwise they start at its top).
inline constexpr int kTextMiddle = 0x04;

// A window's model. Queries answer what the backend asks; events report what happened. Every
// call comes on the thread that runs the pump.
class IWindowHandler {
public:
  virtual ~IWindowHandler() = default;
  // What is under a point of the window (window coordinates). Caption drags the window, an
  // edge resizes it; the backend carries that out its own way.
  virtual HitResult HitTest(Point) { return HitResult::Client(); }
  // What the model draws itself around the client area (title bar and borders).
  virtual Insets FrameInsets() { return {}; }
  // The cursor the model wants at a point; false leaves the cursor to the window system.
  virtual bool CursorAt(Point, CursorKind&) { return false; }
  // The smallest outer size the user may drag the window to; 0 = no limit.
  virtual Size MinimumSize() { return {}; }
  // True when the model consumed the event: for Close, the window system does nothing more.
  virtual bool OnEvent(WindowId window, const Event& event) = 0;
  // Draws the window (window coordinates); the backend clips to dirty and picks the surface
  // (the window itself, or composition with per-pixel alpha for a layered window).
  virtual void OnPaint(WindowId, ICanvas&, const Rect& /*dirty*/) {}
  // An application message from the bus (Post/Send). True when handled, result set.
  virtual bool OnMessage(WindowId, const Message&, std::intptr_t&) { return false; }
};

struct WindowSpec {
  WindowClass windowClass = WindowClass::Frame;
  WindowKind kind = WindowKind::Popup;
  WindowId parent = kNoWindow;
  Rect rect; // screen coordinates (parent client coordinates for children)
  WString title;
  _dword flags = 0; // class-specific: the main window's style bits
  bool layered = false; // per-pixel alpha composition
  IWindowHandler* handler = nullptr;
};

// How far a page has come; the shell only asks whether it is complete.
enum class LoadState { Empty, Loading, Interactive, Complete };

// Options of the browser host, by name.
enum class PageOption {
  Accelerators, // the view's own keyboard shortcuts
  ContextMenu, // the view's own context menu
  ScrollBars,
  ScriptErrors, // dialogs for script errors
};

// Events of an embedded page, per frame. topFrame tells the page's own document from a frame.
class IBrowserEvents {
public:
  virtual ~IBrowserEvents() = default;
  // Return false to cancel the navigation.
  virtual bool OnBeforeNavigate(const char16_t* url, bool topFrame) = 0;
  virtual void OnNavigateComplete(const char16_t* url, bool topFrame) = 0;
  virtual void OnDocumentComplete(const char16_t* url, bool topFrame) = 0;
  virtual void OnNavigateError(const char16_t* url, bool topFrame, int status) = 0;
  // The page's scripts are about to run (the document exists).
  virtual void OnBeforeScriptExecute(bool topFrame) = 0;
  // The page asks for a new window; return false to refuse it.
  virtual bool OnNewWindow(const char16_t* url) = 0;
  // A param element appeared (as pages load, in any frame).
  virtual void OnParam(const char16_t* name, const char16_t* value) = 0;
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
  virtual LoadState State() = 0;
  virtual void Refresh() = 0;
  virtual void SetOption(PageOption option, bool enabled) = 0;
  // The latest name="value" pairs of the page's param elements, across frames, as the view
  // collected them while the page loaded; false before the page is complete.
  virtual bool CollectParams(Array<WString>& names, Array<WString>& values) = 0;
  virtual void Destroy() = 0; // the view deletes itself
};

class IUiPort {
public:
  virtual ~IUiPort() = default;
  virtual Capabilities GetCapabilities() = 0;

  // ---- windows ----
  virtual WindowId CreateWindow(const WindowSpec& spec) = 0;
  virtual void DestroyWindow(WindowId window) = 0;
  virtual bool WindowExists(WindowId window) = 0;
  // Show, Move, Focus and SetParent report back through the handler's events (size, move,
  // activate, focus) before they return, as window systems do.
  virtual void Show(WindowId window, ShowMode mode) = 0;
  virtual bool IsVisible(WindowId window) = 0;
  virtual bool IsMinimized(WindowId window) = 0;
  virtual bool IsMaximized(WindowId window) = 0;
  virtual void Move(WindowId window, const Rect& rect) = 0;
  virtual Rect GetWindowRect(WindowId window) = 0;
  // The client area in client coordinates: the window less the handler's frame insets.
  virtual Rect GetClientRect(WindowId window) = 0;
  // How far a maximised window reaches past the work area on each side (the system frame the
  // window system puts off screen); zeros where there is none.
  virtual Insets MaximizedOverhang(WindowId window) = 0;
  // Re-parents: a visible child (no extended style) or, with parent 0, a top-level pop-up
  // (tool window when toolWindow is set).
  virtual void SetParent(WindowId window, WindowId parent, bool toolWindow) = 0;
  virtual WindowId GetParent(WindowId window) = 0;
  virtual void SetTitle(WindowId window, const char16_t* title) = 0;
  virtual void SetIcon(WindowId window, IconName icon) = 0;
  // Marks part of the window (window coordinates) for the next paint; an empty rectangle
  // marks the whole window.
  virtual void Invalidate(WindowId window, const Rect& rect) = 0;
  // Paints what is marked now instead of when the pump is idle.
  virtual void Update(WindowId window) = 0;
  virtual void Focus(WindowId window) = 0;
  virtual WindowId GetForeground() = 0;
  // Clips the window to the union of the rectangles (window coordinates); the window is painted
  // opaquely from then on. No rectangles removes the clip.
  virtual void SetRegion(WindowId window, const Rect* rects, int count) = 0;

  // ---- the message bus, the pump and time ----
  // Post may be called from any thread; the message is handled on the pump's thread.
  virtual bool Post(WindowId window, _dword message, std::uintptr_t wparam, std::intptr_t lparam) = 0;
  // Send calls the window's handler at once (on the pump's thread only).
  virtual std::intptr_t Send(WindowId window, _dword message, std::uintptr_t wparam, std::intptr_t lparam) = 0;
  virtual void PostQuit(int exitCode) = 0;
  // Takes the next bus message (with removal); false when none is waiting. Window-system
  // events waiting meanwhile are delivered to their handlers first.
  virtual bool TakeMessage(Message& message) = 0;
  // Hands a taken message to its window's handler.
  virtual void Dispatch(const Message& message) = 0;
  // Waits until an event or message arrives, at most that long (alertable); kWaitForever
  // waits for the next one however long it takes (a due timer is an event).
  virtual void WaitForEvents(_dword milliseconds) = 0;
  virtual _dword Tick() = 0; // milliseconds since the system started
  virtual bool SetTimer(WindowId window, _dword id, _dword milliseconds) = 0;
  virtual void KillTimer(WindowId window, _dword id) = 0;

  // ---- user interaction ----
  virtual MessageAnswer MessageBox(WindowId owner, const char16_t* text, const char16_t* caption,
                                   MessageButtons buttons, MessageIcon icon) = 0;
  virtual void SetCursor(CursorKind cursor) = 0;

  // ---- native controls ----
  virtual WindowId CreateControl(ControlKind kind, WindowId parent, const Rect& rect, const char16_t* text,
                                 const char16_t* fontFace, int fontSize) = 0;
  virtual void SetCheck(WindowId control, bool checked) = 0;
  virtual bool GetCheck(WindowId control) = 0;
  virtual void SetHotkey(WindowId control, HotKey key) = 0;
  virtual HotKey GetHotkey(WindowId control) = 0;
  virtual void ComboClear(WindowId control) = 0;
  virtual void ComboAdd(WindowId control, const char16_t* text) = 0;
  virtual int ComboSelection(WindowId control) = 0;
  // Selects the item at index (0 first); an index past the items selects nothing.
  virtual void ComboSelect(WindowId control, int index) = 0;

  // ---- tray icon, global hot key, screen ----
  virtual bool AddTrayIcon(WindowId window, _dword id, const char16_t* tip) = 0;
  virtual void RemoveTrayIcon(WindowId window, _dword id) = 0;
  virtual bool RegisterHotKey(WindowId window, int id, HotKey key) = 0;
  virtual void UnregisterHotKey(WindowId window, int id) = 0;
  virtual Size ScreenSize() = 0;
  virtual Rect WorkArea() = 0;

  // ---- pages and the game ----
  // Hosts a page over owner's client area at rect (owner client coordinates). The backend
  // decides how: a child window, or a pop-up that follows the owner where a child cannot be
  // shown over it (a layered owner on Win32).
  virtual IBrowserView* HostPage(WindowId owner, const Rect& rect) = 0;
  // A native surface inside parent for the game's plug-in to draw into; its handle goes to the
  // plug-in. The window's events go to handler.
  virtual WindowId CreateGameSurface(WindowId parent, const Rect& rect, IWindowHandler* handler) = 0;
  virtual NativeHandle NativeHandleOf(WindowId window) = 0;
  // Cookies the platform's web engine holds for an http(s) URL, HTTP-only ones included, as
  // "name=value; name2=value2". Empty when there are none.
  virtual WString CookiesFor(const char16_t* url) = 0;
};

} // namespace Zolva::Ui
