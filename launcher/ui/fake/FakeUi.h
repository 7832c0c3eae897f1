#pragma once
// The in-memory backend: windows are records, the message queue is real, pages follow a
// script the test writes, and time only moves when the shell sleeps. Everything the shell
// asked for stays recorded so tests and the script checker can look at it.
#include "launcher/ui/UiPort.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zolva::Ui {

struct FakeControl {
  ControlKind kind = ControlKind::CheckBox;
  bool checked = false;
  _dword hotkey = 0;
  std::vector<std::u16string> items;
  int selection = -1;
  std::u16string fontFace;
  int fontSize = 0;
};

struct FakeWindow {
  WindowId id = cNoWindow;
  WindowClass windowClass = WindowClass::Frame;
  WindowKind kind = WindowKind::Popup;
  WindowId parent = cNoWindow;
  Rect rect;
  std::u16string title;
  _dword flags = 0;
  bool layered = false;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool toolWindow = false;
  int icon = 0;
  int updates = 0;
  IWindowHandler* handler = _null;
  std::unique_ptr<FakeControl> control;
  bool hasRegion = false;
  std::vector<Rect> region;
};

// What a scripted page does when it is loaded.
struct FakePage {
  std::vector<std::pair<std::u16string, std::u16string>> params;   // its param elements
  std::u16string redirect;                                          // navigates there next
};

class FakeUi;

class FakeBrowserView final : public IBrowserView {
public:
  FakeBrowserView(FakeUi& ui, WindowId window) : mUi(ui), mWindow(window) {}
  WindowId Window() override { return mWindow; }
  void SetEvents(IBrowserEvents* events) override { mEvents = events; }
  bool Navigate(const char16_t* url) override;
  WString Location() override { return WString(mLocation.c_str()); }
  int ReadyState() override { return mReady; }
  void Refresh() override;
  void SetOption(char16_t option, bool enabled) override;
  bool CollectParams(Array<WString>& names, Array<WString>& values) override;
  void Destroy() override;

  // Runs one queued navigation (called from the fake message pump).
  void RunNavigation(const std::u16string& url);
  std::vector<std::u16string> visited;
  std::u16string disabledOptions;
  int refreshes = 0;

private:
  FakeUi& mUi;
  WindowId mWindow;
  IBrowserEvents* mEvents = _null;
  std::u16string mLocation;
  int mReady = 0;
};

class FakeUi final : public IUiPort {
public:
  FakeUi();
  ~FakeUi() override;

  // ---- set-up by tests ----
  Size screen{1920, 1080};
  Rect workArea{0, 0, 1920, 1040};
  _dword clock = 1000;                 // Tick() value; moves only with Sleep
  _dword giveUpAfter = 600000;         // fake milliseconds without a quit before the pump stops
  int messageBoxAnswer = 1;            // IDOK
  // Called once when the pump gave up waiting (no quit within giveUpAfter); a harness uses it
  // to make the shell leave its loops.
  std::function<void()> onGiveUp;
  void AddPage(const std::u16string& url, FakePage page) { mPages[url] = std::move(page); }
  // Runs action once the clock reaches at (from the idle sleeps of the shell).
  void At(_dword at, std::function<void()> action);
  // The mouse at a point of the window's client area, as a desktop reports it: a hit test (in
  // screen coordinates), the cursor query, then the move, press or release itself.
  void MouseMove(WindowId window, int x, int y);
  void MouseDown(WindowId window, int x, int y);
  void MouseUp(WindowId window, int x, int y);
  // Moves there, presses and releases the left button.
  void Click(WindowId window, int x, int y);
  std::intptr_t lastHitCode = 0;   // the answer to the last hit test
  SystemFrame systemFrame;          // what FrameMetrics answers
  // The window system's own procedure (CallDefault); answers 0 when unset.
  std::function<std::intptr_t(const Message&)> defaultProcedure;

  // ---- what the shell did ----
  std::map<WindowId, std::unique_ptr<FakeWindow>> windows;
  std::vector<std::u16string> events;   // "create Frame", "show 3", "messagebox ..." ...
  std::vector<std::pair<WindowId, _dword>> trayIcons;
  std::map<int, _dword> hotKeys;
  std::vector<_dword> sleeps;
  int quitCount = 0;
  bool gaveUp = false;
  FakeWindow* Find(WindowId window);
  const FakePage* Page(const std::u16string& url) const;
  void QueueNavigation(FakeBrowserView* view, const std::u16string& url);
  void ForgetView(FakeBrowserView* view);

  // ---- IUiPort ----
  WindowId CreateWindow(const WindowSpec& spec) override;
  void DestroyWindow(WindowId window) override;
  bool WindowExists(WindowId window) override { return Find(window) != _null; }
  void Show(WindowId window, ShowMode mode) override;
  bool IsVisible(WindowId window) override;
  bool IsMinimized(WindowId window) override;
  bool IsMaximized(WindowId window) override;
  void Move(WindowId window, const Rect& rect) override;
  Rect GetWindowRect(WindowId window) override;
  Rect GetClientRect(WindowId window) override;
  void SetParent(WindowId window, WindowId parent, bool toolWindow) override;
  WindowId GetParent(WindowId window) override;
  WindowId GetFirstChild(WindowId window) override;
  void SetTitle(WindowId window, const char16_t* title) override;
  void SetIcon(WindowId window, int resourceId) override;
  void Update(WindowId window) override;
  void Invalidate(WindowId) override {}
  void Focus(WindowId window) override { mFocus = window; }
  WindowId GetForeground() override { return mFocus; }
  void SetRegion(WindowId window, const Rect* rects, int count) override;
  SystemFrame FrameMetrics(WindowId) override { return systemFrame; }

  bool Post(WindowId window, _dword message, std::uintptr_t wparam, std::intptr_t lparam) override;
  std::intptr_t Send(WindowId window, _dword message, std::uintptr_t wparam,
                     std::intptr_t lparam) override;
  void PostQuit(int exitCode) override;
  bool TakeMessage(Message& message) override;
  void Dispatch(const Message& message) override;
  std::intptr_t CallDefault(const Message& message) override {
    return defaultProcedure ? defaultProcedure(message) : 0;
  }
  void Sleep(_dword milliseconds) override;
  _dword Tick() override { return clock; }
  bool SetTimer(WindowId window, _dword id, _dword milliseconds) override;
  void KillTimer(WindowId window, _dword id) override;

  int MessageBox(WindowId owner, const char16_t* text, const char16_t* caption,
                 _dword flags) override;
  void SetCursor(CursorKind cursor) override { lastCursor = cursor; }
  CursorKind lastCursor = CursorKind::Arrow;

  WindowId CreateControl(ControlKind kind, WindowId parent, const Rect& rect, const char16_t* text,
                         const char16_t* fontFace, int fontSize) override;
  void SetCheck(WindowId control, bool checked) override;
  bool GetCheck(WindowId control) override;
  void SetHotkey(WindowId control, _dword code) override;
  _dword GetHotkey(WindowId control) override;
  void ComboClear(WindowId control) override;
  void ComboAdd(WindowId control, const char16_t* text) override;
  int ComboSelection(WindowId control) override;

  bool AddTrayIcon(WindowId window, _dword id, const char16_t* tip) override;
  void RemoveTrayIcon(WindowId window, _dword id) override;
  bool RegisterHotKey(WindowId window, int id, _dword code) override;
  void UnregisterHotKey(WindowId window, int id) override;
  Size ScreenSize() override { return screen; }
  Rect WorkArea() override { return workArea; }

  ICanvas* Canvas(WindowId) override { return _null; }
  IBrowserView* CreateBrowserView(WindowId host, const Rect& rect) override;

private:
  struct Timer {
    WindowId window;
    _dword id, period, due;
  };
  struct Scheduled {
    _dword at;
    std::function<void()> action;
  };
  struct Navigation {
    FakeBrowserView* view;
    std::u16string url;
  };
  void RunDue();
  void Record(const std::u16string& event) { events.push_back(event); }

  WindowId mNext = 0x100;
  WindowId mFocus = cNoWindow;
  std::deque<Message> mQueue;
  bool mQuitPending = false;
  int mQuitCode = 0;
  _dword mWaitedSinceQuit = 0;
  std::vector<Timer> mTimers;
  std::vector<Scheduled> mScheduled;
  std::deque<Navigation> mNavigations;
  std::vector<FakeBrowserView*> mViews;
  std::map<std::u16string, FakePage> mPages;
};

} // namespace Zolva::Ui
