// Start-up order and its edge cases, driven through the fake window system.
#include "ShellTestSupport.h"

#include "Common/Compression.h"
#include "Common/MemoryBlock.h"
#include "Common/StringEncoding.h"
#include "Platform/Environment.h"
#include "Platform/FileSystem.h"

#include <fstream>

namespace ZolvaTest {
namespace {

using StartupTest = ShellTest;

// Controls are skipped, so only top-level windows on screen are counted.
int VisibleWindows(Ui::FakeUi& ui) {
  int count = 0;
  for (auto& [id, window] : ui.windows)
    if (window->visible && !window->control) count++;
  return count;
}

TEST_F(StartupTest, AbortEndsWithCodeOneBeforeAnyWindowOrDataDirectory) {
  // The assignment after abort still runs, which the title check below relies on.
  WriteStartFile("launcher.lua", "_launcher.appName = 'game' _launcher:abort() _launcher.title = 'after'");
  EXPECT_EQ(RunShell(*shell), 1);
  EXPECT_EQ(VisibleWindows(ui), 0);
  EXPECT_FALSE(shell->dataDirectoryEntered);
  // The data folder would be home/zolva/<appName>; abort must stop before it is created.
  EXPECT_FALSE(std::filesystem::exists(home / "zolva" / "game"));
  EXPECT_EQ(GetCurrentDir(), PathText(start)) << "the data folder was entered";
  EXPECT_EQ(shell->launcher.title, u"after") << "abort only marks the run";
  EXPECT_EQ(shell->scripts, nullptr) << "the script manager is released";
}

TEST_F(StartupTest, ConfigScriptRunsBeforeTheLauncherScript) {
  WriteStartFile("config.lua", "order = 'config'");
  // The config script sets the global order first; the other way round the title would be
  // "none+launcher".
  ASSERT_TRUE(RunScripts("_launcher.title = (order or 'none') .. '+launcher'"));
  EXPECT_EQ(shell->launcher.title, u"config+launcher");
}

TEST_F(StartupTest, EmbeddedLauncherScriptBeatsTheFile) {
  // Switched after SetUp, so it takes effect for the scripts run next.
  shell->options.useEmbeddedScripts = true;
  ASSERT_TRUE(RunScripts("_launcher.title = 'from the file'"));
  EXPECT_NE(shell->launcher.title, u"from the file");
  EXPECT_FALSE(shell->launcher.title.IsEmpty()) << "the embedded default script ran";
  EXPECT_FALSE(shell->launcher.firstPageUrl.IsEmpty());
}

TEST_F(StartupTest, CompressedLauncherScriptIsExpandedFirst) {
  const std::string text = "_launcher.title = 'packed'";
  // Both compression kinds are tried; each writes compressed bytes over launcher.lua.
  for (bool lzma : {false, true}) {
    MemoryBlock block;
    block.Assign(text.data(), _dword(text.size()), true);
    ASSERT_TRUE(CompressBlock(block, lzma));
    ASSERT_TRUE(WriteBlockToFile(block.Data(), block.Size(), PathText(start / "launcher.lua").CStr()));
    shell->launcher.title = u"";
    // The title and frame 0 are cleared so this iteration's results cannot come from the previous
    // one.
    shell->launcher.frames[0].reset();
    ASSERT_TRUE(RunStartupScripts(*shell));
    EXPECT_EQ(shell->launcher.title, u"packed") << (lzma ? "lzma" : "zlib");
    // The script manager is released before the next RunStartupScripts builds it again.
    shell->ReleaseScripts();
  }
}

TEST_F(StartupTest, MissingScriptsLeaveTheDefaults) {
  ASSERT_TRUE(RunStartupScripts(*shell));
  EXPECT_EQ(shell->launcher.mcType, 0);
  EXPECT_EQ(shell->launcher.mainWindowFlags, 113);
  EXPECT_EQ(shell->launcher.width, 1200);
  EXPECT_EQ(shell->launcher.exitText, u"是否确定退出微端？");
  ASSERT_NE(shell->launcher.Frame(0), nullptr) << "frame 0 exists before any script";
  EXPECT_EQ(shell->state.launcherFrame, shell->launcher.Frame(0));
  EXPECT_EQ(shell->launcher.Frame(0)->windowType, 0) << "made as a per-pixel-alpha pop-up";
  EXPECT_EQ(shell->launcher.exeName, u"game.exe");
  EXPECT_EQ(shell->state.startDirectory, PathText(start));
  EXPECT_TRUE(LogHas(u"[KL] Lua ScriptManager Created"));
  WString value;
  // Start-up sets these environment values even with no scripts present.
  ASSERT_TRUE(GetEnvText(u"[MICRO-CLIENT]", value));
  EXPECT_EQ(value, u"00000001");
  ASSERT_TRUE(GetEnvText(u"[ZOLVA-3D]", value));
  EXPECT_EQ(value, u"00000000");
}

TEST_F(StartupTest, ScriptErrorsDoNotStopStartUp) {
  WriteStartFile("config.lua", "this is not lua");
  ASSERT_TRUE(RunScripts("_launcher.title = 'still here'"));
  EXPECT_EQ(shell->launcher.title, u"still here");
}

TEST_F(StartupTest, PrintJoinsItsArgumentsIntoOneLine) {
  // print joins its arguments with ", " into one log line; _info writes its single argument as a
  // line.
  ASSERT_TRUE(RunScripts("print('a', 12, 'b') _info('solo')"));
  EXPECT_TRUE(LogHas(u"a, 12, b"));
  EXPECT_TRUE(LogHas(u"solo"));
}

// The mc.cfg switch: only the first line counts, the word is case-sensitive, and the
// [ZOLVA-DEBUG] value must be "YES" exactly for standard output.
TEST_F(StartupTest, LogSwitchRules) {
  struct Case {
    const char* config;
    const char* debug; // null: unset
    LogSinkChoice expected;
  } cases[] = {
      {"mclog", nullptr, LogSinkChoice::Files},    {"\r\n \t,;|mclog please", nullptr, LogSinkChoice::Files},
      {"MCLOG", nullptr, LogSinkChoice::Debugger}, {"first line\nmclog", nullptr, LogSinkChoice::Debugger},
      {"mclog", "YES", LogSinkChoice::Console},    {"mclog", "yes", LogSinkChoice::Files},
      {"nothing", "YES", LogSinkChoice::Debugger},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh shell and folder; the fixture's own TearDown still runs after the
    // last case.
    TearDown();
    SetUp();
    // The config goes into the data folder named by appName 'game', which the run enters.
    std::filesystem::create_directories(home / "zolva" / "game");
    std::ofstream(home / "zolva" / "game" / "mc.cfg", std::ios::binary) << c.config;
    // An empty value stands for the unset case.
    SetEnvText(u"[ZOLVA-DEBUG]", c.debug != nullptr ? Utf8ToWideString(c.debug).CStr() : u"");
    WriteStartFile("launcher.lua", "_launcher.appName = 'game' _launcher:startLoader('x.lod')");
    QuitAt(ui.clock + 50, 1);
    EXPECT_EQ(RunShell(*shell), 0);
    EXPECT_TRUE(shell->dataDirectoryEntered);
    EXPECT_EQ(int(shell->logSink), int(c.expected)) << c.config << " / " << (c.debug ? c.debug : "-");
  }
  // Cleared so the variable does not carry over into other tests in the process.
  SetEnvText(u"[ZOLVA-DEBUG]", u"");
}

TEST_F(StartupTest, CopyProgressFrameIsShownAndGoneBeforeTheStageLoop) {
  // The copy hand-over onto the running program itself finds nothing to copy and runs on.
  std::string program = (start / "game.exe").string();
  // Doubles each backslash for a Lua string literal; at + 2 steps past the inserted pair, so
  // "C:\t" becomes "C:\\t". A path without backslashes is unchanged.
  for (std::size_t at = program.find('\\'); at != std::string::npos; at = program.find('\\', at + 2))
    program.insert(at, 1, '\\'); // a Lua string
  WriteStartFile("launcher.lua",
                 "_launcher.appName = 'game' _launcher:newFrameWin(6, 't', 0, 0, 550, 275, 1)"
                 " _launcher:addProgressBar(0, 283, 162, 165, 14, 'f', 0xffffff, 14, 1, '', '', 6)"
                 " _launcher:copyTo('  " +
                     program + "  ')");
  bool copyFrameDuringStages = true;
  shell->state.gameWindowCreated = [&](Ui::WindowId) {
    copyFrameDuringStages = shell->launcher.Frame(6) != nullptr;
    QuitAt(ui.clock + 10, 1); // the migration worker runs on real time: quit from the stage
  };
  // The config script calls startLoader; it runs before the launcher script.
  WriteStartFile("config.lua", "_launcher:startLoader('x.lod')");
  // 1u << 31 ticks is far more than the fake clock reaches while the real worker runs.
  ui.giveUpAfter = 1u << 31; // the fake clock races the real migration worker: never give up
  EXPECT_EQ(RunShell(*shell), 0);
  EXPECT_EQ(shell->launcher.handOverPath, PathText(start / "game.exe"));
  EXPECT_FALSE(copyFrameDuringStages) << "the copy frame is destroyed before the stage loop";
}

} // namespace
} // namespace ZolvaTest
