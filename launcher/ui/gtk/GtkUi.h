#pragma once
// The UI port on GTK 3 (X11). Every window is a GtkFixed with its own GDK window (its surface
// and input); a top-level one sits in an undecorated GtkWindow, a child one in its parent's
// GtkFixed. The backend keeps the geometry, visibility and focus the shell asked for and
// reports them to the models before its calls return, as the port promises; what the window
// system does by itself (a drag by the window manager, focus from a click) comes back through
// GTK's signals and is reported when it differs from what the backend already knows.
// Painting is retained: a paint pass draws into the window's cairo canvas, GTK shows it.
#include "launcher/ui/UiPort.h"
#include "launcher/ui/WindowBook.h"
#include "launcher/ui/cairo/CairoCanvas.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

typedef struct _GtkWidget GtkWidget;
typedef union _GdkEvent GdkEvent;

namespace Zolva::Ui {

struct GtkControlState;
struct GtkTrayIcon;
class GtkBrowserView;
class GtkPageContext;

class GtkUi;

struct GtkWindowRecord : WindowPlace {
  GtkUi* ui = nullptr;
  WindowClass windowClass = WindowClass::Frame;
  WindowKind kind = WindowKind::Popup;
  WindowId parent = kNoWindow;
  GtkWidget* area = nullptr; // the window's own surface and input
  GtkWidget* toplevel = nullptr; // the GtkWindow around area; null for a child
  std::unique_ptr<CairoCanvas> canvas; // what the last paint passes drew
  std::unique_ptr<GtkControlState> control;
  GtkBrowserView* page = nullptr; // the page this window hosts, sized with it
  WindowId owner = kNoWindow; // for a child turned pop-up: the top-level window it stays above
  long long ignoreConfigureUntil = 0; // our own moves still echo back until then (µs)
};

class GtkUi final : public IUiPort, IWindowTable {
public:
  // GTK must be initialised (gtk_init_check) before, on this thread: it becomes the pump's.
  GtkUi();
  ~GtkUi() override;
  GtkUi(const GtkUi&) = delete;
  GtkUi& operator=(const GtkUi&) = delete;

  Capabilities GetCapabilities() override;
  WindowId CreateWindow(const WindowSpec& spec) override;
  void DestroyWindow(WindowId window) override;
  bool WindowExists(WindowId window) override { return Find(window) != nullptr; }
  void Show(WindowId window, ShowMode mode) override;
  bool IsVisible(WindowId window) override;
  bool IsMinimized(WindowId window) override;
  bool IsMaximized(WindowId window) override;
  void Move(WindowId window, const Rect& rect) override;
  Rect GetWindowRect(WindowId window) override;
  Rect GetClientRect(WindowId window) override;
  Insets MaximizedOverhang(WindowId) override { return {}; }
  void SetParent(WindowId window, WindowId parent, bool toolWindow) override;
  WindowId GetParent(WindowId window) override;
  void SetTitle(WindowId window, const char16_t* title) override;
  void SetIcon(WindowId window, IconName icon) override;
  void Invalidate(WindowId window, const Rect& rect) override;
  void Update(WindowId window) override;
  void Focus(WindowId window) override;
  // None while another program's window has the keyboard focus, as on Windows.
  WindowId GetForeground() override { return mFocus.Current(); }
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

  // The tray icon is a status-notifier indicator whose menu posts the click's notification
  // (GtkTray.cpp); built without the indicator library, the calls refuse.
  bool AddTrayIcon(WindowId window, _dword id, const char16_t* tip) override;
  void RemoveTrayIcon(WindowId window, _dword id) override;
  static bool TrayAvailable();
  // The icon's menu, for tests that use it as the user would; null when there is no icon.
  GtkWidget* TrayMenuOf(WindowId window, _dword id);
  // Global hot keys are grabbed on the X11 root window (GtkHotKeys.cpp); elsewhere refused.
  bool RegisterHotKey(WindowId window, int id, HotKey key) override;
  void UnregisterHotKey(WindowId window, int id) override;
  // The root window's key press of a grabbed key (GDK's event filter reaches this).
  bool OnGrabbedKey(unsigned keycode, unsigned modifiers);
  Size ScreenSize() override;
  Rect WorkArea() override;

  IBrowserView* HostPage(WindowId owner, const Rect& rect) override;
  WindowId CreateGameSurface(WindowId parent, const Rect& rect, IWindowHandler* handler) override;
  NativeHandle NativeHandleOf(WindowId window) override;
  WString CookiesFor(const char16_t* url) override;
  // Where pages keep cookies and site data; before the first page. Without it they stay in memory.
  void SetPageDataFolder(const std::string& folder) { mPageDataFolder = folder; }
  void ForgetPage(WindowId window); // the view of that window is going

  // The surface of a window, for input a test sends as the user would.
  GtkWidget* AreaOf(WindowId window);
  // Opens a page's accepted new window outside (the desktop's browser); tests take it instead.
  std::function<void(const std::string& uri)> openOutside;
  void OpenOutside(const std::string& uri);
  // Told when the backend hands a press to the window system as a move (edge < 0) or resize.
  std::function<void(WindowId, int edge)> onDragBegun;

  // Signal handlers (GTK's C callbacks reach these).
  void OnDraw(GtkWindowRecord& window, void* cairoContext);
  bool OnInput(GtkWindowRecord& window, GdkEvent* event);
  void OnConfigure(GtkWindowRecord& window);
  bool OnDeleteRequest(GtkWindowRecord& window);
  void OnFocusIn(GtkWindowRecord& window);
  void OnFocusOut();
  void OnFocusSettled(); // after a focus-out, once GTK has handled what came with it
  void OnTimer(WindowId window, _dword id);

private:
  GtkWindowRecord* Find(WindowId window);
  // A child window of the backend's own making (a page's or a control's), or null.
  GtkWindowRecord* CreateChild(WindowClass windowClass, WindowId parent, const Rect& rect);
  std::intptr_t DeliverMessage(const Message& message); // to the window's handler, as it came
  WindowPlace* Place(WindowId window) override { return Find(window); }
  bool Deliver(WindowId window, const Event& event) override;
  void ApplyGeometry(GtkWindowRecord& window);
  Point ClientOrigin(WindowId parent);
  void MakeToplevel(GtkWindowRecord& window, bool toolWindow);
  void Paint(GtkWindowRecord& window);
  void PaintPending();
  bool PaintDue() const; // a shown window has a marked part the pump has not painted yet
  void RaiseOwned(WindowId owner); // pop-ups stay above the window they were taken from
  void RunPendingSources();
  bool QueueEmpty();

  GtkPageContext& Pages();

  std::map<WindowId, std::unique_ptr<GtkWindowRecord>> mWindows;
  std::string mPageDataFolder;
  struct GrabbedKey {
    WindowId window;
    unsigned keycode, modifiers; // X11 key code and Shift/Control/Mod1 mask
  };
  std::map<int, GrabbedKey> mHotKeys;
  // shared_ptr: the icon's type is GtkTray.cpp's own.
  std::map<std::pair<WindowId, _dword>, std::shared_ptr<GtkTrayIcon>> mTrayIcons;
  void RemoveTrayIconsOf(WindowId window);
  bool mRootFilter = false;
  void UngrabAllHotKeys();
  std::unique_ptr<GtkPageContext> mPages;
  WindowId mNext = 1;
  FocusKeeper mFocus;
  WindowId mLeftFrom = kNoWindow; // had the focus when another program took it
  unsigned mFocusCheck = 0; // the GLib source of a pending OnFocusSettled
  std::thread::id mOwner = std::this_thread::get_id();
  std::mutex mQueueLock;
  std::deque<Message> mQueue;
  bool mQuitPending = false;
  int mQuitCode = 0;
  struct TimerKey {
    WindowId window;
    _dword id;
    bool operator<(const TimerKey& o) const { return window != o.window ? window < o.window : id < o.id; }
  };
  std::map<TimerKey, unsigned> mTimers; // GLib source ids
  unsigned long mDelivered = 0; // events handed to models: what ends a wait
  WindowId mPointerWindow = kNoWindow;
  unsigned mButtons = 0;
};

} // namespace Zolva::Ui
