// The update check as start-up runs it: on the copy progress frame of the shell, with the
// window system's clock.
#include "DownloadsTestSupport.h"
#include "NetTestSupport.h"
#include "unit/Launcher/ShellTestSupport.h"
#include "unit/Storage/FaultServer.h"
#include "unit/Storage/NginxServer.h"

#include "Platform/FileSystem.h"
#include "Platform/Registry.h"
#include "Platform/Time.h"
#include "launcher/LauncherDownloads.h"
#ifndef ZOLVA_WINDOWS
#include "unit/Platform/ScopedVariable.h"
#endif

#include <chrono>
#include <thread>

namespace ZolvaTest {
namespace {

using Zolva::Test::FaultServer;

// The digest that the /md5 path serves. It also forms the target's file name, so Target() and the
// server's answer must use the same string.
constexpr const char* kDigest = "0123456789abcdef0123456789abcdef";

// The update's server: the digest, and a new program whose body never comes.
class ShellSelfUpdateTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The handler answers /md5 with the digest. Every other path, the program download included,
    // gets a 4096-byte reply that stalls after 0 bytes for 60000 ms. That is far longer than
    // either test waits, so the download never finishes on its own.
    ASSERT_TRUE(server.Start([](const Zolva::Test::SeenRequest& request, int) {
      if (request.path == "/md5") return FaultServer::Serve(kDigest);
      Zolva::Test::FaultReply reply = FaultServer::Serve(std::string(4096, 'p'));
      reply.stallAfter = 0;
      reply.stallMs = 60000;
      return reply;
    }));
    // RunScripts names the app 'game', which becomes Target()'s folder and file-name stem. It then
    // opens frame 6 with one progress bar and starts checkMC with the server's two URLs. Frame 6
    // is the copy progress frame that the first test closes.
    ASSERT_TRUE(
        RunScripts("_launcher.appName = 'game' _launcher:newFrameWin(6, 't', 0, 0, 550, 275, 1)"
                   " _launcher:addProgressBar(0, 283, 162, 165, 14, 'f', 0xffffff, 14, 1, '', '', 6)"
                   " _launcher:checkMC('" +
                   server.Url("/mc") + "', '" + server.Url("/md5") + "')"));
    ASSERT_NE(shell->launcher.Frame(6), nullptr);
  }
  // The path where the finished download would be saved: home/zolva/<appName>/game[<digest>], with
  // ".exe" added only on Windows.
  std::filesystem::path Target() const {
#ifdef ZOLVA_WINDOWS
    return home / "zolva" / "game" / (std::string("game[") + kDigest + "].exe");
#else
    return home / "zolva" / "game" / (std::string("game[") + kDigest + "]");
#endif
  }
  FaultServer server;
};

TEST_F(ShellSelfUpdateTest, ClosingTheCopyFrameDuringTheDownloadQuitsAndDeletesTheTarget) {
  // A stale file is placed first, so its absence at the end shows it was deleted, not merely never
  // written.
  WriteWhole(Target(), "left from an earlier try");
  FrameWindow* copy = shell->launcher.Frame(6);
  // The close is scheduled on the fake window system's clock, 100 ms ahead. It fires while
  // handOver is still waiting on the stalled transfer.
  ui.At(ui.clock + 100, [this, copy] { ui.RequestClose(copy->window); });
  shell->services.handOver(0, u"");
  // Closing the copy frame ends in quit state 2 without logging a download failure.
  EXPECT_EQ(shell->state.quitState, 2);
  EXPECT_FALSE(std::filesystem::exists(Target()));
  EXPECT_EQ(LogCountFramed(u"[MC] MC download fail", u""), 0);
}

// The stall limit is measured on ui.clock, not on wall time. The elapsed ticks must land above
// kStallLimitMs and within one second after it.
TEST_F(ShellSelfUpdateTest, StalledDownloadGivesUpAfterFiveSecondsOfTheShellsClock) {
  const _dword started = ui.clock;
  shell->services.handOver(0, u"");
  EXPECT_EQ(shell->state.quitState, 0) << "the program runs on";
  EXPECT_GT(ui.clock - started, kStallLimitMs);
  EXPECT_LT(ui.clock - started, kStallLimitMs + 1000);
  EXPECT_FALSE(std::filesystem::exists(Target())) << "nothing written";
  // The failure line gives the digest of what arrived, then the digest the server announced.
  EXPECT_TRUE(
      LogHas(u"[MC] MC download fail, md5 00000000000000000000000000000000 mismatch "
             u"0123456789abcdef0123456789abcdef"));
  EXPECT_EQ(LogCountFramed(u"[MC] Save file to", u""), 0);
}

TEST_F(ShellSelfUpdateTest, StageLoopResetStopsTheBackgroundTransfer) {
  // startMcDownload is called directly, without handOver, so only the background transfer is under
  // test.
  shell->downloads->startMcDownload(WString::FromUtf8(server.Url("/mc").c_str()), Native(Target()));
  ASSERT_NE(shell->downloads->background.transfer, nullptr);
  shell->services.stopBackgroundDownload();
  EXPECT_EQ(shell->downloads->background.transfer, nullptr);
}

// The script's download names a registry key: the companion program is wanted only while that
// key of the current user is missing.
TEST_F(ShellTest, CompanionProgramIsWantedOnlyWithoutItsRegistryKey) {
#ifndef ZOLVA_WINDOWS
  // XDG_CONFIG_HOME points into the test root for the length of this test, since the registry
  // calls below run on a system other than Windows.
  ScopedVariable settings{"XDG_CONFIG_HOME", (root / "settings").string().c_str()};
#endif
  // The tick suffix gives each run a fresh key name, so a key left by an earlier run cannot make
  // the first case pass.
  const std::string present = "ZolvaHallPresent" + std::to_string(Zolva::GetTickMs());
  ASSERT_TRUE(
      Zolva::RegistryCreateKey(Zolva::RegistryRoot::CurrentUser, Zolva::WString::FromUtf8(present.c_str()).CStr()));
  // The key exists, so the download call records no URL.
  ASSERT_TRUE(RunScripts("_launcher:download('http://hall/a', '-a', '" + present + "')"));
  EXPECT_TRUE(shell->launcher.hallUrl.IsEmpty()) << "the key is there: nothing to fetch";
  // With a key name that was never created, the same call stores its URL.
  Run("_launcher:download('http://hall/b', '-b', 'ZolvaHallMissing')");
  EXPECT_EQ(shell->launcher.hallUrl, u"http://hall/b");
}

// The frame windows' message hook writes the finished companion program and forgets its URL;
// the program is started only with a trusted signature (never on a system without them).
TEST_F(ShellTest, FrameMessageHookWritesTheCompanionProgram) {
  // An empty reason means nginx can run here; otherwise the test is skipped with that reason.
  const std::string why = Zolva::Test::NginxServer::Unavailable();
  if (!why.empty()) GTEST_SKIP() << why;
  Zolva::Test::NginxServer nginx;
  ASSERT_TRUE(nginx.Start());
  nginx.Put("hall.bin", "companion program");
  // The C++ literal puts Software\\Zolva into the script source, which the script language reads
  // as one backslash. The assertion after it requires that key to be missing.
  ASSERT_TRUE(RunScripts("_launcher:download('" + nginx.Url("/hall.bin") + "', '-fast', 'Software\\\\Zolva')"));
  ASSERT_FALSE(shell->launcher.hallUrl.IsEmpty());
  shell->services.startHallDownload();
  // Polls real time, up to 30 s, until the transfer reports progress 1.0.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (shell->downloads->hall.Progress() < 1.0f && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  FrameWindow* frame = shell->launcher.Frame(0);
  ASSERT_NE(frame, nullptr);
  // A default message aimed at frame 0's window is enough for the hook to save the finished
  // download.
  Ui::Message message;
  message.window = frame->window;
  shell->state.frameMessageHook(*frame, message);
  EXPECT_TRUE(shell->launcher.hallUrl.IsEmpty());
  // The program is written as hall.exe in the start folder, and its URL is cleared so it is not
  // fetched again.
  EXPECT_EQ(ReadWhole(start / "hall.exe"), "companion program");
  EXPECT_TRUE(LogHasFramed(u"[MC] Save file to hall.exe, 1", u""));
}

} // namespace
} // namespace ZolvaTest
