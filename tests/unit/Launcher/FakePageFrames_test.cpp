// The in-memory backend's scripted pages with child frames: each frame's own events in the
// order a web engine reports them, params from every frame, failing frames, and addresses
// that stand for a whole family of URLs.
#include "Common/StringEncoding.h"
#include "launcher/ui/fake/FakeUi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZolvaTest {
namespace {

using namespace Zolva;

// Writes every page event down as one line.
class EventLog final : public Ui::IBrowserEvents {
public:
  // One entry per event in arrival order; tests compare the whole vector, so order and count both
  // matter.
  std::vector<std::u16string> lines;
  bool OnBeforeNavigate(const char16_t* url, bool top) override { return Add(u"before", url, top); }
  void OnNavigateComplete(const char16_t* url, bool top) override { Add(u"navigated", url, top); }
  void OnDocumentComplete(const char16_t* url, bool top) override { Add(u"complete", url, top); }
  // The error code is dropped; only the kind, top or frame, and URL are logged.
  void OnNavigateError(const char16_t* url, bool top, int) override { Add(u"error", url, top); }
  // Script events carry no URL, so their line ends after the trailing space, as in "script top ".
  void OnBeforeScriptExecute(bool top) override { Add(u"script", u"", top); }
  bool OnNewWindow(const char16_t*) override { return true; }
  void OnParam(const char16_t* name, const char16_t* value) override {
    // Param lines carry no top or frame tag, so a param's frame is known only from where it falls
    // in the log.
    lines.push_back(u"param " + std::u16string(name) + u"=" + value);
  }
  void OnExternalCall(const char16_t*, const char16_t*) override {}

private:
  bool Add(const char16_t* what, const char16_t* url, bool top) {
    // Each line reads "<kind> top <url>" or "<kind> frame <url>".
    lines.push_back(std::u16string(what) + (top ? u" top " : u" frame ") + url);
    return true;
  }
};

class FakePageFramesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The view is hosted with no parent window in a 100 by 100 rectangle.
    view = ui.HostPage(Ui::kNoWindow, {0, 0, 100, 100});
    view->SetEvents(&events);
  }
  void TearDown() override { view->Destroy(); }
  void Load(const char16_t* url) {
    // After navigating, every queued message is dispatched so the whole load's events have reached
    // `events` before the test checks them.
    ASSERT_TRUE(view->Navigate(url));
    Ui::Message message;
    while (ui.TakeMessage(message)) ui.Dispatch(message);
  }
  std::vector<std::u16string> Params() {
    Array<WString> names, values;
    std::vector<std::u16string> out;
    // On failure the result is empty; otherwise names[i] is paired with values[i] as "name=value".
    if (!view->CollectParams(names, values)) return out;
    for (_dword i = 0; i < names.Number(); i++)
      out.push_back(std::u16string(names[i].CStr()) + u"=" + values[i].CStr());
    return out;
  }

  Ui::FakeUi ui;
  Ui::IBrowserView* view = nullptr;
  EventLog events;
};

TEST_F(FakePageFramesTest, FramesReportTheirOwnEventsBeforeTheTopDocumentCompletes) {
  Ui::FakePage page;
  page.params = {{u"top", u"1"}};
  // A frame is given by address, params, a status and child frames; the status of 404 given to the
  // second top-level frame makes it fail.
  Ui::FakeFrame host{u"http://127.0.0.1:18081/frames/s2.html", {{u"libmd5", u"abc"}}, 0, {}};
  host.frames.push_back({u"http://127.0.0.1:18082/inner", {{u"param1", u"x"}}, 0, {}});
  page.frames = {host, {u"http://127.0.0.1:18083/broken", {{u"never", u"seen"}}, 404, {}}};
  ui.AddPage(u"http://127.0.0.1:18080/game", page);
  Load(u"http://127.0.0.1:18080/game");

  // Each frame logs before, navigated, script and its params; a nested frame completes before its
  // parent, the failed frame logs only before and error with no params, and the top document
  // completes last.
  const std::vector<std::u16string> expected = {
      u"before top http://127.0.0.1:18080/game",
      u"navigated top http://127.0.0.1:18080/game",
      u"script top ",
      u"param top=1",
      u"before frame http://127.0.0.1:18081/frames/s2.html",
      u"navigated frame http://127.0.0.1:18081/frames/s2.html",
      u"script frame ",
      u"param libmd5=abc",
      u"before frame http://127.0.0.1:18082/inner",
      u"navigated frame http://127.0.0.1:18082/inner",
      u"script frame ",
      u"param param1=x",
      u"complete frame http://127.0.0.1:18082/inner",
      u"complete frame http://127.0.0.1:18081/frames/s2.html",
      u"before frame http://127.0.0.1:18083/broken",
      u"error frame http://127.0.0.1:18083/broken",
      u"complete top http://127.0.0.1:18080/game",
  };
  EXPECT_EQ(events.lines, expected);
  // The params across frames, the failed frame's none; the page stays at its own address.
  EXPECT_EQ(Params(), (std::vector<std::u16string>{u"top=1", u"libmd5=abc", u"param1=x"}));
  EXPECT_EQ(std::u16string(view->Location().CStr()), u"http://127.0.0.1:18080/game");
  // The cast relies on this fake's HostPage returning its own view type; `frameVisits` lists only
  // the frames that loaded, so the failed frame is absent.
  auto* fake = static_cast<Ui::FakeBrowserView*>(view);
  EXPECT_EQ(fake->frameVisits,
            (std::vector<std::u16string>{u"http://127.0.0.1:18081/frames/s2.html", u"http://127.0.0.1:18082/inner"}));
}

// Each registered page carries one param naming which registration matched, read back as
// params[0].
Ui::FakePage Which(const char16_t* name) {
  Ui::FakePage page;
  page.params = {{u"which", name}};
  return page;
}

// A trailing star is a prefix; when several registrations match, the cases show the longer prefix
// winning and an exact address beating both, while "/logi" is shorter than every prefix and
// matches none.
TEST_F(FakePageFramesTest, AnAddressEndingInAStarCoversEveryAddressStartingWithIt) {
  ui.AddPage(u"http://127.0.0.1:18080/login*", Which(u"short"));
  ui.AddPage(u"http://127.0.0.1:18080/login?eno=*", Which(u"long"));
  ui.AddPage(u"http://127.0.0.1:18080/login?eno=7", Which(u"exact"));
  struct Case {
    const char16_t* url;
    const char16_t* which; // null: no page
  } cases[] = {
      {u"http://127.0.0.1:18080/login?_t=1000", u"short"}, {u"http://127.0.0.1:18080/login", u"short"},
      {u"http://127.0.0.1:18080/login?eno=12", u"long"},   {u"http://127.0.0.1:18080/login?eno=7", u"exact"},
      {u"http://127.0.0.1:18080/logi", nullptr},           {u"http://127.0.0.1:18080/servers", nullptr},
  };
  for (const Case& c : cases) {
    // A null result means no registration covers the address.
    const Ui::FakePage* page = ui.Page(c.url);
    if (c.which == nullptr) {
      EXPECT_EQ(page, nullptr) << WideToUtf8String(c.url);
      continue;
    }
    ASSERT_NE(page, nullptr) << WideToUtf8String(c.url);
    // `at(0)` would throw on a page without params; every page here has one.
    EXPECT_EQ(page->params.at(0).second, c.which) << WideToUtf8String(c.url);
  }
}

} // namespace
} // namespace ZolvaTest
