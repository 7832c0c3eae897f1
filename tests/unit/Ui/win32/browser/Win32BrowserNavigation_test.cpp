// Real navigations of the control against a loopback HTTP server. Wine's control reaches the
// server and reports BeforeNavigate2 and NavigateError; it has no HTML engine here, so every
// served page ends in an error (the document class is missing) and never completes.
#include "tests/unit/Storage/FaultServer.h"
#include "tests/unit/Ui/win32/browser/Win32BrowserFixture.h"

namespace ZolvaTest {
namespace {

using Zolva::Test::FaultReply;
using Zolva::Test::FaultServer;
using Zolva::Test::SeenRequest;

// Maps each byte to one UTF-16 unit, which gives the right text only for ASCII input such as the
// loopback URLs used here.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Each test gets its own loopback server, a host window holding the view, and an event record that
// the view reports into.
class Win32BrowserNavigation : public ::testing::Test {
protected:
  void SetUp() override {
    // Every path gets the same small page with a libmd5 param; only "/gone" has its status set to
    // 404, which the error-status test relies on.
    ASSERT_TRUE(server.Start([](const SeenRequest& request, int) {
      FaultReply reply = FaultServer::Serve("<html><body><param name=\"libmd5\" value=\"x\"></body></html>");
      if (request.path == "/gone") reply.status = 404;
      return reply;
    }));
    // A null view means the control could not be made; the ASSERT in SetUp stops the test before
    // any body dereferences it.
    ASSERT_NE(host.view, nullptr) << "the WebBrowser control could not be made";
    // The events are attached before any Navigate, so the first BeforeNavigate2 of a test is
    // recorded.
    host.view->SetEvents(&events);
  }

  // Waits for this URL's top-level error line, because under Wine that is the last event a
  // navigation reports. The trailing space keeps a longer URL such as "/game2" from matching
  // "/game". Returns Navigate's own result, not whether the wait found the line.
  bool NavigateAndWait(const std::string& url) {
    const bool started = host.view->Navigate(Wide(url).c_str());
    PumpUntil([&] { return events.HasPrefix("error top " + url + " "); });
    return started;
  }

  // The paths the server saw, in arrival order, so a test can tell which navigations actually went
  // out.
  std::vector<std::string> Paths() {
    std::vector<std::string> paths;
    for (const SeenRequest& request : server.Requests()) paths.push_back(request.path);
    return paths;
  }

  FaultServer server;
  HostWindow host;
  EventRecord events;
};

// A new view has no params, is not Complete and has an empty location; an empty or null address is
// refused without producing any event.
TEST_F(Win32BrowserNavigation, FreshViewHasNothingToReport) {
  Zolva::Array<Zolva::WString> names, values;
  EXPECT_FALSE(host.view->CollectParams(names, values)) << "nothing before a page is complete";
  EXPECT_NE(host.view->State(), LoadState::Complete);
  EXPECT_TRUE(host.view->Location().IsEmpty());
  EXPECT_FALSE(host.view->Navigate(u"")) << "an empty address is no navigation";
  EXPECT_FALSE(host.view->Navigate(nullptr));
  EXPECT_TRUE(events.lines.empty());
}

// Exactly one request reaches the server, and the location is set even though the page never
// completes.
TEST_F(Win32BrowserNavigation, NavigationReachesTheServerWithBeforeNavigateFirst) {
  const std::string url = server.Url("/game");
  EXPECT_TRUE(NavigateAndWait(url));
  ASSERT_FALSE(events.lines.empty());
  EXPECT_EQ(events.lines.front(), "before top " + url);
  EXPECT_TRUE(events.HasPrefix("error top " + url + " ")) << "Wine cannot show the page it fetched";
  EXPECT_EQ(Paths(), std::vector<std::string>{"/game"});
  EXPECT_EQ(Narrow(host.view->Location().CStr()), url);
  EXPECT_NE(host.view->State(), LoadState::Complete);
}

TEST_F(Win32BrowserNavigation, ErrorStatusesOfServerAndNetworkArrive) {
  const std::string gone = server.Url("/gone");
  NavigateAndWait(gone);
  // The 404 set by the fixture's handler arrives as the last field of the error line.
  EXPECT_TRUE(std::find(events.lines.begin(), events.lines.end(), "error top " + gone + " 404") != events.lines.end())
      << "the server's status travels with the error";

  // A port nobody listens on: the network's failure code (an HRESULT, negative).
  FaultServer closed;
  // Starting and then stopping a second server gives a URL on a port with no listener.
  ASSERT_TRUE(closed.Start([](const SeenRequest&, int) { return FaultServer::Serve(""); }));
  const std::string nowhere = closed.Url("/none");
  closed.Stop();
  // Cleared so that the size check below counts only this navigation's events.
  events.lines.clear();
  NavigateAndWait(nowhere);
  // Only the before event and one error line: the HRESULT is negative, so the error prefix ends in
  // "-".
  ASSERT_EQ(events.lines.size(), 2u);
  EXPECT_EQ(events.lines[0], "before top " + nowhere);
  const std::string prefix = "error top " + nowhere + " -";
  // rfind from position 0 succeeds only when the line starts with the prefix.
  EXPECT_EQ(events.lines[1].rfind(prefix, 0), 0u) << events.lines[1];
}

TEST_F(Win32BrowserNavigation, RefusedNavigationNeverLeavesTheHost) {
  const std::string refused = server.Url("/refused");
  const std::string allowed = server.Url("/allowed");
  // With refuse set to this URL, the test expects only the before event and no request for it.
  events.refuse = refused;
  host.view->Navigate(Wide(refused).c_str());
  // The before line is recorded during the Navigate call itself, and nothing follows it.
  EXPECT_EQ(events.lines, std::vector<std::string>{"before top " + refused});
  // The next navigation's end shows that the refused one never went out.
  NavigateAndWait(allowed);
  EXPECT_EQ(Paths(), std::vector<std::string>{"/allowed"});
  EXPECT_FALSE(events.HasPrefix("error top " + refused));
}

TEST_F(Win32BrowserNavigation, HandlerMayDestroyTheViewInsideNavigate) {
  // The handler destroys the view inside its own BeforeNavigate2 callback, so Navigate must return
  // without touching the view again.
  events.onBefore = [this] {
    host.view->Destroy();
    // Cleared so that the check below can see the view is gone.
    host.view = nullptr;
  };
  const std::string url = server.Url("/game");
  host.view->Navigate(Wide(url).c_str());
  EXPECT_EQ(host.view, nullptr);
  EXPECT_EQ(events.lines, std::vector<std::string>{"before top " + url});
  // Removed before pumping, so a late before event would show up as an extra line rather than call
  // Destroy a second time.
  events.onBefore = nullptr;
  PumpPending(); // whatever the control still had queued finds no view
  // A single line still proves that no queued event reached a handler after the view was
  // destroyed.
  EXPECT_EQ(events.lines, std::vector<std::string>{"before top " + url});
}

} // namespace
} // namespace ZolvaTest
