#pragma once
// The in-memory backend, a small window system of its own: windows are records that report
// their moves, sizes, shows and focus changes to their handlers at once; the client area is
// the window less the model's insets; input goes through the model's hit test and cursor
// query; painting happens only in paint passes on a recording canvas; the message queue is
// real and time moves only while the shell waits. Everything the shell asked for stays
// recorded so tests and the script checker can look at it.
#include "launcher/ui/UiPort.h"
#include "launcher/ui/WindowBook.h"
#include "launcher/ui/recording/RecordingCanvas.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Zolva::Ui {

struct FakeControl {
  ControlKind kind = ControlKind::CheckBox;
  bool checked = false;
  HotKey hotkey;
  std::vector<std::u16string> items;
  int selection = -1;
  std::u16string fontFace;
  int fontSize = 0;
};

// The port's bookkeeping (place, show state, dirty part) plus what the fake records.
struct FakeWindow : WindowPlace {
  WindowClass windowClass = WindowClass::Frame;
  WindowKind kind = WindowKind::Popup;
  WindowId parent = kNoWindow;
  std::u16string title;
  _dword flags = 0;
  bool toolWindow = false;
  bool gameSurface = false;
  IconName icon = IconName::Program;
  bool hasIcon = false;
  int updates = 0;
  std::unique_ptr<FakeControl> control;
  bool hasRegion = false;
  std::vector<Rect> region;
  int paints = 0; // paint passes so far
  Rect lastDirty; // the last pass's dirty rectangle
  std::vector<DrawCall> lastPaint; // what the last pass drew
};

// A child frame of a scripted page: its own address (another origin if need be), its param
// elements and its own frames. It reports its own events, with topFrame false.
struct FakeFrame {
  std::u16string url;
  std::vector<std::pair<std::u16string, std::u16string>> params;
  int errorStatus = 0; // not 0: the frame's load fails with that status
  std::vector<FakeFrame> frames;
};

// What a scripted page does when it is loaded.
struct FakePage {
  std::vector<std::pair<std::u16string, std::u16string>> params; // its param elements
  std::u16string redirect; // navigates there next
  int errorStatus = 0; // not 0: the load fails with that status
  std::u16string newWindow; // the page asks for a new window at this address once loaded
  // Loaded after the top document's own params, in order (last, so that pages written
  // member by member in order keep their meaning).
  std::vector<FakeFrame> frames;
};

class FakeUi;

class FakeBrowserView final : public IBrowserView {
public:
  FakeBrowserView(FakeUi& ui, WindowId window) : mUi(ui), mWindow(window) {}
  WindowId Window() override { return mWindow; }
  void SetEvents(IBrowserEvents* events) override { mEvents = events; }
  bool Navigate(const char16_t* url) override;
  WString Location() override { return WString(mLocation.c_str()); }
  LoadState State() override { return mState; }
  void Refresh() override;
  void SetOption(PageOption option, bool enabled) override;
  bool CollectParams(Array<WString>& names, Array<WString>& values) override;
  void Destroy() override;

  // Runs one queued navigation (called from the fake message pump).
  void RunNavigation(const std::u16string& url);
  // The addresses of the child frames loaded so far, in load order.
  std::vector<std::u16string> frameVisits;
  std::vector<std::u16string> visited;
  std::vector<PageOption> disabledOptions;
  int refreshes = 0;

private:
  void LoadFrame(const FakeFrame& frame);
  void AddParams(const std::vector<std::pair<std::u16string, std::u16string>>& params);
  FakeUi& mUi;
  WindowId mWindow;
  IBrowserEvents* mEvents = nullptr;
  std::u16string mLocation;
  LoadState mState = LoadState::Empty;
  std::vector<std::pair<std::u16string, std::u16string>> mParams; // as they appeared
};

class FakeUi : public IUiPort, IWindowTable {
public:
  FakeUi();
  ~FakeUi() override;

  // ---- set-up by tests ----
  Size screen{1920, 1080};
  Rect workArea{0, 0, 1920, 1040};
  Insets overhang; // MaximizedOverhang: a desktop frame would be {8, 8, 8, 8}
  Capabilities capabilities;
  _dword clock = 1000; // Tick() value; moves only while the shell waits
  _dword giveUpAfter = 600000; // fake milliseconds without a quit before the pump stops
  MessageAnswer messageBoxAnswer = MessageAnswer::Ok;
  std::map<std::u16string, std::u16string> cookies; // URL prefix -> cookie text
  // Called once when the pump gave up waiting (no quit within giveUpAfter); a harness uses it
  // to make the shell leave its loops.
  std::function<void()> onGiveUp;
  // A page for that address; an address ending in '*' stands for every address that starts
  // with the rest (the longest such entry wins; an exact address always comes first).
  void AddPage(const std::u16string& url, FakePage page) { mPages[url] = std::move(page); }
  // Runs action once the clock reaches at (from the shell's waits).
  void At(_dword at, std::function<void()> action);

  // ---- input, as a desktop reports it (window coordinates) ----
  // Each asks the model's hit test and cursor, then delivers the pointer event; a press the
  // model leaves on a caption or an edge starts a move or resize drag (recorded as an event).
  void MouseMove(WindowId window, int x, int y);
  void MouseDown(WindowId window, int x, int y, unsigned button = kButtonLeft);
  void MouseUp(WindowId window, int x, int y, unsigned button = kButtonLeft);
  void DoubleClick(WindowId window, int x, int y, unsigned button = kButtonLeft);
  void MouseLeave(WindowId window);
  // Moves there, presses and releases the left button.
  void Click(WindowId window, int x, int y);
  void KeyPress(WindowId window, Key key, unsigned modifiers = 0);
  // The user closes the window (its close box): the model may consume it, else it goes.
  void RequestClose(WindowId window);
  // A menu command, a tray icon action, a global hot key.
  void Command(WindowId window, int id);
  void HotKeyPressed(int id);
  // Input waiting in the queue behind what is already there (the pump delivers it).
  void QueuePointer(WindowId window, PointerAction action, int x, int y, unsigned button = kButtonLeft);
  HitResult lastHit; // the answer to the last hit test
  CursorKind lastCursor = CursorKind::Arrow;

  // ---- what the shell did ----
  std::map<WindowId, std::unique_ptr<FakeWindow>> windows;
  std::vector<std::u16string> events; // "create Frame 256", "show 256", "drag 256" ...
  std::vector<std::pair<WindowId, _dword>> trayIcons;
  std::map<int, HotKey> hotKeys;
  std::map<int, WindowId> hotKeyWindows;
  std::vector<_dword> waits; // the maximum of each WaitForEvents
  int quitCount = 0;
  bool gaveUp = false;
  FakeWindow* Find(WindowId window);
  std::intptr_t DeliverMessage(const Message& message); // to the window's handler, as it came
  const FakePage* Page(const std::u16string& url) const;
  void QueueNavigation(FakeBrowserView* view, const std::u16string& url);
  void ForgetView(FakeBrowserView* view);
  // Paints what is marked in every visible window now (what an idle pump does).
  void PaintPending();
  // A paint pass of the whole window on a canvas of the caller's (a renderer's).
  void PaintInto(WindowId window, ICanvas& canvas);

  // ---- IUiPort ----
  Capabilities GetCapabilities() override { return capabilities; }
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
  Insets MaximizedOverhang(WindowId) override { return overhang; }
  void SetParent(WindowId window, WindowId parent, bool toolWindow) override;
  WindowId GetParent(WindowId window) override;
  void SetTitle(WindowId window, const char16_t* title) override;
  void SetIcon(WindowId window, IconName icon) override;
  void Invalidate(WindowId window, const Rect& rect) override;
  void Update(WindowId window) override;
  void Focus(WindowId window) override;
  WindowId GetForeground() override { return mFocus.Current(); }
  void SetRegion(WindowId window, const Rect* rects, int count) override;

  bool Post(WindowId window, _dword message, std::uintptr_t wparam, std::intptr_t lparam) override;
  std::intptr_t Send(WindowId window, _dword message, std::uintptr_t wparam, std::intptr_t lparam) override;
  void PostQuit(int exitCode) override;
  bool TakeMessage(Message& message) override;
  void Dispatch(const Message& message) override;
  void WaitForEvents(_dword milliseconds) override;
  _dword Tick() override { return clock; }
  bool SetTimer(WindowId window, _dword id, _dword milliseconds) override;
  void KillTimer(WindowId window, _dword id) override;

  MessageAnswer MessageBox(WindowId owner, const char16_t* text, const char16_t* caption, MessageButtons buttons,
                           MessageIcon icon) override;
  void SetCursor(CursorKind cursor) override { lastCursor = cursor; }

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
  Size ScreenSize() override { return screen; }
  Rect WorkArea() override { return workArea; }

  IBrowserView* HostPage(WindowId owner, const Rect& rect) override;
  WindowId CreateGameSurface(WindowId parent, const Rect& rect, IWindowHandler* handler) override;
  NativeHandle NativeHandleOf(WindowId window) override;
  WString CookiesFor(const char16_t* url) override;

protected:
  // Where the window system asks the model; the port's conformance suite overrides these to
  // check that its cases catch a backend that gets them wrong.
  virtual HitResult AskHitTest(IWindowHandler& handler, Point point) { return handler.HitTest(point); }
  virtual void Paint(FakeWindow& window);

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
  // One entry of the thread's queue: a bus message, or input waiting for the pump.
  struct Queued {
    Message message;
    bool input = false;
    PointerAction action = PointerAction::Move;
    unsigned button = 0;
  };
  void RunDue();
  void Record(const std::u16string& event) { events.push_back(event); }
  WindowPlace* Place(WindowId window) override { return Find(window); }
  bool Deliver(WindowId window, const Event& event) override;
  void Pointer(WindowId window, PointerAction action, int x, int y, unsigned button);
  bool PaintsWhole(const FakeWindow& window) const;
  _dword NextDue() const;

  WindowId mNext = 0x100;
  FocusKeeper mFocus;
  unsigned mButtons = 0;
  std::mutex mQueueLock; // Post may come from any thread
  std::thread::id mOwner = std::this_thread::get_id();
  std::deque<Queued> mQueue;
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
