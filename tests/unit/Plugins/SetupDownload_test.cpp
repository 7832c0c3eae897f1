#include "WatchedPluginPlatform.h"
#include "unit/Launcher/ShellTestSupport.h"

#include "FaultServer.h"
#include "NetTestSupport.h"

#include "Common/Compression.h"
#include "launcher/LauncherDownloads.h"
#include "launcher/plugins/InstallBrowserPlugins.h"

#include <fstream>
#include <iterator>

namespace ZolvaTest {
namespace {

using Zolva::Test::FaultReply;
using Zolva::Test::FaultServer;
using Zolva::Test::SeenRequest;

const std::string kSetupBytes = "MZ the plug-in setup program, as the operator publishes it";

// The setup program's download, driven through the shell's services like the game stage does.
class SetupDownloadTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    platform = std::make_shared<WatchedPluginPlatform>();
    platform->currentDirectory = PathText(start);
    // The shell was made with this machine's plug-in platform in front of its downloads; put the
    // watched one there instead.
    InstallLauncherDownloads(*shell);
    InstallBrowserPlugins(*shell, platform);
  }

  std::string SetupFile() {
    std::ifstream in(start / "zolvasetup.exe", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Game idle passes until the setup program is on disk.
  bool DownloadFinishes() {
    return Zolva::Test::WaitFor(
        [&] {
          shell->services.gameIdle(10);
          return LogHasFramed(u"[MC] Save file to zolvasetup.exe, ", u"");
        },
        20.0);
  }

  std::shared_ptr<WatchedPluginPlatform> platform;
};

TEST_F(SetupDownloadTest, SetupProgramIsFetchedOnceAndExpandedWhenPacked) {
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "plain");
    std::string served = kSetupBytes;
    if (packed) {
      MemoryBlock block;
      ASSERT_TRUE(block.Assign(kSetupBytes.data(), _dword(kSetupBytes.size()), true));
      ASSERT_TRUE(CompressBlock(block, false));
      served.assign(reinterpret_cast<const char*>(block.Data()), block.Size());
    }
    FaultServer server;
    ASSERT_TRUE(server.Start([&](const SeenRequest&, int) { return FaultServer::Serve(served); }));
    std::filesystem::remove(start / "zolvasetup.exe");
    log.clear();
    const std::string url = server.Url("/setup/zolvasetup.exe");
    shell->launcher.pluginSetupUrl = WString(std::u16string(url.begin(), url.end()).c_str());
    shell->services.downloadPluginSetup();
    EXPECT_TRUE(LogHas(u"[MC] Start download plugin from " + std::u16string(url.begin(), url.end())));
    ASSERT_TRUE(DownloadFinishes());
    EXPECT_TRUE(LogHas(u"[MC] Save file to zolvasetup.exe, 1"));
    EXPECT_EQ(SetupFile(), kSetupBytes);
    // There now: asking again fetches nothing.
    shell->services.downloadPluginSetup();
    EXPECT_TRUE(LogHas(u"[MC] Plugin file exists zolvasetup.exe"));
    EXPECT_EQ(server.RequestCount(), 1);
  }
}

TEST_F(SetupDownloadTest, NothingIsFetchedWithoutAUrlOrWhenTheStageLoopStartsOver) {
  FaultServer server;
  // The reply never completes: the transfer is still running when the stage loop resets.
  ASSERT_TRUE(server.Start([&](const SeenRequest&, int) {
    FaultReply reply = FaultServer::Serve(kSetupBytes);
    reply.stallAfter = 4;
    reply.stallMs = 60000;
    return reply;
  }));
  shell->launcher.pluginSetupUrl = u"";
  shell->services.downloadPluginSetup();
  EXPECT_FALSE(LogHasFramed(u"[MC] Start download plugin from ", u""));

  const std::string url = server.Url("/zolvasetup.exe");
  shell->launcher.pluginSetupUrl = WString(std::u16string(url.begin(), url.end()).c_str());
  shell->services.downloadPluginSetup();
  ASSERT_TRUE(Zolva::Test::WaitFor([&] { return server.RequestCount() > 0; }, 20.0));
  shell->services.stopBackgroundDownload();
  shell->services.gameIdle(10);
  EXPECT_FALSE(std::filesystem::exists(start / "zolvasetup.exe"));
  EXPECT_FALSE(LogHasFramed(u"[MC] Save file to ", u""));
}

// Where the browsers take no plug-ins, the setup program is not fetched at all.
TEST_F(SetupDownloadTest, BrowsersWithoutPluginsFetchNoSetupProgram) {
  platform->usesPlugins = false;
  shell->launcher.pluginSetupUrl = u"http://127.0.0.1:1/zolvasetup.exe";
  shell->services.downloadPluginSetup();
  EXPECT_FALSE(LogHasFramed(u"[MC] Start download plugin from ", u""));
}

} // namespace
} // namespace ZolvaTest
