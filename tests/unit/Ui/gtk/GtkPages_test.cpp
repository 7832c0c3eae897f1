// What hosted pages see and report on WebKitGTK, beyond the port's conformance cases:
// window.external as the page finds it, frames from the same and another origin, option 'm',
// and the cookie query. Pages come from real HTTP servers on 127.0.0.1.
#include "tests/unit/Storage/FaultServer.h"
#include "tests/unit/Ui/gtk/GtkDriver.h"
#include "tests/unit/Ui/gtk/XServer.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ZolvaTest {
namespace {

using namespace Zolva::Ui;
using Zolva::Array;
using Zolva::WString;

// Checks what hosted pages on the GTK backend see and report. The fixture gives each test a
// GtkDriver, a 640 x 480 host window and a page view covering all of it, whose events a PageRecord
// turns into text lines in the order they come. A test serves HTML through the driver's HTTP
// server, loads it with LoadUntil, which pumps the UI's message loop, and then checks the recorded
// lines, the view's location, pixels read back from the X server, or what synthesized GDK input
// did. TearDown destroys the view, then its window, then the host. U8 turns page text into UTF-8,
// with "-" for a null pointer, so a call without an argument still records a field.
std::string U8(const char16_t* text) { return text != nullptr ? WString(text).ToUtf8() : std::string("-"); }

// Every page event as a line, frames told apart from the top document.
struct PageRecord : IBrowserEvents {
  // One line per event, in arrival order; tests match whole lines such as "complete frame <url>"
  // or "error frame <url> 404".
  std::vector<std::string> lines;
  static const char* Where(bool top) { return top ? "top" : "frame"; }
  // Navigations are not recorded; each one is answered with true.
  bool OnBeforeNavigate(const char16_t*, bool) override { return true; }
  void OnNavigateComplete(const char16_t* url, bool top) override {
    lines.push_back(std::string("navigated ") + Where(top) + " " + U8(url));
  }
  void OnDocumentComplete(const char16_t* url, bool top) override {
    lines.push_back(std::string("complete ") + Where(top) + " " + U8(url));
  }
  void OnNavigateError(const char16_t* url, bool top, int status) override {
    lines.push_back(std::string("error ") + Where(top) + " " + U8(url) + " " + std::to_string(status));
  }
  void OnBeforeScriptExecute(bool top) override { lines.push_back(std::string("scripts ") + Where(top)); }
  // The answer OnNewWindow gives; false unless a test sets it, so new windows are refused by
  // default.
  bool acceptNewWindows = false;
  bool OnNewWindow(const char16_t* url) override {
    lines.push_back("new window " + U8(url));
    return acceptNewWindows;
  }
  void OnParam(const char16_t* name, const char16_t* value) override {
    lines.push_back("param " + U8(name) + "=" + U8(value));
  }
  void OnExternalCall(const char16_t* name, const char16_t* argument) override {
    lines.push_back("call " + U8(name) + " " + U8(argument));
  }
  // Whole-line match only: a prefix or part of a line does not count.
  bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
};

// A host window model that handles no event itself.
struct NoModel : IWindowHandler {
  bool OnEvent(WindowId, const Event&) override { return false; }
};

class GtkPages : public ::testing::Test {
protected:
  // Events are hooked up before any navigation, so no load of a test goes unrecorded.
  void SetUp() override {
    if (!GtkDisplayProblem().empty()) GTEST_SKIP() << GtkDisplayProblem();
    driver = std::make_unique<GtkDriver>();
    WindowSpec spec;
    spec.rect = {0, 0, 640, 480};
    spec.handler = &model;
    host = driver->ui.CreateWindow(spec);
    driver->ui.Show(host, ShowMode::Show);
    view = driver->ui.HostPage(host, {0, 0, 640, 480});
    ASSERT_NE(view, nullptr);
    view->SetEvents(&record);
  }
  void TearDown() override {
    // The view is still null when SetUp skipped for lack of a display or failed before hosting the
    // page; then there is nothing to tear down.
    if (view == nullptr) return;
    // The page's window is read before Destroy, since the view is not touched after it.
    const WindowId pageWindow = view->Window();
    view->Destroy();
    driver->ui.DestroyWindow(pageWindow);
    driver->ui.DestroyWindow(host);
  }
  // Pumps until the page is complete and done is true (or about ten seconds went by).
  template <class Done>
  void LoadUntil(const std::u16string& url, Done done) {
    // A failed assertion here returns from LoadUntil only, not from the calling test.
    ASSERT_TRUE(view->Navigate(url.c_str()));
    Message message;
    // done is asked only once the page is complete; 1000 rounds of waits of at most 10 ms give the
    // bound of about ten seconds.
    for (int i = 0; i < 1000 && !(view->State() == LoadState::Complete && done()); i++) {
      driver->ui.WaitForEvents(10);
      while (driver->ui.TakeMessage(message)) driver->ui.Dispatch(message);
    }
  }

  std::unique_ptr<GtkDriver> driver;
  NoModel model;
  WindowId host = kNoWindow;
  IBrowserView* view = nullptr;
  PageRecord record;
};

TEST_F(GtkPages, ExternalHasItsMembersCaseSensitiveAndCallsNeedTheirText) {
  // 'm' off: alert returns at once and the script goes on to report.
  view->SetOption(PageOption::ScriptErrors, false);
  // The expected report: ismc is "true", Ismc and getnewmsg are undefined because member names are
  // case-sensitive, both calls without text throw, the assignment to window.external leaves ismc
  // true, and alert returns so "after alert" is pushed.
  const std::u16string page = driver->Serve(u"/external", 200, R"(<!DOCTYPE html><html><body><script>
    const r = [];
    r.push(String(window.external.ismc), typeof window.external.Ismc, typeof window.external.getnewmsg);
    try { window.external.getGsName(); r.push('sent'); } catch (e) { r.push('threw'); }
    try { window.external.consoleMsg(); r.push('sent'); } catch (e) { r.push('threw'); }
    window.external = {ismc: false};
    r.push(String(window.external.ismc));
    alert('nobody sees this');
    r.push('after alert');
    window.external.getNewMsg();
    window.external.getGsName('s1');
    window.external.consoleMsg(r.join(','));
  </script></body></html>)");
  LoadUntil(page, [&] { return record.Has("call consoleMsg true,undefined,undefined,threw,threw,true,after alert"); });
  std::vector<std::string> calls;
  for (const std::string& line : record.lines)
    if (line.rfind("call ", 0) == 0) calls.push_back(line);
  // Only three calls reach the host: the two made without their text threw in the page first.
  // getNewMsg takes no text, and its missing argument shows as "-".
  EXPECT_EQ(calls, (std::vector<std::string>{"call getNewMsg -", "call getGsName s1",
                                             "call consoleMsg true,undefined,undefined,threw,threw,true,after alert"}));
}

TEST_F(GtkPages, FramesFromBothOriginsReportTheirLoadsAndParams) {
  // A second server listens on another port, so its frame comes from another origin.
  Zolva::Test::FaultServer other; // another port: another origin
  ASSERT_TRUE(other.Start([](const Zolva::Test::SeenRequest&, int) {
    Zolva::Test::FaultReply reply =
        Zolva::Test::FaultServer::Serve(R"(<!DOCTYPE html><html><body><param name="far" value="2"></body></html>)");
    reply.headers = {{"Content-Type", "text/html"}};
    return reply;
  }));
  const std::string far = other.Url("/far");
  const std::u16string near =
      driver->Serve(u"/near", 200, R"(<!DOCTYPE html><html><body><param name="near" value="1"></body></html>)");
  // The URL goes back to narrow text to be put into the markup and to match recorded lines.
  const std::string nearText = U8(near.c_str());
  const std::u16string top =
      driver->Serve(u"/top", 200,
                    "<!DOCTYPE html><html><body><param name=\"top\" value=\"0\"><iframe src=\"" + nearText +
                        "\"></iframe><iframe src=\"" + far + "\"></iframe></body></html>");
  const std::string topText = U8(top.c_str());
  LoadUntil(top, [&] { return record.Has("complete top " + topText); });
  ASSERT_FALSE(record.lines.empty());
  EXPECT_EQ(record.lines.back(), "complete top " + topText) << "the top document completes last";
  for (const std::string& frame : {nearText, far}) {
    const auto navigated = std::find(record.lines.begin(), record.lines.end(), "navigated frame " + frame);
    const auto complete = std::find(record.lines.begin(), record.lines.end(), "complete frame " + frame);
    EXPECT_NE(navigated, record.lines.end()) << frame;
    EXPECT_NE(complete, record.lines.end()) << frame;
    // In each frame the navigation is reported before its completion.
    EXPECT_LT(navigated, complete) << frame;
  }
  // One script notice per iframe, from both origins.
  EXPECT_EQ(std::count(record.lines.begin(), record.lines.end(), "scripts frame"), 2);
  Array<WString> names, values;
  ASSERT_TRUE(view->CollectParams(names, values));
  std::vector<std::string> pairs;
  // Params of the top document and of both frames are collected; their order is not fixed, hence
  // the sort.
  for (unsigned i = 0; i < names.Number(); i++) pairs.push_back(names[i].ToUtf8() + "=" + values[i].ToUtf8());
  std::sort(pairs.begin(), pairs.end());
  EXPECT_EQ(pairs, (std::vector<std::string>{"far=2", "near=1", "top=0"}));
}

// The page's pixels in its window, read back from the X server (0 when it cannot be read).
unsigned PixelAt(GtkWidget* widget, int x, int y) {
  GdkWindow* surface = gtk_widget_get_window(widget);
  if (surface == nullptr) return 0;
  GdkPixbuf* pixels = gdk_pixbuf_get_from_window(surface, x, y, 1, 1);
  if (pixels == nullptr) return 0;
  const guchar* p = gdk_pixbuf_get_pixels(pixels);
  // Packs the pixel as 0xRRGGBB, e.g. pure red gives 0xFF0000. A black pixel also gives 0, the
  // same as an unreadable one.
  const unsigned rgb = unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
  g_object_unref(pixels);
  return rgb;
}

TEST_F(GtkPages, ThePageIsDrawnInItsWindowAlsoAfterItBecomesATopLevel) {
  const std::u16string page =
      driver->Serve(u"/red", 200, "<!DOCTYPE html><html><body style='background:#ff0000'></body></html>");
  LoadUntil(page, [] { return true; });
  GtkWidget* area = driver->ui.AreaOf(view->Window());
  ASSERT_NE(area, nullptr);
  const auto settle = [&] {
    Message message;
    // Up to 50 rounds of waits of at most 20 ms, stopping as soon as the pixel reads red.
    for (int i = 0; i < 50 && PixelAt(area, 20, 20) != 0xFF0000; i++) {
      driver->ui.WaitForEvents(20);
      while (driver->ui.TakeMessage(message)) driver->ui.Dispatch(message);
    }
  };
  settle();
  EXPECT_EQ(PixelAt(area, 20, 20), 0xFF0000u) << "as a child";
  // A page over a layered frame follows it as a tool window of its own.
  driver->ui.SetParent(view->Window(), kNoWindow, true);
  driver->ui.Move(view->Window(), {100, 100, 740, 580});
  settle();
  EXPECT_EQ(PixelAt(area, 20, 20), 0xFF0000u) << "as a top-level window";
}

// The web view inside a page window.
GtkWidget* WebViewIn(GtkWidget* area) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(area));
  // The first child of the page window is taken as the web view; null when the window has no
  // child.
  GtkWidget* web = children != nullptr ? GTK_WIDGET(children->data) : nullptr;
  g_list_free(children);
  return web;
}

// A press and release of a mouse button at x, y of the web view, as the X server would send them.
void Click(GtkWidget* web, unsigned button, int x, int y) {
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(web)));
    event->button.x = x, event->button.y = y;
    event->button.button = button;
    event->button.time = GDK_CURRENT_TIME;
    // A release carries the mask of the button held until then: button 1 gives the button 1 mask,
    // any other button the button 3 mask.
    if (type == GDK_BUTTON_RELEASE) event->button.state = button == 1 ? GDK_BUTTON1_MASK : GDK_BUTTON3_MASK;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

// Whether a context menu is showing; one that is gets closed.
bool TakeContextMenu() {
  bool shown = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    // Each top-level window holding a visible GtkMenu counts; popping it down lets the next right
    // click start with no menu showing.
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
    if (child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_visible(child)) {
      shown = true;
      gtk_menu_popdown(GTK_MENU(child));
    }
  }
  g_list_free(windows);
  return shown;
}

TEST_F(GtkPages, ContextMenuShowsOnlyWhileTheOptionIsOn) {
  const std::u16string page =
      driver->Serve(u"/menu", 200, "<!DOCTYPE html><html><body style='height:400px'>text</body></html>");
  LoadUntil(page, [] { return true; });
  GtkWidget* web = WebViewIn(driver->ui.AreaOf(view->Window()));
  ASSERT_NE(web, nullptr);
  const auto rightClick = [&] {
    // Button 3 at 30, 30 lands inside the 400 px high body.
    Click(web, 3, 30, 30);
    bool shown = false;
    Message message;
    for (int i = 0; i < 50 && !shown; i++) {
      driver->ui.WaitForEvents(10);
      while (driver->ui.TakeMessage(message)) driver->ui.Dispatch(message);
      shown = TakeContextMenu();
    }
    return shown;
  };
  EXPECT_TRUE(rightClick()) << "the engine's own menu while the option is on";
  // With the option off, the same click must bring no menu within the 50 rounds.
  view->SetOption(PageOption::ContextMenu, false);
  EXPECT_FALSE(rightClick()) << "no menu with the option off";
}

TEST_F(GtkPages, HistoryKeysNeverNavigateButThePageMayGoBack) {
  const std::u16string first = driver->Serve(u"/first", 200, "<!DOCTYPE html><html><body>1</body></html>");
  const std::u16string second = driver->Serve(u"/second", 200, "<!DOCTYPE html><html><body>2</body></html>");
  LoadUntil(first, [] { return true; });
  LoadUntil(second, [] { return true; });
  ASSERT_EQ(view->Location(), WString(second.c_str()));
  GtkWidget* web = WebViewIn(driver->ui.AreaOf(view->Window()));
  ASSERT_NE(web, nullptr);
  const auto pumpUntilBack = [&] {
    Message message;
    for (int i = 0; i < 100 && view->Location() != WString(first.c_str()); i++) {
      driver->ui.WaitForEvents(10);
      while (driver->ui.TakeMessage(message)) driver->ui.Dispatch(message);
    }
  };
  // What the engine does on Alt+Left: back, right after the key.
  GdkEvent* press = gdk_event_new(GDK_KEY_PRESS);
  press->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(web)));
  press->key.keyval = GDK_KEY_Left;
  press->key.state = GDK_MOD1_MASK;
  gdk_event_set_device(press, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  gboolean handled = FALSE;
  g_signal_emit_by_name(web, "key-press-event", press, &handled);
  gdk_event_free(press);
  // go_back is called at once after the key, as the engine does for Alt+Left.
  webkit_web_view_go_back(WEBKIT_WEB_VIEW(web));
  pumpUntilBack();
  // pumpUntilBack waits up to 100 rounds for the first page. Still being on the second one means
  // this history move was kept from navigating.
  EXPECT_EQ(view->Location(), WString(second.c_str())) << "a history key never goes back";
  // The same move started by the page's own script is let through.
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(web), "history.back()", -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
  pumpUntilBack();
  EXPECT_EQ(view->Location(), WString(first.c_str())) << "the page's own history.back() does";
}

// An address on 127.0.0.1 where nothing listens: its loads fail without any reply.
std::string ClosedPortUrl(const std::string& path) {
  // Starting the probe gets a port, and stopping it frees that port again, so the URL points where
  // nothing listens.
  Zolva::Test::FaultServer probe;
  probe.Start([](const Zolva::Test::SeenRequest&, int) { return Zolva::Test::FaultServer::Serve(""); });
  const std::string url = probe.Url(path);
  probe.Stop();
  return url;
}

TEST_F(GtkPages, FramesThatFailReportTheirErrorAsFrames) {
  const std::u16string missing = driver->Serve(u"/missing", 404, "<!DOCTYPE html><html><body>gone</body></html>");
  const std::u16string fine = driver->Serve(u"/fine", 200, "<!DOCTYPE html><html><body>here</body></html>");
  const std::string unreachable = ClosedPortUrl("/frame");
  const std::u16string top =
      driver->Serve(u"/framed", 200,
                    "<!DOCTYPE html><html><body><iframe src=\"" + U8(missing.c_str()) + "\"></iframe><iframe src=\"" +
                        unreachable + "\"></iframe><iframe src=\"" + U8(fine.c_str()) + "\"></iframe></body></html>");
  const std::string topText = U8(top.c_str());
  LoadUntil(top,
            [&] { return record.Has("complete top " + topText) && record.Has("error frame " + unreachable + " 0"); });
  EXPECT_TRUE(record.Has("error frame " + U8(missing.c_str()) + " 404")) << "an error status";
  EXPECT_TRUE(record.Has("error frame " + unreachable + " 0")) << "no reply at all";
  EXPECT_TRUE(record.Has("complete top " + topText)) << "the page itself loads";
  std::vector<std::string> errors;
  for (const std::string& line : record.lines)
    if (line.rfind("error ", 0) == 0) errors.push_back(line);
  // Exactly two errors, one from the 404 frame and one from the unreachable frame.
  EXPECT_EQ(errors.size(), 2u) << "the working frame and the page report no error";
}

TEST_F(GtkPages, ANewWindowIsAskedForAndOpensOutsideOnlyWhenAccepted) {
  std::vector<std::string> opened;
  // Records each URI handed to the desktop instead of opening it.
  driver->ui.openOutside = [&](const std::string& uri) { opened.push_back(uri); };
  const std::u16string target = driver->Serve(u"/elsewhere", 200, "<!DOCTYPE html><html><body>x</body></html>");
  struct Case {
    bool accept;
    std::string href;
    bool opensOutside;
  };
  const Case cases[] = {
      {false, U8(target.c_str()), false}, // refused: no window anywhere
      {true, U8(target.c_str()), true}, // accepted: the desktop's browser shows it
      {true, "zolva-test:start-something", false}, // accepted, but no web address: not handed on
  };
  int round = 0;
  for (const Case& c : cases) {
    record.acceptNewWindows = c.accept;
    record.lines.clear();
    opened.clear();
    // Each round serves its own address, "/opener0", "/opener1", "/opener2", so every load
    // navigates somewhere new.
    const std::u16string path = u"/opener" + std::u16string(1, char16_t(u'0' + round++));
    const std::u16string page =
        driver->Serve(path, 200,
                      "<!DOCTYPE html><html><body style='margin:0'><a href=\"" + c.href +
                          "\" target=\"_blank\" style='display:block;width:600px;height:400px'>open</a></body></html>");
    LoadUntil(page, [] { return true; });
    GtkWidget* web = WebViewIn(driver->ui.AreaOf(view->Window()));
    ASSERT_NE(web, nullptr);
    // The count of top-level windows before the click; it must not grow, whatever the answer was.
    const guint toplevels = g_list_length(gtk_window_list_toplevels());
    Click(web, 1, 100, 100);
    Message message;
    for (int i = 0; i < 300 && !record.Has("new window " + c.href); i++) {
      driver->ui.WaitForEvents(10);
      while (driver->ui.TakeMessage(message)) driver->ui.Dispatch(message);
    }
    EXPECT_TRUE(record.Has("new window " + c.href)) << c.href;
    EXPECT_EQ(opened, c.opensOutside ? std::vector<std::string>{c.href} : std::vector<std::string>{}) << c.href;
    EXPECT_EQ(g_list_length(gtk_window_list_toplevels()), toplevels) << "never a window of the client's own";
    EXPECT_EQ(view->Location(), WString(page.c_str())) << "the page itself stays";
  }
}

// A short silent sound (PCM WAV, 8 kHz mono, 0.1 s) for media that wants to play.
std::string SilentWav() {
  // 8000 samples a second for 0.1 s gives 800 samples; at 16 bits each the data is 1600 bytes.
  const unsigned samples = 800;
  std::string wav;
  const auto put32 = [&](unsigned v) {
    for (int i = 0; i < 4; i++) wav.push_back(char((v >> (8 * i)) & 0xFF));
  };
  const auto put16 = [&](unsigned v) {
    wav.push_back(char(v & 0xFF));
    wav.push_back(char((v >> 8) & 0xFF));
  };
  wav += "RIFF";
  // RIFF size is 36 + 1600 = 1636: "WAVE" (4), the fmt chunk header and body (8 + 16) and the data
  // chunk header (8), then the data.
  put32(36 + samples * 2);
  wav += "WAVEfmt ";
  put32(16);
  // PCM format 1, one channel, 8000 Hz, byte rate 8000 x 1 x 2 = 16000, block align 2, 16 bits per
  // sample.
  put16(1), put16(1), put32(8000), put32(16000), put16(2), put16(16);
  wav += "data";
  put32(samples * 2);
  wav.append(samples * 2, '\0');
  return wav;
}

TEST_F(GtkPages, OptionAStopsMediaThatStartsByItself) {
  const std::u16string sound = driver->Serve(u"/silence.wav", 200, SilentWav(), {{"Content-Type", "audio/wav"}});
  const std::u16string page = driver->Serve(u"/autoplay", 200,
                                            "<!DOCTYPE html><html><body><audio id='a' src='" + U8(sound.c_str()) +
                                                "'></audio><script>"
                                                "document.getElementById('a').play().then("
                                                "() => window.external.consoleMsg('played'),"
                                                "(e) => window.external.consoleMsg(e.name));"
                                                "</script></body></html>");
  // The text after "call consoleMsg " (16 characters) of the first such line, or empty until the
  // page has reported either outcome.
  const auto outcome = [&] {
    for (const std::string& line : record.lines)
      if (line.rfind("call consoleMsg ", 0) == 0) return line.substr(16);
    return std::string();
  };
  LoadUntil(page, [&] { return !outcome().empty(); });
  EXPECT_NE(outcome(), "") << "the page learns what became of its sound";
  EXPECT_NE(outcome(), "NotAllowedError") << "with the option on, the page may start its sound";
  record.lines.clear();
  // Turning the option off and loading the same page again, with the old lines cleared, must make
  // play() reject.
  view->SetOption(PageOption::Accelerators, false);
  LoadUntil(page, [&] { return !outcome().empty(); });
  EXPECT_EQ(outcome(), "NotAllowedError") << "with 'a' off, only the player starts media";
}

TEST_F(GtkPages, CookieQueryReturnsWhatThePageSetHttpOnlyIncluded) {
  const std::u16string page =
      driver->Serve(u"/login", 200,
                    "<!DOCTYPE html><html><body><script>document.cookie='seen=1; path=/';</script>"
                    "</body></html>",
                    {{"Set-Cookie", "session=abc; Path=/; HttpOnly"}});
  LoadUntil(page, [] { return true; });
  // The HttpOnly cookie set by the response header must come back along with the one the script
  // set.
  const std::string cookies = driver->ui.CookiesFor(page.c_str()).ToUtf8();
  EXPECT_NE(cookies.find("session=abc"), std::string::npos) << cookies;
  EXPECT_NE(cookies.find("seen=1"), std::string::npos) << cookies;
  // A URL that is not on HTTP gets no cookies.
  EXPECT_TRUE(driver->ui.CookiesFor(u"ftp://127.0.0.1/").IsEmpty());
}

} // namespace
} // namespace ZolvaTest
