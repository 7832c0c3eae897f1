// The update check as start-up runs it: on the copy progress frame of the shell, with the
// window system's clock.
#include "DownloadsTestSupport.h"
#include "NetTestSupport.h"
#include "unit/Launcher/ShellTestSupport.h"
#include "unit/Storage/FaultServer.h"

#include "Platform/FileSystem.h"
#include "launcher/LauncherDownloads.h"

namespace ZolvaTest {
namespace {

using Zolva::Test::FaultServer;

constexpr const char* kDigest = "0123456789abcdef0123456789abcdef";

// The update's server: the digest, and a new program whose body never comes.
class ShellSelfUpdateTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(server.Start([](const Zolva::Test::SeenRequest& request, int) {
      if (request.path == "/md5") return FaultServer::Serve(kDigest);
      Zolva::Test::FaultReply reply = FaultServer::Serve(std::string(4096, 'p'));
      reply.stallAfter = 0;
      reply.stallMs = 60000;
      return reply;
    }));
    ASSERT_TRUE(
        RunScripts("_launcher.appName = 'game' _launcher:newFrameWin(6, 't', 0, 0, 550, 275, 1)"
                   " _launcher:addProgressBar(0, 283, 162, 165, 14, 'f', 0xffffff, 14, 1, '', '', 6)"
                   " _launcher:checkMC('" +
                   server.Url("/mc") + "', '" + server.Url("/md5") + "')"));
    ASSERT_NE(shell->launcher.Frame(6), nullptr);
  }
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
  WriteWhole(Target(), "left from an earlier try");
  FrameWindow* copy = shell->launcher.Frame(6);
  ui.At(ui.clock + 100, [this, copy] { ui.RequestClose(copy->window); });
  shell->services.handOver(0, u"");
  EXPECT_EQ(shell->state.quitState, 2);
  EXPECT_FALSE(std::filesystem::exists(Target()));
  EXPECT_EQ(LogCountFramed(u"[MC] MC download fail", u""), 0);
}

TEST_F(ShellSelfUpdateTest, StalledDownloadGivesUpAfterFiveSecondsOfTheShellsClock) {
  const _dword started = ui.clock;
  shell->services.handOver(0, u"");
  EXPECT_EQ(shell->state.quitState, 0) << "the program runs on";
  EXPECT_GT(ui.clock - started, kStallLimitMs);
  EXPECT_LT(ui.clock - started, kStallLimitMs + 1000);
  EXPECT_FALSE(std::filesystem::exists(Target())) << "nothing written";
  EXPECT_TRUE(
      LogHas(u"[MC] MC download fail, md5 00000000000000000000000000000000 mismatch "
             u"0123456789abcdef0123456789abcdef"));
  EXPECT_EQ(LogCountFramed(u"[MC] Save file to", u""), 0);
}

TEST_F(ShellSelfUpdateTest, StageLoopResetStopsTheBackgroundTransfer) {
  shell->downloads->startMcDownload(WString::FromUtf8(server.Url("/mc").c_str()), Native(Target()));
  ASSERT_NE(shell->downloads->background.transfer, nullptr);
  shell->services.stopBackgroundDownload();
  EXPECT_EQ(shell->downloads->background.transfer, nullptr);
}

} // namespace
} // namespace ZolvaTest
