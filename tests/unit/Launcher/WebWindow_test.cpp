// Page life cycle on the in-memory window system: the visibility flags moved by page events,
// the page table, the pop-ups' chrome rules and the video window's confinement.
#include "ShellTestSupport.h"
#include "launcher/WebWindow.h"
#include "launcher/pages/PageTable.h"
#include "launcher/ui/fake/FakeUi.h"

namespace ZolvaTest {
namespace {

// Gives each test a main overlapped window at {100, 100, 900, 700}, already shown, to own the
// pages that Page() creates, and it keeps that window's id in owner.
class WebWindowTest : public ShellTest {
protected:
  // The owner has to exist and be shown before any test body runs, because every page is created
  // under it and the confinement cases below measure against its rectangle.
  void SetUp() override {
    ShellTest::SetUp();
    Ui::WindowSpec spec;
    spec.windowClass = Ui::WindowClass::Main;
    spec.kind = Ui::WindowKind::Overlapped;
    spec.rect = {100, 100, 900, 700};
    owner = ui.CreateWindow(spec);
    ui.Show(owner, Ui::ShowMode::Show);
  }
  // Drains the fake window system's queue so the page events that Navigate queued reach the page
  // before the test checks anything; quit messages are taken off the queue but not dispatched.
  void Pump() {
    Ui::Message message;
    while (ui.TakeMessage(message))
      if (message.message != kWmQuit) ui.Dispatch(message);
  }
  // EXPECT_TRUE only records a failed Create, so the page is returned either way and the test goes
  // on with it.
  std::unique_ptr<WebWindow> Page(int kind = kPageChild, Ui::Rect rect = {0, 0, 400, 300}) {
    auto page = std::make_unique<WebWindow>(ui, 5);
    EXPECT_TRUE(page->Create(kind, owner, rect));
    return page;
  }
  // Visibility is read from the window system, not from the page's own flags, so the tests see
  // what is actually on screen.
  bool Visible(WebWindow& page) { return ui.IsVisible(page.Window()); }
  Ui::WindowId owner = Ui::kNoWindow;
};

// An empty URL makes Navigate return false, and after pumping the page is still hidden; the log
// shows that the show request was made with all three flags at 0.
TEST_F(WebWindowTest, FreshPageWithEmptyUrlStaysHidden) {
  auto page = Page();
  page->onDocumentComplete = [](WebWindow&) {};
  EXPECT_FALSE(page->Navigate(u""));
  Pump();
  EXPECT_FALSE(Visible(*page));
  EXPECT_TRUE(LogHasFramed(u"[MC] Show page 0x", u", pagedone 0, ready 0, force 0"));
}

// One row per case: which flags and callbacks the events leave behind.
TEST_F(WebWindowTest, FlagTable) {
  // Inputs are whether a document callback is set, showOnScript, and whether a second URL is
  // loaded; outputs are the ready, pageDone and visible states and the number of before-navigate
  // callbacks.
  struct Case {
    const char* name;
    bool withDocumentCallback, showOnScript, loadTwice;
    bool ready, pageDone, visible;
    int beforeCalls;
  };
  // The third row is shown by script start alone, so pageDone is set while ready stays false; in
  // the fourth row only the second navigation counts a callback, because the first one comes
  // before any document has completed.
  const Case cases[] = {
      {"no document callback never gets ready", false, false, false, false, false, false, 0},
      {"document callback makes it ready and visible", true, false, false, true, false, true, 0},
      {"script start shows a showOnScript page", false, true, false, false, true, true, 0},
      {"second navigation clears and calls back", true, false, true, true, false, true, 1},
  };
  // Both URLs are registered again and a fresh page is made for each row, so no flag carries over
  // from an earlier row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.AddPage(u"http://127.0.0.1/a", {});
    ui.AddPage(u"http://127.0.0.1/b", {});
    auto page = Page();
    int before = 0;
    if (c.withDocumentCallback) page->onDocumentComplete = [](WebWindow&) {};
    // The counter is captured by reference; the page is destroyed at the end of the iteration,
    // before the counter goes out of scope.
    page->onBeforeNavigate = [&before](WebWindow&) { before++; };
    page->showOnScript = c.showOnScript;
    page->Navigate(u"http://127.0.0.1/a");
    Pump();
    if (c.loadTwice) {
      page->Navigate(u"http://127.0.0.1/b");
      Pump();
    }
    EXPECT_EQ(page->ready, c.ready);
    EXPECT_EQ(page->pageDone, c.pageDone);
    EXPECT_EQ(Visible(*page), c.visible);
    EXPECT_EQ(before, c.beforeCalls);
  }
}

// Calls the event handler directly with pageDone preset to true; because no document has completed
// yet, the callback is not run and pageDone is left set.
TEST_F(WebWindowTest, NavigationBeforeFirstDocumentCompleteClearsNothing) {
  auto page = Page();
  int before = 0;
  page->onBeforeNavigate = [&before](WebWindow&) { before++; };
  page->pageDone = true;
  page->OnBeforeNavigate(u"http://127.0.0.1/x", true);
  EXPECT_EQ(before, 0);
  EXPECT_TRUE(page->pageDone);
}

// A hide from the shell before loading wins over the document-complete show: ready becomes true
// but the window stays hidden until ShowPage(false) is called.
TEST_F(WebWindowTest, HiddenByTheShellStaysHiddenWhenLoaded) {
  auto page = Page();
  page->onDocumentComplete = [](WebWindow&) {};
  page->HidePage();
  page->Navigate(u"http://127.0.0.1/a");
  Pump();
  EXPECT_TRUE(page->ready);
  EXPECT_FALSE(Visible(*page));
  page->ShowPage(false);
  EXPECT_TRUE(Visible(*page));
  EXPECT_TRUE(LogHasFramed(u"[MC] Hide page 0x", u", pagedone 0, ready 0, force 0"));
}

// A fake page with errorStatus 404 makes the navigation fail, and the error is logged with both
// flags still 0; a direct script-start event on a hidden page only writes a log line.
TEST_F(WebWindowTest, NavigateErrorAndScriptStartAreLogged) {
  Ui::FakePage bad;
  bad.errorStatus = 404;
  ui.AddPage(u"http://127.0.0.1/bad", bad);
  auto page = Page();
  page->Navigate(u"http://127.0.0.1/bad");
  Pump();
  EXPECT_TRUE(LogHasFramed(u"[MC] Page 0x", u" visit error, pagedone 0, ready 0"));
  page->OnBeforeScriptExecute(true);
  EXPECT_TRUE(LogHas(u"[MC] Start to load page, but not shown"));
}

// Page id 7 is created with the hide-on-load flag and sets logo; it stays visible after the first
// pump and is hidden at the next navigation start, and asking for id 7 again returns the same page
// and shows it.
TEST_F(WebWindowTest, ShowPageByIdWithHideOnLoadLoadsHiddenAndShowsWhenAskedAgain) {
  LauncherState& launcher = shell->launcher;
  bool logo = false;
  WebWindow* page = ShowPageById(
      ui, launcher, owner, 7, u"http://127.0.0.1/menu", [](WebWindow&) {}, true, &logo);
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(logo);
  page->onBeforeNavigate = [](WebWindow& p) { p.HidePage(); };
  Pump();
  EXPECT_TRUE(Visible(*page));
  page->Navigate(u"http://127.0.0.1/next"); // the hide-on-load rule hides it at the next start
  Pump();
  EXPECT_FALSE(Visible(*page));
  EXPECT_EQ(ShowPageById(ui, launcher, owner, 7, u"", {}, false, &logo), page);
  EXPECT_TRUE(Visible(*page));
  EXPECT_TRUE(LogHas(u"[MC] Show web page id 7"));
  // An id with no page and an empty URL gives nullptr, and the page with id 7 is hidden along the
  // way.
  EXPECT_EQ(ShowPageById(ui, launcher, owner, 8, u"", {}, false, &logo), nullptr);
  EXPECT_TRUE(LogHas(u"[MC] Hide web page id 7"));
}

// Exercises the launcher's page table: marking a main page, resizing every page to 640 by 480,
// removing one page by its window, then destroying the rest.
TEST_F(WebWindowTest, PageTableOperations) {
  LauncherState& launcher = shell->launcher;
  WebWindow* menu = ShowPageById(ui, launcher, owner, 3, u"", {}, true, nullptr);
  WebWindow* other = ShowPageById(ui, launcher, owner, 4, u"", {}, true, nullptr);
  SetMainPage(launcher, *menu);
  EXPECT_EQ(FindMainPage(launcher), menu);
  ResizeAllPages(ui, launcher, 640, 480);
  EXPECT_EQ(ui.GetWindowRect(other->Window()).Width(), 640);
  RemovePage(launcher, other->Window());
  EXPECT_EQ(launcher.pageTable.size(), 1u);
  DestroyAllPages(launcher);
  EXPECT_TRUE(launcher.pageTable.empty());
}

// The element pairs are trimmed of spaces and tabs on both sides and kept in page order; before
// the document has completed, the list is empty.
TEST_F(WebWindowTest, ReadElementPairsTrimsAndPairsInOrder) {
  Ui::FakePage game;
  game.params = {{u" libmd5\t", u"ab "}, {u"liburl", u"http://x/l"}};
  ui.AddPage(u"http://127.0.0.1/game", game);
  auto page = Page();
  EXPECT_TRUE(page->ReadElementPairs().empty()); // nothing before the page is complete
  page->Navigate(u"http://127.0.0.1/game");
  Pump();
  const auto pairs = page->ReadElementPairs();
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(std::u16string(pairs[0].first.CStr()), u"libmd5");
  EXPECT_EQ(std::u16string(pairs[0].second.CStr()), u"ab");
  EXPECT_EQ(std::u16string(page->CurrentUrl().CStr()), u"http://127.0.0.1/game");
}

// The expected rectangles below are worked against the owner rectangle o.
TEST_F(WebWindowTest, VideoWindowIsConfinedBelowOwnersTop) {
  struct Case {
    bool maximized;
    Ui::Rect proposed, expected;
  };
  // Expected results for owner o, with rectangles given as left, top, right, bottom: a top of 80
  // becomes 150 (o.top + 50), or 160 when maximized, and the height of 120 is kept; a left of 50
  // moves to 100 and keeps its width of 200; a maximized rect that ends at 1000 and 750 is moved
  // back to end at 890 and 690.
  const Ui::Rect o{100, 100, 900, 700};
  const Case cases[] = {
      {false, {200, 80, 400, 200}, {200, 150, 400, 270}},
      {true, {200, 80, 400, 200}, {200, 160, 400, 280}},
      {false, {50, 300, 250, 400}, {100, 300, 300, 400}},
      {true, {800, 650, 1000, 750}, {690, 590, 890, 690}},
  };
  for (const Case& c : cases) EXPECT_EQ(WebWindow::ConfineToOwner(c.proposed, o, c.maximized), c.expected);
}

// Dragging the video window up to top 20 stops it at 150, and y records its offset of 50 from the
// owner's top; after the owner moves to top 200, FollowOwner keeps that offset, placing the video
// at 250.
TEST_F(WebWindowTest, VideoWindowDraggedAboveOwnerStopsAndFollows) {
  auto video = Page(kPageVideo, {10, 60, 310, 260});
  ui.Move(video->Window(), {150, 20, 450, 220});
  EXPECT_EQ(ui.GetWindowRect(video->Window()).top, 150);
  EXPECT_EQ(video->y, 50);
  ui.Move(owner, {200, 200, 1000, 800});
  video->FollowOwner();
  EXPECT_EQ(ui.GetWindowRect(video->Window()).top, 250);
}

// On a hidden IM page whose close button hides it, a new-message notice shows the window
// minimised, counts one flash and writes a log line.
TEST_F(WebWindowTest, NewMessageForHiddenIMWindowShowsItMinimisedAndFlashes) {
  auto im = Page(kPageIM, {300, 300, 600, 700});
  im->closeHides = true;
  ASSERT_FALSE(Visible(*im));
  ui.Send(im->Window(), kMsgNewMsg, 0, 0);
  EXPECT_TRUE(ui.IsMinimized(im->Window()));
  EXPECT_EQ(im->flashes, 1);
  EXPECT_TRUE(LogHas(u"webpage got new msg"));
}

TEST_F(WebWindowTest, GsNameSetsCaptionWithSuffixAndConsoleLogs) {
  auto im = Page(kPageIM, {300, 300, 600, 700});
  im->titleSuffix = u" (VIP)";
  const char16_t* name = u"Lin";
  // The name travels as a pointer in the first message parameter; the string literal has static
  // storage, so it outlives the synchronous Send.
  ui.Send(im->Window(), kMsgGsName, std::uintptr_t(name), 1);
  // The caption is the received name followed by titleSuffix.
  EXPECT_EQ(std::u16string(im->caption.CStr()), u"Lin (VIP)");
  ui.Send(im->Window(), kMsgConsole, std::uintptr_t(u"hello"), 0);
  EXPECT_TRUE(LogHasFramed(u"[MC] WEB 0x", u" LOG: hello"));
}

// A click at (270, 10) falls inside closeRect {260, 5, 290, 25}; because closeHides is set, the
// page is hidden and shown is cleared.
TEST_F(WebWindowTest, CloseButtonOfIMWindowHidesAndClearsBlur) {
  auto im = Page(kPageIM, {300, 300, 600, 700});
  im->closeHides = true;
  im->ShowPage(true);
  im->closeRect = {260, 5, 290, 25};
  ui.Click(im->Window(), 270, 10);
  EXPECT_FALSE(Visible(*im));
  EXPECT_FALSE(im->shown);
}

// With a null argument, neither external call adds an event to the window system: the event count
// is the same before and after.
TEST_F(WebWindowTest, ExternalCallsNeedTheirArgument) {
  auto page = Page();
  int before = int(ui.events.size());
  page->OnExternalCall(u"getGsName", nullptr);
  page->OnExternalCall(u"GetNewMsg", nullptr);
  EXPECT_EQ(int(ui.events.size()), before);
}

} // namespace
} // namespace ZolvaTest
