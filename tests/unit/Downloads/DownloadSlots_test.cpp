// The background and hall slots against real loopback servers.
#include "DownloadsTestSupport.h"
#include "NetTestSupport.h"
#include "unit/Platform/TempFolder.h"
#include "unit/Storage/FaultServer.h"
#include "unit/Storage/NginxServer.h"

#include "Common/Compression.h"
#include "Common/MemoryBlock.h"
#include "Platform/FileSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ZolvaTest {
namespace {

using Zolva::Test::FaultServer;
using Zolva::Test::LogCapture;
using Zolva::Test::NginxServer;
using Zolva::Test::W;

// Calls step until it reports true or the transfer is gone (real transfers, generous limit).
template <typename Step>
bool PollUntil(Step step) {
  // The 30 s limit turns a hung transfer into a failed ASSERT instead of a stuck test run; the 5
  // ms sleep keeps the loop from spinning.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (step()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Every test gets a fresh temporary folder, a running nginx, captured log lines and a
// LauncherDownloads on the real steady clock.
class DownloadSlotsTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string why = NginxServer::Unavailable();
    // GTEST_SKIP in SetUp marks the test skipped, and its body does not run.
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(nginx.Start());
  }
  TempFolder folder;
  NginxServer nginx;
  LogCapture log;
  LauncherDownloads downloads{[] { return SteadyMs(); }};
};

TEST_F(DownloadSlotsTest, ExistingPluginSetupIsNotFetchedAgain) {
  FaultServer server;
  ASSERT_TRUE(server.Start([](const Zolva::Test::SeenRequest&, int) { return FaultServer::Serve("setup"); }));
  // The target already exists, so the download is expected to be refused before any request is
  // sent.
  WriteWhole(folder / "zolvasetup.exe", "already here");
  downloads.startPluginDownload(W(server.Url("/setup.exe")), Native(folder / "zolvasetup.exe"));
  EXPECT_EQ(log.CountStartingWith("[MC] Plugin file exists " + (folder / "zolvasetup.exe").string()), 1) << log.All();
  EXPECT_EQ(downloads.background.transfer, nullptr);
  EXPECT_FALSE(downloads.backgroundStep());
  EXPECT_EQ(server.RequestCount(), 0);
  EXPECT_EQ(ReadWhole(folder / "zolvasetup.exe"), "already here");
}

TEST_F(DownloadSlotsTest, PluginSetupIsWrittenExpandedAndNeedsNoAttention) {
  // The 5000 repeated characters compress well; the server gets the compressed block, and the test
  // expects the original bytes on disk.
  const std::string setup = "setup program " + std::string(5000, 's');
  MemoryBlock packed;
  packed.Assign(setup.data(), _dword(setup.size()), true);
  ASSERT_TRUE(CompressBlock(packed, false));
  nginx.Put("setup.bin", std::string(reinterpret_cast<const char*>(packed.Data()), packed.Size()));
  downloads.startPluginDownload(W(nginx.Url("/setup.bin")), Native(folder / "zolvasetup.exe"));
  EXPECT_EQ(log.CountStartingWith("[MC] Start download plugin from " + nginx.Url("/setup.bin")), 1);
  ASSERT_TRUE(PollUntil([&] {
    // This EXPECT inside the poll checks every single step, not just the last one.
    EXPECT_FALSE(downloads.backgroundStep()) << "a plug-in setup never needs the caller";
    return downloads.background.transfer == nullptr;
  }));
  EXPECT_EQ(ReadWhole(folder / "zolvasetup.exe"), setup);
  // The trailing ", 1" in the log line is part of the expected save report.
  EXPECT_EQ(log.CountStartingWith("[MC] Save file to " + (folder / "zolvasetup.exe").string() + ", 1"), 1) << log.All();
  EXPECT_TRUE(downloads.background.target.IsEmpty());
}

TEST_F(DownloadSlotsTest, ServerDataIsLeftInTheBlockForTheCaller) {
  nginx.Put("servers.json", "{\"list\":[]}");
  downloads.startBackgroundDownload(W(nginx.Url("/servers.json")), BackgroundKind::ServerData, nullptr);
  // For ServerData, backgroundStep returns true once the data is ready for the caller.
  ASSERT_TRUE(PollUntil([&] { return downloads.backgroundStep(); }));
  EXPECT_EQ(downloads.background.transfer, nullptr);
  // The response body stays in background.block for the caller to read.
  EXPECT_EQ(
      std::string(reinterpret_cast<const char*>(downloads.background.block.Data()), downloads.background.block.Size()),
      "{\"list\":[]}");
}

TEST_F(DownloadSlotsTest, HallReplacesTheOldFileAndReportsDoneOnce) {
  WriteWhole(folder / "hall.exe", "an older companion");
  nginx.Put("hall.bin", "companion program");
  EXPECT_FALSE(downloads.hallDownloadDone()) << "nothing started";
  downloads.startHallDownload(W(nginx.Url("/hall.bin")), Native(folder / "hall.exe"));
  // Starting the hall download removes the old file at once, before any data arrives.
  EXPECT_FALSE(std::filesystem::exists(folder / "hall.exe")) << "the old file goes first";
  ASSERT_TRUE(PollUntil([&] { return downloads.hallDownloadDone(); }));
  // A second call after success returns false: completion is reported only once.
  EXPECT_FALSE(downloads.hallDownloadDone()) << "once";
  EXPECT_EQ(ReadWhole(folder / "hall.exe"), "companion program");
  EXPECT_EQ(log.CountStartingWith("[MC] Start download hall from " + nginx.Url("/hall.bin")), 1);
  EXPECT_EQ(log.CountStartingWith("[MC] Save file to " + (folder / "hall.exe").string() + ", 1"), 1);
}

TEST_F(DownloadSlotsTest, FetchTextStopsAtAZeroByteAndReadsUtf8) {
  nginx.Put("text", std::string("d\xC3\xA9j\xC3\xA0") + '\0' + "after");
  // Everything after the zero byte is dropped, and the two-byte UTF-8 sequences are decoded into
  // single UTF-16 units.
  EXPECT_EQ(downloads.fetchText(W(nginx.Url("/text"))), u"d\u00e9j\u00e0");
  EXPECT_EQ(downloads.fetchText(u""), u"");
  // The single counted line comes from the first fetch; fetchText logs under the "mc md5" label.
  EXPECT_EQ(log.CountStartingWith("[MC] Start download mc md5 from"), 1) << "an empty URL fetches nothing";
}

// Exactly 0 ("nothing yet") and exactly 0.5 are a stall; only the new program's wait gives up.
// The progress values are set by hand: a real transfer cannot be held at 0.5 on request (the
// stall of a real server is in SelfUpdate_test and ShellSelfUpdate_test).
TEST(BackgroundStall, OnlyTheNewProgramsWaitGivesUp) {
  // Three kinds times two stuck values gives six independent runs, each with its own clock and
  // downloads object.
  for (BackgroundKind kind : {BackgroundKind::NewProgram, BackgroundKind::PluginSetup, BackgroundKind::ServerData}) {
    for (float stuck : {0.0f, 0.5f}) {
      // The clock lambda captures now by reference, so the test moves time by hand.
      _dword now = 1000;
      LauncherDownloads downloads([&now] { return now; });
      downloads.backgroundKind = kind;
      // A WorkerThread that never starts delivers nothing, so progress stays at the value set by
      // hand.
      downloads.background.transfer = new WorkerThread(); // never started: nothing arrives
      downloads.background.progress = stuck;
      // This first stuck reading at 1000 ms only starts the stall clock.
      EXPECT_FALSE(downloads.backgroundStep());
      now += kStallLimitMs;
      EXPECT_FALSE(downloads.backgroundStep()) << "5000 ms is not yet more than 5000";
      now += 1;
      // At 6001 ms, 5001 ms have passed since the clock started, which is over the limit; only
      // NewProgram turns that into true.
      EXPECT_EQ(downloads.backgroundStep(), kind == BackgroundKind::NewProgram) << int(kind) << " at " << stuck;
      downloads.background.progress = 0.3f;
      // 0.3 differs from the stuck value, so this counts as movement.
      EXPECT_FALSE(downloads.backgroundStep());
      EXPECT_FALSE(downloads.stallClockRunning) << "movement clears the stall clock";
      downloads.background.progress = stuck;
      // The 50000 ms jump would be far past the limit if the clock had not been cleared by the
      // movement above.
      now += 10 * kStallLimitMs;
      EXPECT_FALSE(downloads.backgroundStep()) << "the clock starts again from this reading";
      EXPECT_NE(downloads.background.transfer, nullptr) << "a stall leaves the transfer running";
    }
  }
}

} // namespace
} // namespace ZolvaTest
