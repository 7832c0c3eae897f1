/*
 * Defines conformance cases that any IUiPort implementation must pass, each a function taking an
 * IPortDriver that supplies the port plus the input and page serving the port itself does not
 * offer. A RecordingModel stands in as window handler and appends one text line per call to a
 * shared log, so each case drives the port and compares the log with the lines it expects, usually
 * clearing it first to drop earlier traffic. Queued messages are delivered by PumpIdle, which
 * takes and dispatches until the queue is empty or a quit appears. kCases lists every case by name
 * and kCaseCount gives their number.
 */
#include "tests/unit/Ui/PortConformance.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace ZolvaTest::Conformance {

namespace {

using namespace Zolva;
using namespace Zolva::Ui;

// Formats a rectangle as left,top,right,bottom, the form used in paint lines such as "paint
// 0,0,1000,700".
std::string Text(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// A model that answers as it is told and writes down every call it gets, in order.
class RecordingModel : public IWindowHandler {
public:
  // Holds a reference to the log, which must outlive the model; the tag prefixes each line so two
  // models can share one log.
  explicit RecordingModel(std::vector<std::string>& log, std::string tag = "") : mLog(log), mTag(std::move(tag)) {}
  Insets insets;
  // By default every point is client area and no event is consumed; tests replace these to steer
  // the port.
  std::function<HitResult(Point)> hit = [](Point) { return HitResult::Client(); };
  std::function<bool(const Event&)> consume = [](const Event&) { return false; };
  // Written into result by OnMessage, which is how Send in the bus test returns 42.
  std::intptr_t answer = 0;

  HitResult HitTest(Point point) override { return hit(point); }
  Insets FrameInsets() override { return insets; }
  bool OnEvent(WindowId, const Event& event) override {
    Write(Describe(event));
    return consume(event);
  }
  void OnPaint(WindowId, ICanvas&, const Rect& dirty) override { Write("paint " + Text(dirty)); }
  // Claims every message, so the port sees each one handled.
  bool OnMessage(WindowId, const Message& message, std::intptr_t& result) override {
    Write("message " + std::to_string(message.message));
    result = answer;
    return true;
  }

private:
  void Write(const std::string& line) { mLog.push_back(mTag + line); }
  // The name arrays are indexed by the enum values and depend on their order; kinds not listed
  // become "other".
  static std::string Describe(const Event& e) {
    switch (e.kind) {
      case EventKind::Pointer: {
        static const char* actions[] = {"move", "press", "release", "double", "wheel", "leave"};
        return std::string("pointer ") + actions[int(e.pointer.action)] + " " + std::to_string(e.pointer.position.x) +
               "," + std::to_string(e.pointer.position.y);
      }
      case EventKind::Move:
        return "move " + std::to_string(e.position.x) + "," + std::to_string(e.position.y);
      case EventKind::Size: {
        static const char* states[] = {"normal", "maximized", "minimized"};
        return "size " + std::to_string(e.size.width) + "x" + std::to_string(e.size.height) + " " +
               states[int(e.sizeState)];
      }
      case EventKind::Activate:
        return std::string("activate ") + (e.active ? "1" : "0");
      case EventKind::Focus:
        return std::string("focus ") + (e.active ? "1" : "0");
      case EventKind::Close:
        return "close";
      case EventKind::Timer:
        return "timer " + std::to_string(e.id);
      default:
        return "other";
    }
  }
  std::vector<std::string>& mLog;
  std::string mTag;
};

// The default rectangle is 1000 by 700 at 100,100; a parent makes the window a child, otherwise a
// popup.
WindowId Create(IUiPort& port, IWindowHandler* handler, Rect rect = {100, 100, 1100, 800},
                WindowId parent = kNoWindow) {
  WindowSpec spec;
  spec.windowClass = WindowClass::Frame;
  spec.kind = parent != kNoWindow ? WindowKind::Child : WindowKind::Popup;
  spec.parent = parent;
  spec.rect = rect;
  spec.handler = handler;
  return port.CreateWindow(spec);
}

// Runs the pump until nothing is waiting; the bus messages are dispatched. True at a quit.
bool PumpIdle(IUiPort& port) {
  // The quit is not dispatched: the loop returns true as soon as it is taken, leaving any later
  // message queued.
  Message message;
  while (port.TakeMessage(message)) {
    if (message.message == kWmQuit) return true;
    port.Dispatch(message);
  }
  return false;
}

int Count(const std::vector<std::string>& log, const std::string& line) {
  return int(std::count(log.begin(), log.end(), line));
}

// rfind at position 0 matches only at the start, so this counts lines beginning with head.
int CountStarting(const std::vector<std::string>& log, const std::string& head) {
  return int(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(head, 0) == 0; }));
}

} // namespace

void WindowLife(IPortDriver& driver) {
  IUiPort& port = driver.Port();
  std::vector<std::string> log;
  RecordingModel model(log);
  const WindowId window = Create(port, &model);
  ASSERT_NE(window, kNoWindow);
  EXPECT_TRUE(port.WindowExists(window));
  // A new window must start hidden.
  EXPECT_FALSE(port.IsVisible(window)) << "created hidden";
  EXPECT_EQ(port.GetWindowRect(window), (Rect{100, 100, 1100, 800}));
  port.Show(window, ShowMode::Show);
  EXPECT_TRUE(port.IsVisible(window));
  port.Show(window, ShowMode::Hide);
  EXPECT_FALSE(port.IsVisible(window));
  const WindowId child = Create(port, &model, {0, 0, 10, 10}, window);
  EXPECT_EQ(port.GetParent(child), window);
  port.DestroyWindow(window);
  EXPECT_FALSE(port.WindowExists(window));
  EXPECT_FALSE(port.WindowExists(child)) << "children go with their parent";
}

void NotificationsArriveBeforeTheCallReturns(IPortDriver& driver) {
  IUiPort& port = driver.Port();
  std::vector<std::string> log;
  RecordingModel model(log);
  const WindowId window = Create(port, &model);
  port.Show(window, ShowMode::Show);
  log.clear();
  // Same size at a new position: only a move line, logged before Move returns.
  port.Move(window, {50, 60, 1050, 760});
  EXPECT_EQ(log, (std::vector<std::string>{"move 50,60"})) << "a move of the same size";
  log.clear();
  // Position kept, size 1000x700 to 300x200: only a size line.
  port.Move(window, {50, 60, 350, 260});
  EXPECT_EQ(log, (std::vector<std::string>{"size 300x200 normal"}));
  log.clear();
  port.Show(window, ShowMode::ShowMaximized);
  EXPECT_TRUE(port.IsMaximized(window));
  EXPECT_EQ(CountStarting(log, "size "), 1);
  // The expected line is built from the maximized rectangle, whatever its size on this port.
  EXPECT_EQ(Count(log, "size " + std::to_string(port.GetWindowRect(window).Width()) + "x" +
                           std::to_string(port.GetWindowRect(window).Height()) + " maximized"),
            1);
  log.clear();
  // Restore must bring back the last normal rectangle and report its size once.
  port.Show(window, ShowMode::Restore);
  EXPECT_FALSE(port.IsMaximized(window));
  EXPECT_EQ(port.GetWindowRect(window), (Rect{50, 60, 350, 260})) << "back where it was";
  EXPECT_EQ(Count(log, "size 300x200 normal"), 1);
  port.DestroyWindow(window);
}

void FocusMovesInOrder(IPortDriver& driver) {
  IUiPort& port = driver.Port();
  std::vector<std::string> log;
  RecordingModel a(log, "A "), b(log, "B ");
  const WindowId first = Create(port, &a), second = Create(port, &b, {0, 0, 100, 100});
  port.Show(first, ShowMode::Show);
  port.Show(second, ShowMode::Show);
  log.clear();
  // The window gaining focus is activated first and then focused.
  port.Focus(first);
  EXPECT_EQ(port.GetForeground(), first);
  EXPECT_EQ(log, (std::vector<std::string>{"A activate 1", "A focus 1"}));
  log.clear();
  // The window losing focus hears focus 0 before activate 0; then the new one gets activate 1 and
  // focus 1.
  port.Focus(second);
  EXPECT_EQ(port.GetForeground(), second);
  EXPECT_EQ(log, (std::vector<std::string>{"A focus 0", "A activate 0", "B activate 1", "B focus 1"}));
  port.DestroyWindow(first);
  port.DestroyWindow(second);
}

void ClientAreaLeavesTheModelsInsets(IPortDriver& driver) {
  IUiPort& port = driver.Port();
  std::vector<std::string> log;
  RecordingModel framed(log), plain(log);
  // Judged by the expected rects, the window loses 2 + 2 in width and 42 + 2 in height, giving
  // 996x656; the plain one keeps 1000x700.
  framed.insets = {2, 42, 2, 2};
  const WindowId a = Create(port, &framed), b = Create(port, &plain);
  EXPECT_EQ(port.GetClientRect(a), (Rect{0, 0, 996, 656}));
  EXPECT_EQ(port.GetClientRect(b), (Rect{0, 0, 1000, 700}));
  port.DestroyWindow(a);
  port.DestroyWindow(b);
}

void HitTestDecidesDragging(IPortDriver& driver) {
  IUiPort& port = driver.Port();
  std::vector<std::string> log;
  RecordingModel model(log);
  // Left strip caption, then a right-edge strip, an item row the model handles, the client.
  model.hit = [](Point p) {
    if (p.y >= 600) return HitResult::AtItem(7);
    if (p.x < 100) return HitResult::Caption();
    if (p.x < 200) return HitResult::AtEdge(Edge::Right);
    return HitResult::Client();
  };
  // The model consumes only presses in the item row, so the port must not start a drag there.
  model.consume = [](const Event& e) {
    return e.kind == EventKind::Pointer && e.pointer.action == PointerAction::Press && e.pointer.position.y >= 600;
  };
  const WindowId window = Create(port, &model);
  port.Show(window, ShowMode::Show);
  // The caption point gives a move drag, the right-edge strip a resize, client area neither, and
  // the item row at 50,650 neither, although its x lies in the caption strip.
  struct Step {
    Point at;
    bool move, resize;
  } steps[] = {
      {{50, 50}, true, false}, {{150, 50}, false, true}, {{500, 300}, false, false}, {{50, 650}, false, false}};
  for (const Step& step : steps) {
    log.clear();
    driver.PointerPress(window, step.at);
    EXPECT_EQ(Count(log, "pointer press " + std::to_string(step.at.x) + "," + std::to_string(step.at.y)), 1)
        << "the model hears the press first";
    // Each check removes the recorded drag, so a stale one cannot carry into the next step.
    EXPECT_EQ(driver.TakeMoveDrag(window), step.move) << step.at.x << "," << step.at.y;
    EXPECT_EQ(driver.TakeResizeDrag(window, Edge::Right), step.resize) << step.at.x << "," << step.at.y;
    // Releasing ends the press before the next step.
    driver.PointerRelease(window, step.at);
  }
  port.DestroyWindow(window);
}

void PaintingHappensOnlyInPaintPasses(IPortDriver& driver) {
  IUiPort& port = driver.Port();
  std::vector<std::string> log;
  RecordingModel model(log);
  const WindowId window = Create(port, &model);
  port.Show(window, ShowMode::Show);
  // The first pump paints the new window; the log is cleared after it so only later paints count.
  PumpIdle(port); // the first paint
  log.clear();
  port.Invalidate(window, {10, 10, 20, 20});
  EXPECT_EQ(CountStarting(log, "paint "), 0) << "marking is not painting";
  port.Update(window);
  // Update paints at once, exactly one time.
  ASSERT_EQ(CountStarting(log, "paint "), 1);
  const std::string paint = log.back();
  int l = 0, t = 0, r = 0, b = 0;
  ASSERT_EQ(std::sscanf(paint.c_str(), "paint %d,%d,%d,%d", &l, &t, &r, &b), 4);
  // The painted area may be larger than the marked one but must cover 10,10 to 20,20.
  EXPECT_TRUE(l <= 10 && t <= 10 && r >= 20 && b >= 20) << paint;
  log.clear();
  port.Update(window);
  EXPECT_TRUE(log.empty()) << "nothing marked, nothing painted";
  // An empty rectangle marks the whole client area, which the pump then paints as 0,0,1000,700.
  port.Invalidate(window, {});
  PumpIdle(port);
  EXPECT_EQ(Count(log, "paint 0,0,1000,700"), 1) << "an idle pump paints what is marked";
  port.DestroyWindow(window);
}

void TheGameSurfaceIsPaintedByItsModel(IPortDriver& driver) {
  IUiPort& port = driver.Port();
  std::vector<std::string> log;
  RecordingModel main(log, "main "), game(log, "game ");
  const WindowId window = Create(port, &main);
  port.Show(window, ShowMode::Show);
  // The surface is a 400 by 300 child of the main window with its own model.
  const WindowId surface = port.CreateGameSurface(window, {0, 0, 400, 300}, &game);
  ASSERT_NE(surface, kNoWindow);
  EXPECT_NE(port.NativeHandleOf(surface), NativeHandle(0)) << "the plug-in needs a handle";
  port.Show(surface, ShowMode::Show);
  PumpIdle(port);
  log.clear();
  // Until the plug-in draws on it, what the surface shows is its model's (the loading screen).
  port.Invalidate(surface, {});
  PumpIdle(port);
  EXPECT_EQ(Count(log, "game paint 0,0,400,300"), 1) << "an idle pump paints the marked surface";
  log.clear();
  port.Invalidate(surface, {});
  port.Update(surface);
  EXPECT_EQ(Count(log, "game paint 0,0,400,300"), 1) << "an update paints the marked surface";
  // Destroying the main window must take the surface with it.
  port.DestroyWindow(window);
  EXPECT_FALSE(port.WindowExists(surface));
}

void TimersFireInThePumpUntilKilled(IPortDriver& driver) {
  IUiPort& port = driver.Port();
  std::vector<std::string> log;
  RecordingModel model(log);
  const WindowId window = Create(port, &model);
  ASSERT_TRUE(port.SetTimer(window, 7, 50));
  // Up to 20 rounds of waiting at most 100 ms and pumping, stopping at the first timer line, so a
  // 50 ms timer has about 2 seconds to fire.
  for (int i = 0; i < 20 && Count(log, "timer 7") == 0; i++) {
    port.WaitForEvents(100);
    PumpIdle(port);
  }
  EXPECT_GE(Count(log, "timer 7"), 1);
  port.KillTimer(window, 7);
  log.clear();
  // About 300 ms of pumping after KillTimer, several timer periods, with no firing allowed.
  for (int i = 0; i < 3; i++) {
    port.WaitForEvents(100);
    PumpIdle(port);
  }
  EXPECT_EQ(Count(log, "timer 7"), 0);
  port.DestroyWindow(window);
}

void WaitingEndsWhenAnEventIsDue(IPortDriver& driver) {
  IUiPort& port = driver.Port();
  std::vector<std::string> log;
  RecordingModel model(log);
  const WindowId window = Create(port, &model);
  // Empties the queue first, so the wait below can only end for the timer.
  PumpIdle(port);
  ASSERT_TRUE(port.SetTimer(window, 3, 50));
  // Tick values are _dword, so the difference below is taken unsigned.
  const _dword start = port.Tick();
  port.WaitForEvents(5000);
  EXPECT_LT(port.Tick() - start, 5000u) << "the timer ends the wait";
  port.KillTimer(window, 3);
  // A posted message must end the wait at once, with no timer running.
  port.Post(window, kMsgLogOff, 0, 0);
  const _dword before = port.Tick();
  port.WaitForEvents(5000);
  EXPECT_LT(port.Tick() - before, 5000u) << "a waiting message ends the wait at once";
  // Delivers the posted message before the window goes.
  PumpIdle(port);
  port.DestroyWindow(window);
}

void TheBusKeepsOrderAndQuitComesLast(IPortDriver& driver) {
  IUiPort& port = driver.Port();
  std::vector<std::string> log;
  RecordingModel model(log);
  model.answer = 42;
  const WindowId window = Create(port, &model);
  PumpIdle(port);
  log.clear();
  // Three messages are posted around PostQuit and all three must be logged before the pump meets
  // the quit, so the quit waits behind the message posted after it.
  port.Post(window, kMsgChangeServer, 0, 0);
  port.Post(window, kMsgLogOff, 0, 0);
  port.PostQuit(0);
  port.Post(window, kMsgSetBoss, 0, 0);
  EXPECT_TRUE(log.empty()) << "posted messages wait for the pump";
  EXPECT_TRUE(PumpIdle(port));
  EXPECT_EQ(log, (std::vector<std::string>{"message 1124", "message 1125", "message 1126"}));
  log.clear();
  // Send reaches the model at once and returns its answer.
  EXPECT_EQ(port.Send(window, kMsgConfirm, 0, 0), 42);
  EXPECT_EQ(log, (std::vector<std::string>{"message 1127"})) << "sent at once";
  EXPECT_FALSE(port.Post(window + 12345, kMsgConfirm, 0, 0)) << "no such window";
  port.DestroyWindow(window);
}

void PostIsSafeFromOtherThreads(IPortDriver& driver) {
  IUiPort& port = driver.Port();
  std::vector<std::string> log;
  RecordingModel model(log);
  const WindowId window = Create(port, &model);
  PumpIdle(port);
  log.clear();
  std::thread worker([&] {
    // Posted from a second thread that is joined before pumping, so all 200 are queued by then.
    for (_dword i = 0; i < 200; i++) port.Post(window, 2000 + i, 0, 0);
  });
  worker.join();
  PumpIdle(port);
  ASSERT_EQ(log.size(), 200u);
  // The pump must keep the posting order, numbers 2000 to 2199.
  for (size_t i = 0; i < log.size(); i++) EXPECT_EQ(log[i], "message " + std::to_string(2000 + i));
  port.DestroyWindow(window);
}

namespace {

// Browser event sink that records each event as a line and can refuse one URL.
struct PageLog : IBrowserEvents {
  std::vector<std::string> lines;
  std::u16string refuse;
  // Narrows each UTF-16 unit to a char, so only ASCII text comes out intact; null gives an empty
  // string.
  static std::string U8(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; text++) out.push_back(char(*text));
    return out;
  }
  bool OnBeforeNavigate(const char16_t* url, bool) override {
    lines.push_back("before " + U8(url));
    // Returning false for the refused URL cancels that navigation.
    return refuse != url;
  }
  void OnNavigateComplete(const char16_t* url, bool) override { lines.push_back("navigated " + U8(url)); }
  void OnDocumentComplete(const char16_t* url, bool) override { lines.push_back("complete " + U8(url)); }
  void OnNavigateError(const char16_t* url, bool, int status) override {
    lines.push_back("error " + U8(url) + " " + std::to_string(status));
  }
  void OnBeforeScriptExecute(bool) override { lines.push_back("scripts"); }
  // New windows are always declined.
  bool OnNewWindow(const char16_t*) override { return false; }
  void OnParam(const char16_t* name, const char16_t* value) override {
    lines.push_back("param " + U8(name) + "=" + U8(value));
  }
  void OnExternalCall(const char16_t*, const char16_t*) override {}
};

// Pumps (waiting in between) until the view's page is complete or a failure shows in the log.
void LoadPage(IUiPort& port, IBrowserView& view, PageLog& events) {
  // At most 200 rounds of a 10 ms wait and a pump; stops early when the last logged line is an
  // error.
  for (int i = 0; i < 200 && view.State() != LoadState::Complete; i++) {
    port.WaitForEvents(10);
    PumpIdle(port);
    if (!events.lines.empty() && events.lines.back().rfind("error", 0) == 0) return;
  }
}

} // namespace

void PageEventsAndParamsArriveAsThePageLoads(IPortDriver& driver) {
  IUiPort& port = driver.Port();
  std::vector<std::string> log;
  RecordingModel model(log);
  const WindowId host = Create(port, &model);
  // The page carries two params, which must reach the events in order and then CollectParams.
  const std::u16string game = driver.ServePage(u"/game", {{u"server", u"7"}, {u"ticket", u"x"}});
  const std::string gameText = PageLog::U8(game.c_str());
  IBrowserView* view = port.HostPage(host, {0, 0, 800, 600});
  ASSERT_NE(view, nullptr);
  PageLog events;
  view->SetEvents(&events);
  view->SetOption(PageOption::ContextMenu, false);
  Array<WString> names, values;
  EXPECT_FALSE(view->CollectParams(names, values)) << "nothing before the page is complete";
  ASSERT_TRUE(view->Navigate(game.c_str()));
  LoadPage(port, *view, events);
  EXPECT_EQ(view->State(), LoadState::Complete);
  EXPECT_EQ(view->Location(), WString(game.c_str()));
  EXPECT_EQ(events.lines, (std::vector<std::string>{"before " + gameText, "navigated " + gameText, "scripts",
                                                    "param server=7", "param ticket=x", "complete " + gameText}));
  ASSERT_TRUE(view->CollectParams(names, values));
  ASSERT_EQ(names.Number(), 2u);
  EXPECT_EQ(names[0], u"server");
  EXPECT_EQ(values[1], u"x");
  // The window is read from the view before Destroy and destroyed only after it.
  const WindowId pageWindow = view->Window();
  view->Destroy();
  port.DestroyWindow(pageWindow);
  port.DestroyWindow(host);
}

void FailedAndRefusedLoads(IPortDriver& driver) {
  IUiPort& port = driver.Port();
  std::vector<std::string> log;
  RecordingModel model(log);
  const WindowId host = Create(port, &model);
  const std::u16string gone = driver.ServeFailingPage(u"/gone", 404);
  const std::u16string elsewhere = driver.ServePage(u"/elsewhere", {});
  IBrowserView* view = port.HostPage(host, {0, 0, 800, 600});
  ASSERT_NE(view, nullptr);
  PageLog events;
  view->SetEvents(&events);
  view->Navigate(gone.c_str());
  LoadPage(port, *view, events);
  ASSERT_FALSE(events.lines.empty());
  // A 404 must end in an error line with the status and never report complete.
  EXPECT_EQ(events.lines.back(), "error " + PageLog::U8(gone.c_str()) + " 404");
  EXPECT_EQ(std::count(events.lines.begin(), events.lines.end(), "complete " + PageLog::U8(gone.c_str())), 0);
  events.lines.clear();
  events.refuse = elsewhere;
  view->Navigate(elsewhere.c_str());
  // Ten short pumps instead of LoadPage, since a refused load never completes.
  for (int i = 0; i < 10; i++) {
    port.WaitForEvents(10);
    PumpIdle(port);
  }
  EXPECT_EQ(events.lines, (std::vector<std::string>{"before " + PageLog::U8(elsewhere.c_str())}))
      << "a refused load stops";
  // A refused navigation leaves the location unchanged.
  EXPECT_NE(view->Location(), WString(elsewhere.c_str()));
  EXPECT_TRUE(port.CookiesFor(u"file:///etc/passwd").IsEmpty()) << "cookies only for http(s)";
  const WindowId pageWindow = view->Window();
  view->Destroy();
  port.DestroyWindow(pageWindow);
  port.DestroyWindow(host);
}

void ComboBoxSelectsByIndex(IPortDriver& driver) {
  IUiPort& port = driver.Port();
  std::vector<std::string> log;
  RecordingModel model(log);
  const WindowId window = Create(port, &model);
  const WindowId combo = port.CreateControl(ControlKind::ComboBox, window, {10, 10, 210, 30}, u"", u"", 12);
  ASSERT_NE(combo, kNoWindow);
  // Three items, so indexes 0 to 2 are valid.
  for (const char16_t* item : {u"Zeta", u"Alpha", u"Mid"}) port.ComboAdd(combo, item);
  EXPECT_EQ(port.ComboSelection(combo), -1) << "adding selects nothing";
  port.ComboSelect(combo, 1);
  EXPECT_EQ(port.ComboSelection(combo), 1);
  // Index 3 is past the end and leaves no selection.
  port.ComboSelect(combo, 3);
  EXPECT_EQ(port.ComboSelection(combo), -1) << "past the items: no selection";
  port.ComboSelect(combo, 2);
  // Clearing removes the selection made just before.
  port.ComboClear(combo);
  EXPECT_EQ(port.ComboSelection(combo), -1) << "cleared: no selection";
  port.DestroyWindow(window);
}

const Case kCases[] = {
    {"WindowLife", WindowLife},
    {"NotificationsArriveBeforeTheCallReturns", NotificationsArriveBeforeTheCallReturns},
    {"FocusMovesInOrder", FocusMovesInOrder},
    {"ClientAreaLeavesTheModelsInsets", ClientAreaLeavesTheModelsInsets},
    {"HitTestDecidesDragging", HitTestDecidesDragging},
    {"PaintingHappensOnlyInPaintPasses", PaintingHappensOnlyInPaintPasses},
    {"TheGameSurfaceIsPaintedByItsModel", TheGameSurfaceIsPaintedByItsModel},
    {"TimersFireInThePumpUntilKilled", TimersFireInThePumpUntilKilled},
    {"WaitingEndsWhenAnEventIsDue", WaitingEndsWhenAnEventIsDue},
    {"TheBusKeepsOrderAndQuitComesLast", TheBusKeepsOrderAndQuitComesLast},
    {"PostIsSafeFromOtherThreads", PostIsSafeFromOtherThreads},
    {"PageEventsAndParamsArriveAsThePageLoads", PageEventsAndParamsArriveAsThePageLoads},
    {"FailedAndRefusedLoads", FailedAndRefusedLoads},
    {"ComboBoxSelectsByIndex", ComboBoxSelectsByIndex},
};
// Derived from the array size, so it follows additions to kCases.
const int kCaseCount = int(sizeof(kCases) / sizeof(kCases[0]));

} // namespace ZolvaTest::Conformance
