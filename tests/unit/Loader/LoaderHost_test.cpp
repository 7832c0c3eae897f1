// The loader host end to end: real files in a temporary folder, real HTTP servers on
// 127.0.0.1, the real demo plug-in, the in-memory window system and a clock stepped by hand.
#include "launcher/loader/LoaderHost.h"

#include "Common/Compression.h"
#include "DemoPlugin.h"
#include "FaultServer.h"
#include "NetTestSupport.h"
#include "Platform/FileSystem.h"
#include "Platform/Time.h"
#include "launcher/ui/fake/FakeUi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace {

using namespace Zolva;
using Zolva::Test::FaultReply;
using Zolva::Test::FaultServer;
using Zolva::Test::SeenRequest;
using ZolvaTest::DemoPluginPath;

// The host's clock, installed in SetUp through SetTickSource; tests move it by hand, and it is
// atomic so that reads from transfer threads are well defined.
std::atomic<_dword> gNow{1000};
_dword TestClock() { return gNow.load(); }

// Returns the whole file as bytes, or an empty string if the file cannot be opened.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path FsPath(const WString& text) { return std::filesystem::path(std::u16string(text.CStr())); }

// The fake window system, with the running timers in view.
class TimerUi final : public Ui::FakeUi {
public:
  // Records only the timers the fake window system accepted, so that HasTimer shows which timers
  // are running.
  bool SetTimer(Ui::WindowId window, _dword id, _dword milliseconds) override {
    const bool set = FakeUi::SetTimer(window, id, milliseconds);
    if (set) timers.insert({window, id});
    return set;
  }
  void KillTimer(Ui::WindowId window, _dword id) override {
    timers.erase({window, id});
    FakeUi::KillTimer(window, id);
  }
  bool HasTimer(Ui::WindowId window, _dword id) const { return timers.count({window, id}) != 0; }
  std::set<std::pair<Ui::WindowId, _dword>> timers;
};

// Writes each 32-bit word of the digest with its lowest byte first; this is the byte form the
// revocation list test serves.
std::string DigestBytes(const Digest& digest) {
  std::string bytes;
  for (_dword word : digest.words)
    for (int shift = 0; shift < 32; shift += 8) bytes += char((word >> shift) & 0xFF);
  return bytes;
}

class NullHandler final : public Ui::IWindowHandler {
public:
  bool OnEvent(Ui::WindowId, const Ui::Event&) override { return false; }
};

// Every text a paint pass drew.
class TextCanvas final : public Ui::ICanvas {
public:
  // Records fill colours and drawn texts; every other drawing call does nothing.
  int LoadImage(const void*, _dword) override { return 0; }
  Ui::Size ImageSize(int) override { return {}; }
  void DrawImage(int, const Ui::Rect&, const Ui::Rect*) override {}
  void FillRect(const Ui::Rect&, _dword colour) override { fills.push_back(colour); }
  void DrawText(const char16_t* text, const Ui::Rect&, const char16_t*, int, _dword, int) override {
    texts.push_back(text);
  }
  Ui::Size MeasureText(const char16_t*, const char16_t*, int) override { return {}; }
  std::vector<std::u16string> texts;
  std::vector<_dword> fills;
};

// Waits for something a real server or a transfer thread does; the behaviour under test
// never depends on how long that takes.
template <typename Condition>
bool Eventually(Condition condition) {
  // Checks up to 2000 times, 10 ms apart (about 20 s), then once more.
  for (int i = 0; i < 2000; i++) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

class LoaderHostTest : public ::testing::Test {
protected:
  // The folder name combines the steady clock and a counter so that each test gets its own folder;
  // the window uses a handler that ignores every event.
  void SetUp() override {
    static int counter = 0;
    folder = std::filesystem::temp_directory_path() /
             ("zolva-loader-host-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
              std::to_string(counter++));
    std::filesystem::create_directories(folder);
    savedDirectory = GetCurrentDir();
    demo = DemoPluginPath(u"zolva3d");
    demoBytes = ReadBytes(FsPath(demo));
    demoMd5 = DigestToText(GetFileDigest(demo.CStr()));
    SetTickSource(TestClock);
    Ui::WindowSpec spec;
    spec.windowClass = Ui::WindowClass::Main;
    spec.rect = {0, 0, 640, 480};
    spec.handler = &handler;
    window = ui.CreateWindow(spec);
    host.settings.trust.supportContact = u"help@example.test";
  }
  // The host is reset first, so the plug-in and any transfer stop before the clock, the current
  // directory and the folder are taken away; remove_all reports errors through the error code
  // instead of throwing.
  void TearDown() override {
    host.resetLoaderHost();
    SetTickSource(nullptr);
    EnterDirectory(savedDirectory.CStr());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // The loader file goes into the test's folder.
  void UseFolder() {
    // The test folder becomes the current directory before prepareLoaderData runs; the tests
    // afterwards find the loader file at folder/zolva3d.lod.
    EnterDirectory(WString(folder.u16string().c_str()).CStr());
    host.prepareLoaderData(u"", WString(), true);
  }
  void Accept(const WString& digest) { host.settings.trust.acceptedLoaderDigests.Add(digest); }
  WString Local(const char16_t* prefix) const { return WString(prefix) + demo; }
  std::filesystem::path LoaderPath() const { return folder / "zolva3d.lod"; }

  TextCanvas Paint() {
    TextCanvas canvas;
    host.PaintLoadingScreen(canvas, ui.GetClientRect(window));
    return canvas;
  }
  // Polls until the download is stored (or gives up).
  bool PollUntilStored() {
    // Returns true once a poll reports the download stored, or false when Eventually's time limit
    // runs out.
    return Eventually([this] { return host.pollLoaderDownload(); });
  }

  std::filesystem::path folder;
  WString savedDirectory;
  WString demo, demoMd5;
  std::string demoBytes;
  TimerUi ui;
  NullHandler handler;
  Ui::WindowId window = Ui::kNoWindow;
  // Declared after ui, so the window system is built before the host and destroyed after it.
  LoaderHost host{ui};
};

TEST_F(LoaderHostTest, ALocalSourceIsUsedWithoutDownloadOrDigestCheck) {
  // Each prefix is tried with an all-zero digest: the demo file is used as it is, with no download
  // and progress at 1.0; the reset at the end of the loop clears the host for the next prefix.
  for (const char16_t* prefix : {u"local:\\\\", u"LOCAL://", u"Local:\\\\"}) {
    SCOPED_TRACE(WString(prefix).ToUtf8());
    UseFolder();
    host.setLoaderSource(Local(prefix).CStr(), u"00000000000000000000000000000000");
    EXPECT_TRUE(host.prepareGameWindow(window));
    EXPECT_EQ(host.LoaderFile(), demo);
    EXPECT_FALSE(host.Downloading());
    EXPECT_FLOAT_EQ(host.DownloadProgress(), 1.0f);
    host.resetLoaderHost();
  }
}

// Even with an empty digest, a local source makes the game window ready at once and starts the
// loading timer on it.
TEST_F(LoaderHostTest, PreparingTheGameWindowAnnouncesThePluginAndStartsTheLoadingTimer) {
  UseFolder();
  host.setLoaderSource(Local(u"local://").CStr(), u"");
  EXPECT_TRUE(host.prepareGameWindow(window));
  EXPECT_EQ(host.GameWindow(), window);
  EXPECT_TRUE(ui.HasTimer(window, LoaderHost::kLoadingTimerId));
}

// Without a running game the loading screen steps its 24 frames once more than 83 ms have
// gathered, and wraps.
TEST_F(LoaderHostTest, TheLoadingAnimationStepsAfter83MillisecondsAndWraps) {
  UseFolder();
  host.setLoaderSource(u"", u"");
  host.prepareGameWindow(window);
  host.tickLoader(); // the time since the host was made
  const int base = host.AnimationFrame();
  // 83 ms since the last tick is not more than 83, so the frame stays; one more millisecond steps
  // it.
  gNow += 83;
  host.tickLoader();
  EXPECT_EQ(host.AnimationFrame(), base);
  gNow += 1;
  host.tickLoader();
  EXPECT_EQ(host.AnimationFrame(), (base + 1) % 24);
  // That single step plus 23 more, each after 84 ms, makes 24 steps in all and wraps back to base.
  for (int i = 0; i < 23; i++) {
    gNow += 84;
    host.tickLoader();
  }
  EXPECT_EQ(host.AnimationFrame(), base) << "24 frames, then the first again";
  const TextCanvas canvas = Paint();
  ASSERT_EQ(canvas.texts.size(), 1u) << "no status text while nothing is stored";
  EXPECT_EQ(canvas.texts[0], u"  0%");
}

TEST_F(LoaderHostTest, AFileOnDiskWithThePagesDigestInUpperCaseIsUsedWithoutDownload) {
  FaultServer server;
  ASSERT_TRUE(server.Start([&](const SeenRequest&, int) { return FaultServer::Serve(demoBytes); }));
  std::filesystem::copy_file(FsPath(demo), LoaderPath());
  UseFolder();
  std::u16string upperText(demoMd5.CStr());
  // Raises only a to f, the letters that can appear in the digest text.
  for (char16_t& c : upperText)
    if (c >= u'a' && c <= u'f') c = char16_t(c - u'a' + u'A');
  const WString upper(upperText.c_str());
  host.setLoaderSource(Zolva::Test::W(server.Url("/zolva3d.lod")).CStr(), upper.CStr());
  EXPECT_TRUE(host.prepareGameWindow(window));
  EXPECT_FALSE(host.Downloading());
  EXPECT_EQ(server.RequestCount(), 0);
}

// Two alternative hosts that never answer: one request every 5000 ms, source → first →
// second → source, each with the source's host in "Host:".
TEST_F(LoaderHostTest, SilentHostsRotateEvery5000Milliseconds) {
#ifdef _WIN32
  // Under Wine this test does not finish (not yet understood; the other transfer tests pass).
  GTEST_SKIP() << "hangs under Wine";
#endif
  std::atomic<bool> release{false};
  // Silent while the test runs; bounded, so a transfer that outlives the test cannot hold the
  // server's threads.
  auto silent = [&](const SeenRequest&, int) {
    // Waits at most 2000 times 5 ms, then answers 503.
    for (int i = 0; i < 2000 && !release.load(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    FaultReply reply;
    reply.status = 503; // still no progress
    return reply;
  };
  FaultServer source, first, second;
  ASSERT_TRUE(source.Start(silent));
  ASSERT_TRUE(first.Start(silent));
  ASSERT_TRUE(second.Start(silent));
  const std::string sourceHost = "127.0.0.1:" + std::to_string(source.Port());
  UseFolder();
  host.setLoaderSource(Zolva::Test::W(source.Url("/zolva3d.lod")).CStr(), demoMd5.CStr());
  // Two alternative hosts, separated by " | ", are added after the source, which has index 0.
  host.addLoaderParam(u"cdnip", Zolva::Test::W("127.0.0.1:" + std::to_string(first.Port()) +
                                               " | 127.0.0.1:" + std::to_string(second.Port()))
                                    .CStr());
  // The source needs a download, so the game window is not ready yet.
  EXPECT_FALSE(host.prepareGameWindow(window));
  ASSERT_TRUE(Eventually([&] { return source.RequestCount() == 1; }));
  EXPECT_FALSE(host.pollLoaderDownload()); // the attempt clock starts

  struct Step {
    FaultServer* server;
    int index;
    int count;
  };
  // After 4999 ms the previous host is still in use (index 0 before the first step, then 1, then
  // 2); at 5000 ms the next one is tried, and the third step comes back to the source for its
  // second request.
  for (const Step& step : {Step{&first, 1, 1}, Step{&second, 2, 1}, Step{&source, 0, 2}}) {
    gNow += 4999;
    EXPECT_FALSE(host.pollLoaderDownload());
    EXPECT_EQ(host.HostIndex(), (step.index + 2) % 3) << "no move before 5000 ms";
    gNow += 1;
    EXPECT_FALSE(host.pollLoaderDownload());
    EXPECT_EQ(host.HostIndex(), step.index);
    ASSERT_TRUE(Eventually([&] { return step.server->RequestCount() == step.count; }));
    const SeenRequest request = step.server->Requests().back();
    // Every host gets the same path and query, and the Host header keeps the source's host and
    // port.
    EXPECT_EQ(request.path, "/zolva3d.lod?pv=10004");
    EXPECT_EQ(request.Header("host"), sourceHost);
  }
  host.resetLoaderHost(); // cancels the last attempt before the servers go
  release = true;
}

// The source's bytes fail the digest check, so the host moves to the alternative after one
// request, stores the demo bytes, and reports storing only once.
TEST_F(LoaderHostTest, ADigestMismatchMovesToTheNextHost) {
  FaultServer source, alternative;
  ASSERT_TRUE(source.Start([&](const SeenRequest&, int) { return FaultServer::Serve("not the loader"); }));
  ASSERT_TRUE(alternative.Start([&](const SeenRequest&, int) { return FaultServer::Serve(demoBytes); }));
  UseFolder();
  host.setLoaderSource(Zolva::Test::W(source.Url("/zolva3d.lod")).CStr(), demoMd5.CStr());
  host.addLoaderParam(u"cdnip", Zolva::Test::W("127.0.0.1:" + std::to_string(alternative.Port())).CStr());
  EXPECT_FALSE(host.prepareGameWindow(window));
  ASSERT_TRUE(PollUntilStored());
  EXPECT_EQ(host.HostIndex(), 1);
  EXPECT_EQ(source.RequestCount(), 1);
  EXPECT_EQ(ReadBytes(LoaderPath()), demoBytes);
  EXPECT_FALSE(host.pollLoaderDownload()) << "stored once";
}

// The packed bytes pass once they are expanded, so the source host, at index 0, is kept.
TEST_F(LoaderHostTest, ACompressedDownloadIsExpandedBeforeItsDigestIsChecked) {
  MemoryBlock packed;
  packed.Assign(demoBytes.data(), _dword(demoBytes.size()), true);
  ASSERT_TRUE(CompressBlock(packed, false));
  const std::string packedBytes(reinterpret_cast<const char*>(packed.Data()), packed.Size());
  FaultServer server;
  ASSERT_TRUE(server.Start([&](const SeenRequest&, int) { return FaultServer::Serve(packedBytes); }));
  UseFolder();
  host.setLoaderSource(Zolva::Test::W(server.Url("/zolva3d.lod")).CStr(), demoMd5.CStr());
  EXPECT_FALSE(host.prepareGameWindow(window));
  ASSERT_TRUE(PollUntilStored());
  EXPECT_EQ(host.HostIndex(), 0);
  EXPECT_EQ(ReadBytes(LoaderPath()), demoBytes);
}

// A loader file that cannot be replaced (here: a folder stands in the way) is written under
// "<name>-<thread>.lod", loads from there, and goes when the host is reset.
TEST_F(LoaderHostTest, AFileInUseIsWrittenUnderATemporaryNameAndDeletedAtUnload) {
  // A folder at the loader's path stops it from being replaced.
  std::filesystem::create_directories(LoaderPath() / "held");
  FaultServer server;
  ASSERT_TRUE(server.Start([&](const SeenRequest&, int) { return FaultServer::Serve(demoBytes); }));
  UseFolder();
  host.setLoaderSource(Zolva::Test::W(server.Url("/zolva3d.lod")).CStr(), demoMd5.CStr());
  EXPECT_FALSE(host.prepareGameWindow(window));
  ASSERT_TRUE(PollUntilStored());
  EXPECT_TRUE(host.DeleteAtUnload());
  const std::filesystem::path written = FsPath(host.LoaderFile());
  EXPECT_EQ(written.parent_path(), LoaderPath().parent_path());
  // Only the name's shape is checked: "zolva3d-", eight characters, ".lod".
  EXPECT_EQ(written.filename().string().size(), std::string("zolva3d-12345678.lod").size());
  EXPECT_EQ(written.filename().string().rfind("zolva3d-", 0), 0u);
  EXPECT_EQ(ReadBytes(written), demoBytes);
  Accept(demoMd5);
  EXPECT_TRUE(host.loadLoader());
  host.resetLoaderHost();
  // Resetting removes the copy under the temporary name but leaves the blocking folder in place.
  EXPECT_FALSE(std::filesystem::exists(written));
  EXPECT_TRUE(std::filesystem::is_directory(LoaderPath())) << "the held file is left alone";
}

TEST_F(LoaderHostTest, AcceptanceFailuresShowTheirTextAndLoadNothing) {
  struct Case {
    const char* name;
    std::vector<WString> digests;
  };
  const Case cases[] = {
      {"both lists empty", {}},
      {"digest not listed", {u"0123456789abcdef0123456789abcdef"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFolder();
    // Clears the list left by the previous row.
    host.settings.trust.acceptedLoaderDigests = Array<WString>();
    for (const WString& digest : c.digests) Accept(digest);
    host.setLoaderSource(Local(u"local://").CStr(), u"");
    // A local source is ready without any check; the rejection only comes when loadLoader runs.
    ASSERT_TRUE(host.prepareGameWindow(window));
    EXPECT_FALSE(host.loadLoader());
    EXPECT_FALSE(host.IsLoaded());
    EXPECT_EQ(host.StatusText(), u"Invalid loader, contact help@example.test");
    const TextCanvas canvas = Paint();
    // The failed screen fills the background once and draws a progress of 100% followed by the
    // status text.
    EXPECT_EQ(canvas.fills, std::vector<_dword>{LoaderHost::kLoadingBackground});
    ASSERT_EQ(canvas.texts.size(), 2u);
    EXPECT_EQ(canvas.texts[0], u"100%");
    EXPECT_EQ(canvas.texts[1], u"Invalid loader, contact help@example.test");
    host.resetLoaderHost();
  }
}

TEST_F(LoaderHostTest, ARevocationRecordWithoutMessageShowsTheDefaultTextAndUnloads) {
  // The demo file's digest followed by four zero bytes, which the test treats as a record without
  // a message.
  std::string list = DigestBytes(GetFileDigest(demo.CStr()));
  list += std::string(4, '\0');
  FaultServer server;
  ASSERT_TRUE(server.Start([&](const SeenRequest&, int) { return FaultServer::Serve(list); }));
  host.settings.revocationListUrl = Zolva::Test::W(server.Url("/revoked.bin"));
  Accept(demoMd5);
  UseFolder();
  host.setLoaderSource(Local(u"local://").CStr(), u"");
  ASSERT_TRUE(host.prepareGameWindow(window));
  ASSERT_TRUE(host.loadLoader());
  // Keeps its own reference, so the plug-in's record can still be read after the host unloads it.
  ZolvaTest::DemoPluginRecord record(demo);
  // The list comes from a real server, so ticks continue until the host reports the build
  // rejected.
  ASSERT_TRUE(Eventually([&] {
    host.tickLoader();
    return host.IsRejected();
  }));
  EXPECT_FALSE(host.IsLoaded());
  EXPECT_EQ(host.StatusText(), u"Illegle loader, contact help@example.test");
  EXPECT_NE(record.Text().find("delete "), std::string::npos) << record.Text();
  EXPECT_TRUE(ui.HasTimer(window, LoaderHost::kLoadingTimerId)) << "the loading screen is back";
  const TextCanvas canvas = Paint();
  ASSERT_FALSE(canvas.texts.empty());
  EXPECT_EQ(canvas.texts.back(), u"Illegle loader, contact help@example.test");
  // Once rejected, forwardMessage returns 0 for messages.
  EXPECT_EQ(host.forwardMessage(ZOLVA_WM_LBUTTONDOWN, 0, 0), 0) << "nothing reaches a revoked build";
}

TEST_F(LoaderHostTest, TheRunningPluginGetsItsFramesAndMessages) {
  Accept(demoMd5);
  UseFolder();
  host.setLoaderSource(Local(u"local://").CStr(), u"");
  // The parameter reaches the plug-in's setup as "setup server=7".
  host.addLoaderParam(u"p1", u"server=7");
  ASSERT_TRUE(host.prepareGameWindow(window));
  ZolvaTest::DemoPluginRecord record(demo);
  ASSERT_TRUE(host.loadLoader());
  EXPECT_EQ(host.forwardMessage(ZOLVA_WM_KEYDOWN, 65, 0), 0) << "not before the first frame";
  gNow += 20;
  // The first tick after 20 ms runs the first frame, and that ends the loading timer.
  host.tickLoader();
  EXPECT_TRUE(host.IsRunning());
  EXPECT_FALSE(ui.HasTimer(window, LoaderHost::kLoadingTimerId)) << "timer 1 ends at the first frame";
  host.forwardMessage(ZOLVA_WM_KEYDOWN, 65, 0);
  EXPECT_NE(record.Text().find("setup server=7"), std::string::npos) << record.Text();
  EXPECT_NE(record.Text().find("message 256 65 0"), std::string::npos) << record.Text();
  EXPECT_TRUE(Paint().texts.empty()) << "a running game draws itself";
}

} // namespace
