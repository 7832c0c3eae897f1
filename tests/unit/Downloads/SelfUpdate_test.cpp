// The self-update check against real loopback servers, its file names and command lines, and
// the copy and delete hand-overs on real files.
#include "DownloadsTestSupport.h"
#include "NetTestSupport.h"
#include "unit/Platform/TempFolder.h"
#include "unit/Storage/FaultServer.h"
#include "unit/Storage/NginxServer.h"

#include "Platform/FileSystem.h"

#include <gtest/gtest.h>

namespace ZolvaTest {
namespace {

using Zolva::Test::FaultServer;
using Zolva::Test::LogCapture;
using Zolva::Test::NginxServer;
using Zolva::Test::W;

// The cast to unsigned char keeps bytes above 0x7F out of the negative range, where std::toupper
// has undefined behavior.
std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Only exactly 32 hexadecimal digits, in either case, are accepted: a 33rd character, 31 digits, a
// 'g', a leading blank, or a 32-character path are all rejected.
TEST(SelfUpdateText, OnlyThirtyTwoHexadecimalDigitsAreADigest) {
  struct Case {
    const char16_t* text;
    bool digest;
  } cases[] = {
      {u"0123456789abcdef0123456789abcdef", true},      {u"0123456789ABCDEF0123456789ABCDEF", true},
      {u"0123456789abcdef0123456789abcdef\n", false}, // 33: the trailing line break
      {u"0123456789abcdef0123456789abcde", false},      {u"", false},
      {u"..\\..\\..\\Windows\\System32\\x.dll", false}, // 32 characters naming a path
      {u"0123456789abcdef0123456789abcdeg", false},     {u" 123456789abcdef0123456789abcdef", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDigestText(c.text), c.digest) << WString(c.text).ToUtf8();
}

TEST(SelfUpdateText, CommandLinesAndTheNewProgramsName) {
  // The program path is quoted, the arguments follow, and the /copy target is left unquoted.
  EXPECT_EQ(CopyCommandLine(u"C:\\p\\game[ab].exe", u"", u"C:\\game.exe"),
            u"\"C:\\p\\game[ab].exe\" /copy C:\\game.exe");
  EXPECT_EQ(CopyCommandLine(u"n.exe", u"-x 1", u"o.exe"), u"\"n.exe\" -x 1 /copy o.exe");
  // With empty arguments, DeleteCommandLine keeps both blanks, whereas CopyCommandLine above has
  // just one.
  EXPECT_EQ(DeleteCommandLine(u"o.exe", u"", u"n.exe"), u"\"o.exe\"  /delete n.exe") << "two blanks";
  EXPECT_EQ(DeleteCommandLine(u"o.exe", u"-x 1", u"n.exe"), u"\"o.exe\" -x 1 /delete n.exe");
#ifdef ZOLVA_WINDOWS
  // The layout is profile/zolva/<app>/<app>[digest], with .exe added only on Windows.
  EXPECT_EQ(NewProgramPath(u"C:\\Users\\a", u"game", u"00ff"), u"C:\\Users\\a\\zolva\\game\\game[00ff].exe");
#else
  EXPECT_EQ(NewProgramPath(u"/home/a", u"game", u"00ff"), u"/home/a/zolva/game/game[00ff]");
#endif
}

// The installed program in a temporary folder, a profile for the new one, and nginx with the
// published digest and program.
class SelfUpdateTest : public ::testing::Test {
protected:
  // The profile folder is not created here, so tests can check whether the update wrote anything;
  // each test publishes its own digest text.
  void SetUp() override {
    const std::string why = NginxServer::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(nginx.Start());
    WriteWhole(folder / "installed", "installed program, generation 1");
    settings.programPath = Native(folder / "installed");
    settings.profileDirectory = Native(folder / "profile");
    settings.appName = u"game";
    settings.configFile = Native(folder / "mc.cfg");
    settings.mcUrl = W(nginx.Url("/mc/game.bin"));
    settings.mcMd5Url = W(nginx.Url("/mc/game.md5"));
    nginx.Put("mc/game.bin", newProgram);
  }

  // The digest of the new program as the publisher writes it.
  std::string NewDigest() {
    // The digest is computed from a copy of the published bytes, so the test never hard-codes it.
    WriteWhole(folder / "probe", newProgram);
    return ProgramDigestText(Native(folder / "probe")).ToUtf8();
  }
  std::filesystem::path Target(const std::string& md5) {
    // Mirrors the NewProgramPath layout, with the platform extension added.
    return folder / "profile" / "zolva" / "game" / ("game[" + md5 + "]" + kExtension);
  }
  void Run() { RunSelfUpdateCheck(recorder.host, downloads, settings); }

#ifdef ZOLVA_WINDOWS
  static constexpr const char* kExtension = ".exe";
#else
  static constexpr const char* kExtension = "";
#endif
  // The 300 padding characters make the download longer than a few bytes.
  const std::string newProgram = "new program, generation 2 " + std::string(300, 'x');
  TempFolder folder;
  NginxServer nginx;
  LogCapture log;
  RecordingHost recorder;
  LauncherDownloads downloads{[] { return SteadyMs(); }};
  SelfUpdateSettings settings;
};

TEST_F(SelfUpdateTest, RemoteTextThatIsNotADigestStopsTheCheckWithoutADownload) {
  // All three texts fail the digest check: a valid digest with a line break (33 characters), a
  // 32-character path, and nothing at all.
  for (const std::string& text : {NewDigest() + "\n", std::string("../../../../../etc/passwd/xxxxxx"), std::string()}) {
    nginx.Put("mc/game.md5", text);
    recorder.progress.clear();
    // The log persists across loop iterations, so each round compares against the count taken
    // before it.
    const int failures = log.CountStartingWith("[MC] Get mc md5 fail");
    Run();
    EXPECT_EQ(log.CountStartingWith("[MC] Get mc md5 fail"), failures + 1) << text;
    EXPECT_EQ(log.CountStartingWith("[MC] Start download mc from"), 0) << text;
    // Only the final 0.9 is set: the check ends without any download progress.
    EXPECT_EQ(recorder.progress, std::vector<double>{0.9});
    EXPECT_FALSE(std::filesystem::exists(folder / "profile")) << "nothing written for " << text;
  }
}

TEST_F(SelfUpdateTest, UpperCaseDigestIsDownloadedButNeverHandedOver) {
  // The upper-case text passes IsDigestText but does not equal the lower-case digest of the
  // downloaded file, so the file is saved, then rejected and deleted.
  const std::string md5 = Upper(NewDigest());
  nginx.Put("mc/game.md5", md5);
  recorder.signatureTrusted = true;
  Run();
  EXPECT_EQ(log.CountStartingWith("[MC] Start download mc from " + nginx.Url("/mc/game.bin")), 1) << log.All();
  EXPECT_EQ(log.CountStartingWith("[MC] Save file to " + Target(md5).string() + ", 1"), 1) << log.All();
  // The log names the local digest first and the published text second.
  EXPECT_EQ(log.CountStartingWith("[MC] MC download fail, md5 " + NewDigest() + " mismatch " + md5), 1) << log.All();
  EXPECT_FALSE(std::filesystem::exists(Target(md5)));
  EXPECT_TRUE(recorder.started.empty());
  EXPECT_EQ(recorder.quitState, 0);
}

TEST_F(SelfUpdateTest, EqualDigestMeansNoDownload) {
  // Publishing the installed program's own digest means the check finds nothing newer.
  nginx.Put("mc/game.md5", ProgramDigestText(settings.programPath).ToUtf8());
  Run();
  EXPECT_EQ(log.CountStartingWith("[MC] Local mc md5 "), 1);
  EXPECT_EQ(log.CountStartingWith("[MC] Start download mc from"), 0);
  EXPECT_EQ(recorder.progress, std::vector<double>{0.9});
}

TEST_F(SelfUpdateTest, TrustedNewProgramIsStartedWithTheCopySwitchAndTheShellQuits) {
  const std::string md5 = NewDigest();
  nginx.Put("mc/game.md5", md5);
  // passArgs is placed between the quoted new program and /copy.
  settings.passArgs = u"-server 7";
  recorder.signatureTrusted = true;
  Run();
  ASSERT_EQ(recorder.started.size(), 1u) << log.All();
  EXPECT_EQ(WString(recorder.started[0].c_str()),
            WString(u"\"") + Native(Target(md5)) + u"\" -server 7 /copy " + settings.programPath);
  EXPECT_EQ(recorder.quitState, 2);
  EXPECT_EQ(ReadWhole(Target(md5)), newProgram);
  // Progress starts at 0.1 and ends at 0.9, with at least one value in between, and never goes
  // past 0.9.
  ASSERT_GE(recorder.progress.size(), 3u);
  EXPECT_EQ(recorder.progress.front(), 0.1);
  EXPECT_EQ(recorder.progress.back(), 0.9);
  for (double value : recorder.progress) EXPECT_LE(value, 0.9);
}

TEST_F(SelfUpdateTest, NewProgramThatCannotBeStartedLeavesTheShellRunning) {
  const std::string md5 = NewDigest();
  nginx.Put("mc/game.md5", md5);
  recorder.signatureTrusted = true;
  // The copy itself succeeds, but the start fails; the failure log names the command line.
  recorder.startFails = true;
  Run();
  EXPECT_EQ(recorder.quitState, 0);
  EXPECT_EQ(log.CountStartingWith("[MC] Start new mc fail \"" + Target(md5).string() + "\" /copy "), 1) << log.All();
}

// signatureTrusted defaults to false, so the downloaded program stays on disk but is never run.
TEST_F(SelfUpdateTest, UntrustedNewProgramIsKeptButNotStarted) {
  const std::string md5 = NewDigest();
  nginx.Put("mc/game.md5", md5);
  Run();
  EXPECT_TRUE(recorder.started.empty());
  EXPECT_EQ(recorder.quitState, 0);
  EXPECT_EQ(log.CountStartingWith("[MC] MC update not started, signature of " + Target(md5).string() + " not trusted"),
            1)
      << log.All();
  EXPECT_EQ(recorder.progress.back(), 0.9);
}

TEST_F(SelfUpdateTest, ClosingTheFrameQuitsAndDeletesTheTarget) {
  const std::string md5 = NewDigest();
  nginx.Put("mc/game.md5", md5);
  WriteWhole(Target(md5), "left from an earlier try");
  // With 0, the run loop ends immediately with quit state 2, the same as a closed frame; the test
  // expects the file already at the target to be gone afterwards.
  recorder.closeFrameAfterIdleCalls = 0;
  recorder.signatureTrusted = true;
  Run();
  EXPECT_EQ(recorder.quitState, 2);
  EXPECT_FALSE(std::filesystem::exists(Target(md5)));
  EXPECT_TRUE(recorder.started.empty());
  EXPECT_EQ(recorder.progress.back(), 0.9);
}

// The channel report goes out before anything else, also when the update is switched off.
TEST(SelfUpdateConfig, NoAutoUpgradeOnTheFirstLineOnlySkipsTheCheck) {
  FaultServer server;
  ASSERT_TRUE(server.Start([](const Zolva::Test::SeenRequest& request, int) {
    // Any path other than /md5 gets "ok", so the report request succeeds while the digest check
    // fails.
    return FaultServer::Serve(request.path == "/md5" ? "not a digest" : "ok");
  }));
  struct Case {
    std::string config;
    bool skipped;
  } cases[] = {{"mclog noautoupgrade\n", true}, {"mclog\nnoautoupgrade\n", false}, {"NoAutoUpgrade\n", false}};
  for (const Case& c : cases) {
    TempFolder folder;
    WriteWhole(folder / "mc.cfg", c.config);
    const int before = server.RequestCount();
    LogCapture log;
    RecordingHost recorder;
    LauncherDownloads downloads([] { return SteadyMs(); });
    SelfUpdateSettings settings;
    settings.configFile = Native(folder / "mc.cfg");
    settings.channelReportUrl = W(server.Url("/report?channel=1"));
    settings.mcMd5Url = W(server.Url("/md5"));
    settings.programPath = Native(folder / "mc.cfg");
    RunSelfUpdateCheck(recorder.host, downloads, settings);
    const std::vector<Zolva::Test::SeenRequest> seen = server.Requests();
    // Either way the report comes first; a skipped check sends nothing more, otherwise the /md5
    // request follows.
    ASSERT_EQ(int(seen.size()) - before, c.skipped ? 1 : 2) << c.config;
    EXPECT_EQ(seen[before].path, "/report?channel=1") << c.config;
    if (!c.skipped) {
      EXPECT_EQ(seen[before + 1].path, "/md5");
    }
    EXPECT_EQ(log.CountStartingWith("[MC] Report to url " + server.Url("/report?channel=1")), 1);
    EXPECT_EQ(log.CountStartingWith("[MC] Upgrade disabled by local config"), c.skipped ? 1 : 0) << c.config;
    EXPECT_EQ(log.CountStartingWith("[MC] Get mc md5 fail not a digest"), c.skipped ? 0 : 1) << c.config;
    EXPECT_EQ(recorder.progress, std::vector<double>{0.9});
  }
}

// A new-program download that never moves gives up after 5000 ms and leaves no file.
TEST(SelfUpdateStall, StalledDownloadGivesUpAfterFiveSecondsAndWritesNothing) {
  FaultServer server;
  ASSERT_TRUE(server.Start([](const Zolva::Test::SeenRequest& request, int) {
    // /md5 gets a well-formed digest; every other path sends headers for 4096 bytes but stalls
    // after 0 of them for 60000 ms.
    if (request.path == "/md5") return FaultServer::Serve("0123456789abcdef0123456789abcdef");
    Zolva::Test::FaultReply reply = FaultServer::Serve(std::string(4096, 'p'));
    reply.stallAfter = 0;
    reply.stallMs = 60000;
    return reply;
  }));
  TempFolder folder;
  WriteWhole(folder / "installed", "installed");
  LogCapture log;
  RecordingHost recorder;
  recorder.fakeClock = true;
  recorder.signatureTrusted = true;
  _dword* now = &recorder.fakeNow;
  // The downloads clock adds 1000 on each reading of the same fakeNow the host uses; the host's
  // clockStep stays 0, so only these readings move time.
  LauncherDownloads downloads([now] { return *now += 1000; });
  SelfUpdateSettings settings;
  settings.configFile = Native(folder / "mc.cfg");
  settings.mcMd5Url = W(server.Url("/md5"));
  settings.mcUrl = W(server.Url("/mc"));
  settings.appName = u"game";
  settings.profileDirectory = Native(folder / "profile");
  settings.programPath = Native(folder / "installed");
  RunSelfUpdateCheck(recorder.host, downloads, settings);
  // The first stuck reading starts the clock; 1000 ms per reading: 6000 > 5000 on the 7th.
  EXPECT_EQ(recorder.idleCalls, 7);
  EXPECT_EQ(log.CountStartingWith("[MC] Save file to"), 0);
  // The give-up is logged as a digest mismatch against the published text.
  EXPECT_EQ(log.CountStartingWith("[MC] MC download fail, md5 00000000000000000000000000000000 mismatch "
                                  "0123456789abcdef0123456789abcdef"),
            1)
      << log.All();
  // Giving up leaves not even the program's folder under the profile.
  EXPECT_FALSE(std::filesystem::exists(folder / "profile" / "zolva" / "game"));
  EXPECT_TRUE(recorder.started.empty());
  EXPECT_EQ(recorder.quitState, 0);
}

// The running copy writes its own bytes over the installed file, starts the installed file with
// /delete pointing back at itself, and quits with state 2.
TEST(CopyHandOver, WritesItselfOverTheInstalledFileAndStartsItWithTheDeleteSwitch) {
  TempFolder folder;
  WriteWhole(folder / "new", "generation 2");
  WriteWhole(folder / "installed", "generation 1, longer than the new one");
  RecordingHost recorder;
  SelfUpdateSettings settings;
  settings.programPath = Native(folder / "new");
  RunCopyHandOver(recorder.host, Native(folder / "installed"), settings);
  // The new content is shorter than the old, so this exact match also shows that the old tail was
  // cut off.
  EXPECT_EQ(ReadWhole(folder / "installed"), "generation 2");
  ASSERT_EQ(recorder.started.size(), 1u);
  EXPECT_EQ(WString(recorder.started[0].c_str()),
            WString(u"\"") + Native(folder / "installed") + u"\"  /delete " + Native(folder / "new"));
  EXPECT_EQ(recorder.quitState, 2);
}

TEST(CopyHandOver, InstalledProgramThatCannotBeStartedLeavesTheCopyRunning) {
  TempFolder folder;
  WriteWhole(folder / "new", "generation 2");
  WriteWhole(folder / "installed", "generation 1");
  RecordingHost recorder;
  recorder.startFails = true;
  SelfUpdateSettings settings;
  settings.programPath = Native(folder / "new");
  RunCopyHandOver(recorder.host, Native(folder / "installed"), settings);
  EXPECT_EQ(ReadWhole(folder / "installed"), "generation 2");
  EXPECT_EQ(recorder.quitState, 0);
  // Once the copy has succeeded, a failed start triggers no retries, so no messages are handled.
  EXPECT_EQ(recorder.messagesHandled, 0) << "the copy itself succeeded: no more tries";
}

TEST(CopyHandOver, UnreadableRunningProgramLeavesTheInstalledFileAlone) {
  TempFolder folder;
  WriteWhole(folder / "installed", "generation 1");
  WriteWhole(folder / "empty", "");
  // A missing file and an empty file both count as unreadable, so nothing is copied or started.
  for (const char* running : {"missing", "empty"}) {
    RecordingHost recorder;
    SelfUpdateSettings settings;
    settings.programPath = Native(folder / running);
    RunCopyHandOver(recorder.host, Native(folder / "installed"), settings);
    EXPECT_EQ(ReadWhole(folder / "installed"), "generation 1") << running;
    EXPECT_TRUE(recorder.started.empty()) << running;
    EXPECT_EQ(recorder.quitState, 0) << running;
  }
}

TEST(CopyHandOver, IdenticalFilesNeedNoCopyAndTheProgramContinues) {
  TempFolder folder;
  WriteWhole(folder / "new", "same");
  WriteWhole(folder / "installed", "same");
  RecordingHost recorder;
  SelfUpdateSettings settings;
  settings.programPath = Native(folder / "new");
  RunCopyHandOver(recorder.host, Native(folder / "installed"), settings);
  // When the contents match, there is no write and no start, and the program keeps running.
  EXPECT_TRUE(recorder.started.empty());
  EXPECT_EQ(recorder.quitState, 0);
}

TEST(CopyHandOver, AWriteThatKeepsFailingIsGivenUpAfterThreeSeconds) {
  TempFolder folder;
  WriteWhole(folder / "new", "generation 2");
  // A folder at the target path makes every write attempt fail.
  std::filesystem::create_directories(folder / "installed"); // no file can be written there
  RecordingHost recorder;
  recorder.fakeClock = true;
  // Each clock reading adds 100 ms, so the retries can be counted against the three-second window.
  recorder.clockStep = 100;
  SelfUpdateSettings settings;
  settings.programPath = Native(folder / "new");
  RunCopyHandOver(recorder.host, Native(folder / "installed"), settings);
  EXPECT_TRUE(recorder.started.empty());
  EXPECT_EQ(recorder.quitState, 0);
  // One reading starts the window; each try reads once more: tries at 100 .. 2900 ms.
  EXPECT_EQ(recorder.messagesHandled, 29);
}

TEST(DeleteHandOver, DeletesTheCopyEvenWhenReadOnly) {
  TempFolder folder;
  WriteWhole(folder / "copy", "generation 2");
  // Owner read-only: the hand-over is expected to delete the file despite that.
  std::filesystem::permissions(folder / "copy", std::filesystem::perms::owner_read);
  RecordingHost recorder;
  RunDeleteHandOver(recorder.host, Native(folder / "copy"));
  EXPECT_FALSE(std::filesystem::exists(folder / "copy"));
  // The delete succeeds on the first try, so no message is handled between tries.
  EXPECT_EQ(recorder.messagesHandled, 0);
  EXPECT_EQ(recorder.quitState, 0) << "the program runs on";
}

} // namespace
} // namespace ZolvaTest
