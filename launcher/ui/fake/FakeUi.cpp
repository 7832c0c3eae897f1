#include "launcher/ui/fake/FakeUi.h"

#include <algorithm>
#include <thread>

namespace Zolva::Ui {

namespace {

// A private message that runs one queued page navigation inside the pump, like a page load
// finishing while the shell waits in its message loop.
constexpr _dword cFakeNavigate = 0x7F00;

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
  if (url == _null || url[0] == 0)
    return false;
  mReady = 1;
  mUi.QueueNavigation(this, url);
  return true;
}

void FakeBrowserView::Refresh() {
  refreshes++;
  if (!mLocation.empty())
    mUi.QueueNavigation(this, mLocation);
}

void FakeBrowserView::SetOption(char16_t option, bool enabled) {
  if (!enabled && disabledOptions.find(option) == std::u16string::npos)
    disabledOptions.push_back(option);
}

bool FakeBrowserView::CollectParams(Array<WString>& names, Array<WString>& values) {
  const FakePage* page = mUi.Page(mLocation);
  if (page == _null || mReady != 4)
    return false;
  for (const auto& [name, value] : page->params) {
    names.Add(WString(name.c_str()));
    values.Add(WString(value.c_str()));
  }
  return true;
}

void FakeBrowserView::Destroy() {
  mUi.ForgetView(this);
  delete this;
}

void FakeBrowserView::RunNavigation(const std::u16string& url) {
  if (mEvents != _null && !mEvents->OnBeforeNavigate(url.c_str()))
    return;
  mLocation = url;
  visited.push_back(url);
  if (mEvents != _null)
    mEvents->OnNavigateComplete(url.c_str());
  mReady = 4;
  if (mEvents != _null)
    mEvents->OnDocumentComplete(url.c_str());
  const FakePage* page = mUi.Page(url);
  if (page != _null && !page->redirect.empty())
    Navigate(page->redirect.c_str());
}

// ---- the backend ----------------------------------------------------------------------------

FakeUi::FakeUi() = default;

FakeUi::~FakeUi() {
  for (FakeBrowserView* view : std::vector<FakeBrowserView*>(mViews))
    delete view;
}

FakeWindow* FakeUi::Find(WindowId window) {
  auto it = windows.find(window);
  return it == windows.end() ? _null : it->second.get();
}

const FakePage* FakeUi::Page(const std::u16string& url) const {
  auto it = mPages.find(url);
  return it == mPages.end() ? _null : &it->second;
}

void FakeUi::At(_dword at, std::function<void()> action) {
  mScheduled.push_back({at, std::move(action)});
}

namespace {

std::intptr_t Point(int x, int y) { return std::intptr_t((y & 0xFFFF) << 16 | (x & 0xFFFF)); }

// Every mouse event starts with a hit test and the cursor query, as on the desktop.
void HitTestAndCursor(FakeUi& ui, WindowId window, int x, int y, _dword mouseMessage) {
  const Rect rect = ui.GetWindowRect(window);
  ui.lastHitCode = ui.Send(window, cWmNcHitTest, 0, Point(rect.left + x, rect.top + y));
  ui.Send(window, cWmSetCursor, window, std::intptr_t(mouseMessage) << 16 | (ui.lastHitCode & 0xFFFF));
}

} // namespace

void FakeUi::MouseMove(WindowId window, int x, int y) {
  HitTestAndCursor(*this, window, x, y, cWmMouseMove);
  Send(window, cWmMouseMove, 0, Point(x, y));
}

void FakeUi::MouseDown(WindowId window, int x, int y) {
  HitTestAndCursor(*this, window, x, y, cWmLButtonDown);
  Send(window, cWmLButtonDown, 1, Point(x, y));
}

void FakeUi::MouseUp(WindowId window, int x, int y) {
  HitTestAndCursor(*this, window, x, y, cWmLButtonUp);
  Send(window, cWmLButtonUp, 0, Point(x, y));
}

void FakeUi::Click(WindowId window, int x, int y) {
  MouseMove(window, x, y);
  MouseDown(window, x, y);
  MouseUp(window, x, y);
}

void FakeUi::QueueNavigation(FakeBrowserView* view, const std::u16string& url) {
  mNavigations.push_back({view, url});
  Post(view->Window(), cFakeNavigate, 0, 0);
}

void FakeUi::ForgetView(FakeBrowserView* view) {
  mViews.erase(std::remove(mViews.begin(), mViews.end(), view), mViews.end());
  for (auto& navigation : mNavigations)
    if (navigation.view == view)
      navigation.view = _null;
}

WindowId FakeUi::CreateWindow(const WindowSpec& spec) {
  auto window = std::make_unique<FakeWindow>();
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
  const char16_t* names[] = {u"Main", u"Frame", u"Web"};
  Record(std::u16string(u"create ") + names[int(spec.windowClass)] + u" " + Number(id));
  windows[id] = std::move(window);
  return id;
}

void FakeUi::DestroyWindow(WindowId window) {
  if (Find(window) == _null)
    return;
  // Children go with their parent, as they do on every window system.
  std::vector<WindowId> children;
  for (auto& [id, record] : windows)
    if (record->parent == window)
      children.push_back(id);
  for (WindowId child : children)
    DestroyWindow(child);
  Record(u"destroy " + Number(window));
  windows.erase(window);
  if (mFocus == window)
    mFocus = cNoWindow;
  mTimers.erase(std::remove_if(mTimers.begin(), mTimers.end(),
                               [&](const Timer& t) { return t.window == window; }),
                mTimers.end());
}

void FakeUi::Show(WindowId window, ShowMode mode) {
  FakeWindow* w = Find(window);
  if (w == _null)
    return;
  switch (mode) {
  case ShowMode::Hide: w->visible = false; break;
  case ShowMode::Show: w->visible = true; break;
  case ShowMode::ShowMaximized: w->visible = w->maximized = true; w->minimized = false; break;
  case ShowMode::Minimize: w->visible = w->minimized = true; break;
  case ShowMode::Restore: w->visible = true; w->minimized = w->maximized = false; break;
  }
  const char16_t* names[] = {u"hide ", u"show ", u"maximize ", u"minimize ", u"restore "};
  Record(names[int(mode)] + Number(window));
}

bool FakeUi::IsVisible(WindowId window) {
  FakeWindow* w = Find(window);
  return w != _null && w->visible;
}

bool FakeUi::IsMinimized(WindowId window) {
  FakeWindow* w = Find(window);
  return w != _null && w->minimized;
}

bool FakeUi::IsMaximized(WindowId window) {
  FakeWindow* w = Find(window);
  return w != _null && w->maximized;
}

void FakeUi::Move(WindowId window, const Rect& rect) {
  if (FakeWindow* w = Find(window))
    w->rect = rect;
}

Rect FakeUi::GetWindowRect(WindowId window) {
  FakeWindow* w = Find(window);
  return w != _null ? w->rect : Rect{};
}

Rect FakeUi::GetClientRect(WindowId window) {
  FakeWindow* w = Find(window);
  return w != _null ? Rect{0, 0, w->rect.Width(), w->rect.Height()} : Rect{};
}

void FakeUi::SetParent(WindowId window, WindowId parent, bool toolWindow) {
  FakeWindow* w = Find(window);
  if (w == _null)
    return;
  w->parent = parent;
  w->kind = parent != cNoWindow ? WindowKind::Child : (toolWindow ? WindowKind::ToolWindow : WindowKind::Popup);
  w->toolWindow = parent == cNoWindow && toolWindow;
  w->visible = true;
  Record(u"parent " + Number(window) + u" " + Number(parent));
}

WindowId FakeUi::GetParent(WindowId window) {
  FakeWindow* w = Find(window);
  return w != _null ? w->parent : cNoWindow;
}

WindowId FakeUi::GetFirstChild(WindowId window) {
  for (auto& [id, record] : windows)
    if (record->parent == window && !record->control)
      return id;
  return cNoWindow;
}

void FakeUi::SetTitle(WindowId window, const char16_t* title) {
  if (FakeWindow* w = Find(window))
    w->title = title != _null ? title : u"";
}

void FakeUi::SetIcon(WindowId window, int resourceId) {
  if (FakeWindow* w = Find(window))
    w->icon = resourceId;
}

void FakeUi::Update(WindowId window) {
  if (FakeWindow* w = Find(window))
    w->updates++;
}

bool FakeUi::Post(WindowId window, _dword message, std::uintptr_t wparam, std::intptr_t lparam) {
  if (window != cNoWindow && Find(window) == _null)
    return false;
  mQueue.push_back({window, message, wparam, lparam});
  return true;
}

void FakeUi::SetRegion(WindowId window, const Rect* rects, int count) {
  FakeWindow* record = Find(window);
  if (record == _null)
    return;
  record->region.assign(rects, rects + (count > 0 ? count : 0));
  record->hasRegion = count > 0;
  if (record->hasRegion)
    record->layered = false;
  Record(u"region " + Number(window) + u" " + Number(WindowId(count > 0 ? count : 0)));
}

std::intptr_t FakeUi::Send(WindowId window, _dword message, std::uintptr_t wparam,
                           std::intptr_t lparam) {
  FakeWindow* w = Find(window);
  if (w == _null || w->handler == _null)
    return 0;
  std::intptr_t result = 0;
  const Message sent{window, message, wparam, lparam};
  // What the handler leaves gets the window system's own answer, as a real procedure would.
  if (!w->handler->OnMessage(window, sent, result))
    result = CallDefault(sent);
  return result;
}

void FakeUi::PostQuit(int exitCode) {
  mQuitPending = true;
  mQuitCode = exitCode;
  quitCount++;
}

bool FakeUi::TakeMessage(Message& message) {
  if (!mQueue.empty()) {
    message = mQueue.front();
    mQueue.pop_front();
    return true;
  }
  if (mQuitPending) {
    mQuitPending = false;
    mWaitedSinceQuit = 0;
    message = {cNoWindow, cWmQuit, std::uintptr_t(mQuitCode), 0};
    return true;
  }
  return false;
}

void FakeUi::Dispatch(const Message& message) {
  if (message.message == cFakeNavigate) {
    if (mNavigations.empty())
      return;
    Navigation navigation = mNavigations.front();
    mNavigations.pop_front();
    if (navigation.view != _null)
      navigation.view->RunNavigation(navigation.url);
    return;
  }
  if (message.window != cNoWindow)
    Send(message.window, message.message, message.wparam, message.lparam);
}

void FakeUi::Sleep(_dword milliseconds) {
  sleeps.push_back(milliseconds);
  std::this_thread::yield();   // a real worker the shell waits for gets the processor
  // Even a zero sleep lets a little time pass, so a spinning idle loop still reaches its
  // scheduled events.
  const _dword step = milliseconds == 0 ? 1 : milliseconds;
  clock += step;
  mWaitedSinceQuit += step;
  RunDue();
  if (mWaitedSinceQuit > giveUpAfter && !gaveUp) {
    gaveUp = true;
    Record(u"gave up waiting");
    if (onGiveUp)
      onGiveUp();
    PostQuit(0);
  }
}

void FakeUi::RunDue() {
  for (Timer& timer : mTimers)
    if (clock >= timer.due) {
      timer.due = clock + timer.period;
      Post(timer.window, cWmTimer, timer.id, 0);
    }
  // Actions may schedule more actions: take the due ones out first.
  std::vector<Scheduled> due;
  for (auto it = mScheduled.begin(); it != mScheduled.end();) {
    if (clock >= it->at) {
      due.push_back(std::move(*it));
      it = mScheduled.erase(it);
    } else {
      ++it;
    }
  }
  for (Scheduled& action : due)
    action.action();
}

bool FakeUi::SetTimer(WindowId window, _dword id, _dword milliseconds) {
  if (Find(window) == _null)
    return false;
  KillTimer(window, id);
  mTimers.push_back({window, id, milliseconds, clock + milliseconds});
  return true;
}

void FakeUi::KillTimer(WindowId window, _dword id) {
  mTimers.erase(std::remove_if(mTimers.begin(), mTimers.end(),
                               [&](const Timer& t) { return t.window == window && t.id == id; }),
                mTimers.end());
}

int FakeUi::MessageBox(WindowId, const char16_t* text, const char16_t* caption, _dword) {
  Record(std::u16string(u"messagebox ") + (caption ? caption : u"") + u": " + (text ? text : u""));
  return messageBoxAnswer;
}

WindowId FakeUi::CreateControl(ControlKind kind, WindowId parent, const Rect& rect,
                               const char16_t* text, const char16_t* fontFace, int fontSize) {
  WindowSpec spec;
  spec.windowClass = WindowClass::Frame;
  spec.kind = WindowKind::Child;
  spec.parent = parent;
  spec.rect = rect;
  spec.title = text;
  const WindowId id = CreateWindow(spec);
  FakeWindow* w = Find(id);
  w->visible = true;
  w->control = std::make_unique<FakeControl>();
  w->control->kind = kind;
  w->control->fontFace = fontFace != _null ? fontFace : u"";
  w->control->fontSize = fontSize;
  return id;
}

void FakeUi::SetCheck(WindowId control, bool checked) {
  if (FakeWindow* w = Find(control); w != _null && w->control)
    w->control->checked = checked;
}

bool FakeUi::GetCheck(WindowId control) {
  FakeWindow* w = Find(control);
  return w != _null && w->control && w->control->checked;
}

void FakeUi::SetHotkey(WindowId control, _dword code) {
  if (FakeWindow* w = Find(control); w != _null && w->control)
    w->control->hotkey = code;
}

_dword FakeUi::GetHotkey(WindowId control) {
  FakeWindow* w = Find(control);
  return w != _null && w->control ? w->control->hotkey : 0;
}

void FakeUi::ComboClear(WindowId control) {
  if (FakeWindow* w = Find(control); w != _null && w->control) {
    w->control->items.clear();
    w->control->selection = -1;
  }
}

void FakeUi::ComboAdd(WindowId control, const char16_t* text) {
  if (FakeWindow* w = Find(control); w != _null && w->control)
    w->control->items.emplace_back(text != _null ? text : u"");
}

int FakeUi::ComboSelection(WindowId control) {
  FakeWindow* w = Find(control);
  return w != _null && w->control ? w->control->selection : -1;
}

bool FakeUi::AddTrayIcon(WindowId window, _dword id, const char16_t*) {
  trayIcons.emplace_back(window, id);
  return true;
}

void FakeUi::RemoveTrayIcon(WindowId window, _dword id) {
  trayIcons.erase(std::remove(trayIcons.begin(), trayIcons.end(), std::make_pair(window, id)),
                  trayIcons.end());
}

bool FakeUi::RegisterHotKey(WindowId, int id, _dword code) {
  hotKeys[id] = code;
  return true;
}

void FakeUi::UnregisterHotKey(WindowId, int id) { hotKeys.erase(id); }

IBrowserView* FakeUi::CreateBrowserView(WindowId host, const Rect& rect) {
  WindowSpec spec;
  spec.windowClass = WindowClass::Web;
  spec.kind = WindowKind::Child;
  spec.parent = host;
  spec.rect = rect;
  const WindowId window = CreateWindow(spec);
  auto* view = new FakeBrowserView(*this, window);
  mViews.push_back(view);
  return view;
}

} // namespace Zolva::Ui
