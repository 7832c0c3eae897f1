/*
 * Implements the window backend in memory for tests: windows live as FakeWindow records in a map
 * keyed by increasing ids, and FakeUi passes itself as the window table to the shared placement,
 * show-state, dirty-area and focus rules. Input helpers turn pointer, key and command calls into
 * events delivered straight to each window's handler, while Post and QueuePointer fill a
 * mutex-guarded queue that TakeMessage drains and Dispatch delivers. Time is a counter that only
 * WaitForEvents advances, running scheduled actions on the way; timers and pending paints fire
 * when the queue is idle. FakeBrowserView replays registered pages in a web engine's event order
 * through a private navigate message. Actions are logged with Record for tests to inspect.
 */
#include "launcher/ui/fake/FakeUi.h"

#include <algorithm>
#include <thread>

namespace Zolva::Ui {

namespace {

// A private message that runs one queued page navigation inside the pump, like a page load
// finishing while the shell waits in its message loop.
constexpr _dword kFakeNavigate = 0x7F00;
// Length of one step of an endless wait on the fake clock, in fake milliseconds.
constexpr _dword kEndlessWaitStep = 10; // fake milliseconds

// Decimal digits of the value; the do-while gives "0" for zero and 305 gives "305".
std::u16string Number(std::uintptr_t value) {
  std::u16string text;
  do {
    text.insert(text.begin(), char16_t(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return text;
}

} // namespace

// ---- pages ----------------------------------------------------------------------------------

bool FakeBrowserView::Navigate(const char16_t* url) {
  // An empty or null URL is refused; otherwise the load only runs later, when the pump dispatches
  // the queued navigate message.
  if (url == nullptr || url[0] == 0) return false;
  mState = LoadState::Loading;
  mUi.QueueNavigation(this, url);
  return true;
}

void FakeBrowserView::Refresh() {
  // Every call is counted, but a view that has not finished a load yet has no location to load
  // again.
  refreshes++;
  if (!mLocation.empty()) mUi.QueueNavigation(this, mLocation);
}

void FakeBrowserView::SetOption(PageOption option, bool enabled) {
  // The list keeps each disabled option at most once, and enabling an option removes its entry.
  const bool listed = std::find(disabledOptions.begin(), disabledOptions.end(), option) != disabledOptions.end();
  if (!enabled && !listed) disabledOptions.push_back(option);
  if (enabled && listed) disabledOptions.erase(std::find(disabledOptions.begin(), disabledOptions.end(), option));
}

bool FakeBrowserView::CollectParams(Array<WString>& names, Array<WString>& values) {
  // Params are available only after a complete load; they are appended to the arrays, which are
  // not cleared first.
  if (mState != LoadState::Complete) return false;
  for (const auto& [name, value] : mParams) {
    names.Add(WString(name.c_str()));
    values.Add(WString(value.c_str()));
  }
  return true;
}

void FakeBrowserView::Destroy() {
  // The view is forgotten before it deletes itself, so navigations still queued for it are
  // skipped; the pointer is dead after this call.
  mUi.ForgetView(this);
  delete this;
}

// Each param is stored and reported in order, as a page's elements would appear.
void FakeBrowserView::AddParams(const std::vector<std::pair<std::u16string, std::u16string>>& params) {
  for (const auto& [name, value] : params) {
    mParams.emplace_back(name, value);
    if (mEvents != nullptr) mEvents->OnParam(name.c_str(), value.c_str());
  }
}

// A child frame loads like its page, with its own events (topFrame false); its document is
// complete before its parent's, as web engines report frames.
void FakeBrowserView::LoadFrame(const FakeFrame& frame) {
  // A refused frame is skipped together with all its child frames.
  if (mEvents != nullptr && !mEvents->OnBeforeNavigate(frame.url.c_str(), false)) return;
  if (frame.errorStatus != 0) {
    // A failed frame is reported but not recorded as a visit, and its params and children are
    // skipped.
    if (mEvents != nullptr) mEvents->OnNavigateError(frame.url.c_str(), false, frame.errorStatus);
    return;
  }
  frameVisits.push_back(frame.url);
  if (mEvents != nullptr) mEvents->OnNavigateComplete(frame.url.c_str(), false);
  if (mEvents != nullptr) mEvents->OnBeforeScriptExecute(false);
  AddParams(frame.params);
  for (const FakeFrame& child : frame.frames) LoadFrame(child);
  if (mEvents != nullptr) mEvents->OnDocumentComplete(frame.url.c_str(), false);
}

// A load in the order a web engine reports it: before-navigate, committed, scripts about to
// run, params as the document's elements appear, the child frames, then complete (or the
// error).
void FakeBrowserView::RunNavigation(const std::u16string& url) {
  // A refused navigation changes nothing, and the previous location and params stay.
  if (mEvents != nullptr && !mEvents->OnBeforeNavigate(url.c_str(), true)) return;
  // A URL with no registered page still loads, as an empty document without params or frames.
  const FakePage* page = mUi.Page(url);
  // An error page ends the load as complete and keeps the previous location and params.
  if (page != nullptr && page->errorStatus != 0) {
    mState = LoadState::Complete;
    if (mEvents != nullptr) mEvents->OnNavigateError(url.c_str(), true, page->errorStatus);
    return;
  }
  mLocation = url;
  visited.push_back(url);
  // The params of the previous document go before the new document reports its own.
  mParams.clear();
  if (mEvents != nullptr) mEvents->OnNavigateComplete(url.c_str(), true);
  mState = LoadState::Interactive;
  if (mEvents != nullptr) mEvents->OnBeforeScriptExecute(true);
  if (page != nullptr) {
    AddParams(page->params);
    for (const FakeFrame& frame : page->frames) LoadFrame(frame);
  }
  mState = LoadState::Complete;
  if (mEvents != nullptr) mEvents->OnDocumentComplete(url.c_str(), true);
  // The new-window request comes after the document is complete, and a redirect is only queued, so
  // it runs as a separate load after this one.
  if (page != nullptr && !page->newWindow.empty() && mEvents != nullptr) mEvents->OnNewWindow(page->newWindow.c_str());
  if (page != nullptr && !page->redirect.empty()) Navigate(page->redirect.c_str());
}

// ---- the backend ----------------------------------------------------------------------------

FakeUi::FakeUi() = default;

FakeUi::~FakeUi() {
  // Iterates over a copy, so the loop is unaffected if deleting a view changes mViews. Views
  // destroyed before this point are no longer listed.
  for (FakeBrowserView* view : std::vector<FakeBrowserView*>(mViews)) delete view;
}

FakeWindow* FakeUi::Find(WindowId window) {
  auto it = windows.find(window);
  return it == windows.end() ? nullptr : it->second.get();
}

const FakePage* FakeUi::Page(const std::u16string& url) const {
  auto it = mPages.find(url);
  if (it != mPages.end()) return &it->second;
  const FakePage* best = nullptr;
  std::size_t bestLength = 0;
  for (const auto& [key, page] : mPages) {
    if (key.empty() || key.back() != u'*') continue;
    const std::size_t length = key.size() - 1;
    if (length >= bestLength && url.size() >= length && url.compare(0, length, key, 0, length) == 0) {
      best = &page;
      bestLength = length;
    }
  }
  return best;
}

// The action runs once the fake clock reaches at, inside a later WaitForEvents.
void FakeUi::At(_dword at, std::function<void()> action) { mScheduled.push_back({at, std::move(action)}); }

// False when the window is gone, has no handler or the handler leaves the event unconsumed.
bool FakeUi::Deliver(WindowId window, const Event& event) {
  FakeWindow* w = Find(window);
  return w != nullptr && w->handler != nullptr && w->handler->OnEvent(window, event);
}

// ---- input ----

void FakeUi::Pointer(WindowId window, PointerAction action, int x, int y, unsigned button) {
  FakeWindow* w = Find(window);
  if (w == nullptr) return;
  IWindowHandler* handler = w->handler;
  const Point point{x, y};
  // The hit test is asked before delivery, and a window without a handler counts as all client
  // area.
  lastHit = handler != nullptr ? AskHitTest(*handler, point) : HitResult::Client();
  CursorKind cursor = lastCursor;
  // The cursor changes only when the handler names one, and never on leave.
  if (handler != nullptr && action != PointerAction::Leave && handler->CursorAt(point, cursor)) lastCursor = cursor;
  // mButtons keeps the held buttons across calls, so a move reports which buttons are down.
  if (action == PointerAction::Press) mButtons |= button;
  if (action == PointerAction::Release) mButtons &= ~button;
  PointerEvent pointer;
  pointer.action = action;
  pointer.position = point;
  // Moves and leaves name no button; presses, releases and double clicks name theirs.
  pointer.button = action == PointerAction::Move || action == PointerAction::Leave ? 0 : button;
  pointer.buttons = mButtons;
  // The hit is copied before delivery because the handler may run another pointer call that
  // overwrites lastHit.
  const HitResult hit = lastHit;
  const bool consumed = Deliver(window, Event::Pointer(pointer));
  // What the model left of a left press on its frame is the window system's: a drag.
  if (!consumed && action == PointerAction::Press && button == kButtonLeft && Find(window) != nullptr) {
    // The window is looked up again because the handler may have destroyed it; an edge hit logs
    // its value, e.g. "resize 3 8".
    if (hit.kind == HitKind::Caption)
      Record(u"drag " + Number(window));
    else if (hit.kind == HitKind::Edge)
      Record(u"resize " + Number(window) + u" " + Number(std::uintptr_t(hit.value)));
  }
}

void FakeUi::MouseMove(WindowId window, int x, int y) { Pointer(window, PointerAction::Move, x, y, 0); }

void FakeUi::MouseDown(WindowId window, int x, int y, unsigned button) {
  Pointer(window, PointerAction::Press, x, y, button);
}

void FakeUi::MouseUp(WindowId window, int x, int y, unsigned button) {
  Pointer(window, PointerAction::Release, x, y, button);
}

void FakeUi::DoubleClick(WindowId window, int x, int y, unsigned button) {
  Pointer(window, PointerAction::DoubleClick, x, y, button);
}

void FakeUi::MouseLeave(WindowId window) { Pointer(window, PointerAction::Leave, -1, -1, 0); }

// A move comes first so that the window has a hit test and cursor before the button goes down.
void FakeUi::Click(WindowId window, int x, int y) {
  MouseMove(window, x, y);
  MouseDown(window, x, y);
  MouseUp(window, x, y);
}

void FakeUi::KeyPress(WindowId window, Key key, unsigned modifiers) {
  KeyEvent down;
  down.key = key;
  down.modifiers = modifiers;
  // A down event is followed by its copy with down cleared, so each press is a full key stroke.
  Deliver(window, Event::Key(down));
  KeyEvent up = down;
  up.down = false;
  Deliver(window, Event::Key(up));
}

void FakeUi::RequestClose(WindowId window) {
  // A close request the model does not consume destroys the window, as a window system does by
  // default.
  if (!Deliver(window, Event::CloseRequest())) DestroyWindow(window);
}

void FakeUi::Command(WindowId window, int id) { Deliver(window, Event::WithId(EventKind::Command, id)); }

void FakeUi::HotKeyPressed(int id) {
  auto it = hotKeyWindows.find(id);
  // The id must be both registered and bound to a window; unregistering removes it from both maps.
  if (it != hotKeyWindows.end() && hotKeys.count(id) != 0) Deliver(it->second, Event::WithId(EventKind::HotKey, id));
}

void FakeUi::QueuePointer(WindowId window, PointerAction action, int x, int y, unsigned button) {
  std::lock_guard<std::mutex> lock(mQueueLock);
  Queued entry;
  // The coordinates are packed as two 16-bit halves of lparam; TakeMessage unpacks them as signed
  // shorts, so -1 comes back as -1. The message number stays 0 because input entries are never
  // returned as messages.
  entry.message = {window, 0, 0, std::intptr_t((y & 0xFFFF) << 16 | (x & 0xFFFF))};
  entry.input = true;
  entry.action = action;
  entry.button = button;
  mQueue.push_back(entry);
}

// ---- pages ----

void FakeUi::QueueNavigation(FakeBrowserView* view, const std::u16string& url) {
  // Navigations are kept in order beside one posted message each; each dispatch of that message
  // pops the oldest navigation.
  mNavigations.push_back({view, url});
  Post(view->Window(), kFakeNavigate, 0, 0);
}

void FakeUi::ForgetView(FakeBrowserView* view) {
  mViews.erase(std::remove(mViews.begin(), mViews.end(), view), mViews.end());
  // Entries are nulled instead of removed so that each message still posted pops its own
  // navigation and the pairing stays in order.
  for (auto& navigation : mNavigations)
    if (navigation.view == view) navigation.view = nullptr;
}

// ---- windows ----

WindowId FakeUi::CreateWindow(const WindowSpec& spec) {
  auto window = std::make_unique<FakeWindow>();
  // Ids come from a counter and are never reused within a FakeUi.
  window->id = mNext++;
  window->windowClass = spec.windowClass;
  window->kind = spec.kind;
  window->parent = spec.parent;
  window->rect = spec.rect;
  window->title = spec.title.CStr();
  window->flags = spec.flags;
  window->layered = spec.layered;
  window->toolWindow = spec.kind == WindowKind::ToolWindow;
  window->handler = spec.handler;
  const WindowId id = window->id;
  // Indexed by the window class, so the log reads e.g. "create Web 3".
  const char16_t* names[] = {u"Main", u"Frame", u"Web"};
  Record(std::u16string(u"create ") + names[int(spec.windowClass)] + u" " + Number(id));
  windows[id] = std::move(window);
  return id;
}

void FakeUi::DestroyWindow(WindowId window) {
  // Unknown ids are ignored, and so is a second destroy of the same window.
  if (Find(window) == nullptr) return;
  // Children go with their parent, as they do on every window system.
  std::vector<WindowId> children;
  for (auto& [id, record] : windows)
    if (record->parent == window) children.push_back(id);
  for (WindowId child : children) DestroyWindow(child);
  // Focus is moved away through the keeper so the window is deactivated while its record still
  // exists.
  if (mFocus.Current() == window) mFocus.MoveTo(*this, kNoWindow);
  Record(u"destroy " + Number(window));
  windows.erase(window);
  // The window's timers go with it, so none fires at a dead window.
  mTimers.erase(std::remove_if(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.window == window; }),
                mTimers.end());
}

void FakeUi::Show(WindowId window, ShowMode mode) {
  FakeWindow* w = Find(window);
  if (w == nullptr) return;
  // Indexed by the show mode, so the log reads e.g. "maximize 2".
  const char16_t* names[] = {u"hide ", u"show ", u"maximize ", u"minimize ", u"restore "};
  Record(names[int(mode)] + Number(window));
  // A maximised window covers the work area grown by the overhang on each side: a work area of (0,
  // 0, 1920, 1040) with 8 on each side gives (-8, -8, 1928, 1048).
  ChangeShowState(*this, *w, mode,
                  {workArea.left - overhang.left, workArea.top - overhang.top, workArea.right + overhang.right,
                   workArea.bottom + overhang.bottom});
}

bool FakeUi::IsVisible(WindowId window) {
  FakeWindow* w = Find(window);
  return w != nullptr && w->visible;
}

bool FakeUi::IsMinimized(WindowId window) {
  FakeWindow* w = Find(window);
  return w != nullptr && w->minimized;
}

bool FakeUi::IsMaximized(WindowId window) {
  FakeWindow* w = Find(window);
  return w != nullptr && w->maximized;
}

void FakeUi::Move(WindowId window, const Rect& rect) {
  // ChangePlace reports the move and size to the model before this returns.
  if (FakeWindow* w = Find(window)) ChangePlace(*this, *w, rect);
}

Rect FakeUi::GetWindowRect(WindowId window) {
  FakeWindow* w = Find(window);
  return w != nullptr ? w->rect : Rect{};
}

Rect FakeUi::GetClientRect(WindowId window) {
  FakeWindow* w = Find(window);
  // The client area uses the same overhang as a maximised window, so the model's insets can
  // account for it.
  return w != nullptr ? ClientRectOf(*w, overhang) : Rect{};
}

void FakeUi::SetParent(WindowId window, WindowId parent, bool toolWindow) {
  FakeWindow* w = Find(window);
  if (w == nullptr) return;
  w->parent = parent;
  // Any parent makes the window a child; without one it becomes a tool window or a popup, as
  // asked.
  w->kind = parent != kNoWindow ? WindowKind::Child : (toolWindow ? WindowKind::ToolWindow : WindowKind::Popup);
  w->toolWindow = parent == kNoWindow && toolWindow;
  // Reparenting also shows the window.
  w->visible = true;
  Record(u"parent " + Number(window) + u" " + Number(parent));
}

WindowId FakeUi::GetParent(WindowId window) {
  FakeWindow* w = Find(window);
  return w != nullptr ? w->parent : kNoWindow;
}

void FakeUi::SetTitle(WindowId window, const char16_t* title) {
  if (FakeWindow* w = Find(window)) w->title = title != nullptr ? title : u"";
}

void FakeUi::SetIcon(WindowId window, IconName icon) {
  // hasIcon tells a set icon apart from the default value of icon.
  if (FakeWindow* w = Find(window)) {
    w->icon = icon;
    w->hasIcon = true;
  }
}

// A layered window is composed whole with its alpha, so any change repaints all of it.
bool FakeUi::PaintsWhole(const FakeWindow& window) const { return window.layered && !window.hasRegion; }

void FakeUi::Invalidate(WindowId window, const Rect& rect) {
  if (FakeWindow* w = Find(window)) MarkDirty(*w, rect, PaintsWhole(*w));
}

// Dirty is cleared before the handler paints, so invalidations made during the paint are kept for
// the next pass.
void FakeUi::Paint(FakeWindow& window) {
  const Rect dirty = window.dirty;
  window.dirty = {};
  if (dirty.IsEmpty() || !window.visible || window.handler == nullptr) return;
  RecordingCanvas canvas;
  const WindowId id = window.id;
  window.handler->OnPaint(id, canvas, dirty);
  // The handler may have destroyed the window, so the record is looked up again before its
  // counters and recorded calls are stored.
  if (FakeWindow* still = Find(id)) {
    still->paints++;
    still->lastDirty = dirty;
    still->lastPaint = std::move(canvas.calls);
  }
}

// Paints the whole window, in window coordinates, into a caller's canvas, whatever the dirty area
// or visibility.
void FakeUi::PaintInto(WindowId window, ICanvas& canvas) {
  FakeWindow* w = Find(window);
  if (w != nullptr && w->handler != nullptr)
    w->handler->OnPaint(window, canvas, {0, 0, w->rect.Width(), w->rect.Height()});
}

void FakeUi::PaintPending() {
  // Ids are collected first because painting may create or destroy windows; each is looked up
  // again before its paint.
  std::vector<WindowId> ids;
  for (auto& [id, record] : windows)
    if (!record->dirty.IsEmpty() && record->visible) ids.push_back(id);
  for (WindowId id : ids)
    if (FakeWindow* w = Find(id)) Paint(*w);
}

void FakeUi::Update(WindowId window) {
  if (FakeWindow* w = Find(window)) {
    // Paints at once, as an explicit update does, instead of waiting for the idle queue.
    w->updates++;
    Paint(*w);
  }
}

void FakeUi::Focus(WindowId window) { mFocus.MoveTo(*this, window); }

void FakeUi::SetRegion(WindowId window, const Rect* rects, int count) {
  FakeWindow* record = Find(window);
  if (record == nullptr) return;
  // A count of zero or less clears the region and lets invalidations paint the whole of a layered
  // window again.
  record->region.assign(rects, rects + (count > 0 ? count : 0));
  record->hasRegion = count > 0;
  // A region turns layering off, so the window no longer paints whole.
  if (record->hasRegion) record->layered = false;
  Record(u"region " + Number(window) + u" " + Number(WindowId(count > 0 ? count : 0)));
}

// ---- the bus, the pump and time ----

bool FakeUi::Post(WindowId window, _dword message, std::uintptr_t wparam, std::intptr_t lparam) {
  // The window table belongs to the pump's thread: only there is a dead window refused at
  // once; from elsewhere the message is queued and dropped when its window is gone.
  if (std::this_thread::get_id() == mOwner && window != kNoWindow && Find(window) == nullptr) return false;
  std::lock_guard<std::mutex> lock(mQueueLock);
  Queued entry;
  // Posting never delivers at once; the message waits in the queue for TakeMessage.
  entry.message = {window, message, wparam, lparam, Delivery::Posted};
  mQueue.push_back(entry);
  return true;
}

std::intptr_t FakeUi::Send(WindowId window, _dword message, std::uintptr_t wparam, std::intptr_t lparam) {
  // Sent messages are delivered at once, on the calling thread, marked by where they came from; an
  // unhandled message returns 0.
  const Delivery delivery = std::this_thread::get_id() == mOwner ? Delivery::Sent : Delivery::SentFromOtherThread;
  return DeliverMessage({window, message, wparam, lparam, delivery});
}

std::intptr_t FakeUi::DeliverMessage(const Message& message) {
  FakeWindow* w = Find(message.window);
  // A gone window, a missing handler or a message the handler does not take all give 0.
  if (w == nullptr || w->handler == nullptr) return 0;
  std::intptr_t result = 0;
  if (!w->handler->OnMessage(message.window, message, result)) return 0;
  return result;
}

void FakeUi::PostQuit(int exitCode) {
  // The quit is not queued: TakeMessage returns it only once the queue is idle, after timers and
  // paints. quitCount counts every request.
  mQuitPending = true;
  mQuitCode = exitCode;
  quitCount++;
}

bool FakeUi::TakeMessage(Message& message) {
  // Queued pointer input is delivered here on the pump's thread and the loop goes on, so only
  // ordinary messages leave this function.
  for (;;) {
    Queued entry;
    {
      std::lock_guard<std::mutex> lock(mQueueLock);
      if (mQueue.empty()) break;
      entry = mQueue.front();
      mQueue.pop_front();
    }
    if (!entry.input) {
      message = entry.message;
      return true;
    }
    const int x = short(entry.message.lparam & 0xFFFF), y = short((entry.message.lparam >> 16) & 0xFFFF);
    Pointer(entry.message.window, entry.action, x, y, entry.button);
  }
  // An idle queue: timers, then paints, then the quit, as window systems order them.
  std::vector<Timer> due;
  // Timers are collected and rescheduled before any is delivered because handlers may set or kill
  // timers. The next due time counts from now: a 100 ms timer due at 150 that fires at 160 is next
  // due at 260. A timer whose due time is 0 never fires.
  for (Timer& timer : mTimers)
    if (timer.due != 0 && clock >= timer.due) {
      due.push_back(timer);
      timer.due = clock + timer.period;
    }
  for (const Timer& timer : due) Deliver(timer.window, Event::WithId(EventKind::Timer, int(timer.id)));
  PaintPending();
  if (mQuitPending) {
    mQuitPending = false;
    // Returning the quit resets the wait measured for the give-up.
    mWaitedSinceQuit = 0;
    message = {kNoWindow, kWmQuit, std::uintptr_t(mQuitCode), 0};
    return true;
  }
  return false;
}

void FakeUi::Dispatch(const Message& message) {
  // A navigate message runs the oldest pending navigation; an entry whose view has gone is
  // consumed without a load.
  if (message.message == kFakeNavigate) {
    if (mNavigations.empty()) return;
    Navigation navigation = mNavigations.front();
    mNavigations.pop_front();
    if (navigation.view != nullptr) navigation.view->RunNavigation(navigation.url);
    return;
  }
  // Messages for no window, such as a quit handed back to Dispatch, reach no handler.
  if (message.window != kNoWindow) DeliverMessage(message);
}

_dword FakeUi::NextDue() const {
  // All ones when nothing is scheduled, so the minimum falls to the earliest timer or action.
  _dword next = ~_dword(0);
  for (const Timer& timer : mTimers) next = std::min(next, timer.due);
  for (const Scheduled& action : mScheduled) next = std::min(next, action.at);
  return next;
}

void FakeUi::WaitForEvents(_dword milliseconds) {
  // Every requested wait is logged, even when it returns at once.
  waits.push_back(milliseconds);
  std::this_thread::yield(); // a real worker the shell waits for gets the processor
  {
    std::lock_guard<std::mutex> lock(mQueueLock);
    // Returning without moving the clock lets the pump take what arrived without fake time
    // passing.
    if (!mQueue.empty()) return; // something arrived already: no wait at all
  }
  // Even a zero wait lets a little time pass, so a spinning idle loop still reaches its
  // scheduled events; a due event ends the wait early. An endless wait moves in short steps: a
  // real worker may still post meanwhile, and the give-up must still come.
  _dword step = milliseconds == 0 ? 1 : milliseconds == kWaitForever ? kEndlessWaitStep : milliseconds;
  const _dword next = NextDue();
  // The step ends at the next due event: at clock 100 with a 50 ms wait and an event due at 120,
  // the clock stops at 120.
  if (next > clock && next - clock < step) step = next - clock;
  clock += step;
  mWaitedSinceQuit += step;
  RunDue();
  // The give-up fires once per FakeUi: it logs, calls the hook and asks for a quit with code 0.
  if (mWaitedSinceQuit > giveUpAfter && !gaveUp) {
    gaveUp = true;
    Record(u"gave up waiting");
    if (onGiveUp) onGiveUp();
    PostQuit(0);
  }
}

void FakeUi::RunDue() {
  // Actions may schedule more actions: take the due ones out first.
  std::vector<Scheduled> due;
  // Due actions are moved out before any runs, so actions they schedule wait for a later pass even
  // if already due.
  for (auto it = mScheduled.begin(); it != mScheduled.end();) {
    if (clock >= it->at) {
      due.push_back(std::move(*it));
      it = mScheduled.erase(it);
    } else {
      ++it;
    }
  }
  for (Scheduled& action : due) action.action();
}

bool FakeUi::SetTimer(WindowId window, _dword id, _dword milliseconds) {
  if (Find(window) == nullptr) return false;
  // Setting an existing id replaces that timer, so one window never holds two timers with the same
  // id.
  KillTimer(window, id);
  mTimers.push_back({window, id, milliseconds, clock + milliseconds});
  return true;
}

void FakeUi::KillTimer(WindowId window, _dword id) {
  mTimers.erase(
      std::remove_if(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.window == window && t.id == id; }),
      mTimers.end());
}

// ---- user interaction and controls ----

MessageAnswer FakeUi::MessageBox(WindowId, const char16_t* text, const char16_t* caption, MessageButtons, MessageIcon) {
  // Nothing is shown; the box is logged and the preset answer returned.
  Record(std::u16string(u"messagebox ") + (caption ? caption : u"") + u": " + (text ? text : u""));
  return messageBoxAnswer;
}

WindowId FakeUi::CreateControl(ControlKind kind, WindowId parent, const Rect& rect, const char16_t* text,
                               const char16_t* fontFace, int fontSize) {
  WindowSpec spec;
  spec.windowClass = WindowClass::Frame;
  spec.kind = WindowKind::Child;
  spec.parent = parent;
  spec.rect = rect;
  spec.title = text;
  // The control is a visible Frame child window, so it is destroyed with its parent and found by
  // Find like any window.
  const WindowId id = CreateWindow(spec);
  FakeWindow* w = Find(id);
  w->visible = true;
  w->control = std::make_unique<FakeControl>();
  w->control->kind = kind;
  w->control->fontFace = fontFace != nullptr ? fontFace : u"";
  w->control->fontSize = fontSize;
  return id;
}

void FakeUi::SetCheck(WindowId control, bool checked) {
  if (FakeWindow* w = Find(control); w != nullptr && w->control) w->control->checked = checked;
}

bool FakeUi::GetCheck(WindowId control) {
  FakeWindow* w = Find(control);
  return w != nullptr && w->control && w->control->checked;
}

void FakeUi::SetHotkey(WindowId control, HotKey key) {
  if (FakeWindow* w = Find(control); w != nullptr && w->control) w->control->hotkey = key;
}

HotKey FakeUi::GetHotkey(WindowId control) {
  FakeWindow* w = Find(control);
  return w != nullptr && w->control ? w->control->hotkey : HotKey{};
}

void FakeUi::ComboClear(WindowId control) {
  if (FakeWindow* w = Find(control); w != nullptr && w->control) {
    w->control->items.clear();
    // Clearing the items also clears the selection.
    w->control->selection = -1;
  }
}

void FakeUi::ComboAdd(WindowId control, const char16_t* text) {
  if (FakeWindow* w = Find(control); w != nullptr && w->control)
    w->control->items.emplace_back(text != nullptr ? text : u"");
}

int FakeUi::ComboSelection(WindowId control) {
  FakeWindow* w = Find(control);
  return w != nullptr && w->control ? w->control->selection : -1;
}

void FakeUi::ComboSelect(WindowId control, int index) {
  // An index outside the items clears the selection to -1.
  if (FakeWindow* w = Find(control); w != nullptr && w->control)
    w->control->selection = index >= 0 && std::size_t(index) < w->control->items.size() ? index : -1;
}

bool FakeUi::AddTrayIcon(WindowId window, _dword id, const char16_t*) {
  // Refused when the capability is switched off, so tests can play a system without a tray.
  if (!capabilities.trayIcon) return false;
  trayIcons.emplace_back(window, id);
  return true;
}

void FakeUi::RemoveTrayIcon(WindowId window, _dword id) {
  // Removes every entry with this window and id pair.
  trayIcons.erase(std::remove(trayIcons.begin(), trayIcons.end(), std::make_pair(window, id)), trayIcons.end());
}

bool FakeUi::RegisterHotKey(WindowId window, int id, HotKey key) {
  if (!capabilities.globalHotKey) return false;
  // Registering an id again rebinds it to the new window and key.
  hotKeys[id] = key;
  hotKeyWindows[id] = window;
  return true;
}

// The window is not checked; the id alone removes the registration.
void FakeUi::UnregisterHotKey(WindowId, int id) {
  hotKeys.erase(id);
  hotKeyWindows.erase(id);
}

// ---- pages and the game ----

IBrowserView* FakeUi::HostPage(WindowId owner, const Rect& rect) {
  WindowSpec spec;
  spec.windowClass = WindowClass::Web;
  spec.kind = WindowKind::Child;
  spec.parent = owner;
  spec.rect = rect;
  const WindowId window = CreateWindow(spec);
  // The view stays listed until its Destroy or the end of the FakeUi, which deletes any view still
  // listed.
  auto* view = new FakeBrowserView(*this, window);
  mViews.push_back(view);
  return view;
}

WindowId FakeUi::CreateGameSurface(WindowId parent, const Rect& rect, IWindowHandler* handler) {
  WindowSpec spec;
  spec.windowClass = WindowClass::Main;
  spec.kind = WindowKind::Child;
  spec.parent = parent;
  spec.rect = rect;
  spec.handler = handler;
  const WindowId window = CreateWindow(spec);
  // The record is flagged so tests can tell the game's window from other Main-class windows.
  Find(window)->gameSurface = true;
  return window;
}

// The window id itself serves as the native handle; an unknown window gives 0.
NativeHandle FakeUi::NativeHandleOf(WindowId window) { return Find(window) != nullptr ? NativeHandle(window) : 0; }

WString FakeUi::CookiesFor(const char16_t* url) {
  const std::u16string address = url != nullptr ? url : u"";
  // Only http and https addresses have cookies; the first stored prefix that starts the address
  // gives the text.
  if (address.rfind(u"http://", 0) != 0 && address.rfind(u"https://", 0) != 0) return WString();
  for (const auto& [prefix, text] : cookies)
    if (address.rfind(prefix, 0) == 0) return WString(text.c_str());
  return WString();
}

} // namespace Zolva::Ui
