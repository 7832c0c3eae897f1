// Start mode 2 on the in-memory window system: the loader stage and the game-window stage
// bring the real demo plug-in up with the script's parameters, and a click on the game
// surface reaches it.
#include "DemoPlugin.h"
#include "Platform/FileSystem.h"
#include "launcher/headless/HeadlessShell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

using namespace Zolva;

TEST(LoaderStage, StartModeTwoRunsTheDemoPluginWithItsParametersAndAClick) {
  // The steady-clock count in the folder name keeps repeated or parallel runs apart.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() /
      ("zolva-loader-stage-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  const std::filesystem::path start = root / "start";
  // With useCurrentPath the loader is "data/demo.lod" in the start folder; an operator's copy
  // is already there (the program itself carries none).
  std::filesystem::create_directories(start / "data");
  // This copy is the only place the plug-in comes from in this variant.
  std::filesystem::copy_file(std::filesystem::path(std::u16string(ZolvaTest::DemoPluginPath(u"zolva3d").CStr())),
                             start / "data" / "demo.lod");
  // The digest of that same file becomes the only accepted one in the script.
  const WString digest = DigestToText(GetFileDigest(ZolvaTest::DemoPluginPath(u"zolva3d").CStr()));
  {
    std::ofstream(start / "game.exe") << "program bytes";
    // The third startLoader argument is empty, and the expected record below has no setup line
    // between server=7 and name=demo.
    std::ofstream(start / "launcher.lua") << "_launcher.appName = 'game'\n"
                                          << "_launcher.useCurrentPath = true\n"
                                          << "_launcher.acceptedLoaderDigests = { '" << digest.ToUtf8() << "' }\n"
                                          << "_launcher.supportContact = 'help@example.test'\n"
                                          << "_launcher:startLoader('demo.lod', 'server=7', '', 'name=demo')\n";
  }
  HeadlessShell headless;
  HeadlessOptions options;
  options.home = root / "home";
  options.startDirectory = start;
  options.moduleName = u"game.exe";
  options.embeddedScripts = false;
  // The shell runs headless with the temporary folder as its start directory, reading the script
  // from disk rather than the embedded scripts.
  ASSERT_TRUE(headless.Start(options));
  Shell& shell = *headless.shell;
  Ui::FakeUi& ui = headless.ui;

  std::string record;
  Ui::WindowId game = Ui::kNoWindow;
  // By 100 fake milliseconds the game window must exist; the click at 12,34 is expected in the
  // record as 34 << 16 | 12.
  ui.At(ui.clock + 100, [&] {
    game = shell.state.gameWindow;
    ui.Click(game, 12, 34);
  });
  ui.At(ui.clock + 200, [&] {
    // Read after the click and just before quitting, so the record covers loading, setup and the
    // click.
    ZolvaTest::DemoPluginRecord demo(shell.launcher.loaderPath);
    record = demo.Text();
    shell.state.quitState = 1;
    ui.PostQuit(0);
  });
  EXPECT_EQ(RunShell(shell), 0);
  headless.Stop();
  std::error_code ignored;
  // Removal errors go into ignored so a busy file cannot throw and fail the test after the run.
  std::filesystem::remove_all(root, ignored);

  // A window id that is still unset means the first callback found no game window.
  ASSERT_NE(game, Ui::kNoWindow);
  EXPECT_NE(record.find("setup server=7\nsetup name=demo\n"), std::string::npos) << record;
  EXPECT_NE(record.find("message 513 1 " + std::to_string(34 << 16 | 12)), std::string::npos) << record;
}

} // namespace

namespace {

// The trust lists are Lua tables of strings both ways; anything else is refused and the list
// keeps its value.
TEST(LoaderStage, TrustListsAreTablesOfStrings) {
  // Only the startup scripts run here; the script never calls startLoader, so no plug-in is
  // involved.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() /
      ("zolva-loader-settings-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(root / "start");
  std::ofstream(root / "start" / "game.exe") << "program bytes";
  // pcall lets the script go on whether or not the refused number assignment raises. The last line
  // reads the list back from Lua: its length 2 and its second entry make the supportContact value
  // "2Second Signer".
  std::ofstream(root / "start" / "launcher.lua")
      << "_launcher.trustedPublishers = { 'Zolva Demo Games', 'Second Signer' }\n"
      << "pcall(function() _launcher.trustedPublishers = 5 end)\n"
      << "_launcher.acceptedLoaderDigests = { 'ABCDEF0123456789abcdef0123456789' }\n"
      << "_launcher.supportContact = tostring(#_launcher.trustedPublishers) .. _launcher.trustedPublishers[2]\n";
  HeadlessShell headless;
  HeadlessOptions options;
  options.home = root / "home";
  options.startDirectory = root / "start";
  options.moduleName = u"game.exe";
  options.embeddedScripts = false;
  ASSERT_TRUE(headless.Start(options));
  Shell& shell = *headless.shell;
  // Called directly, without RunShell, so the settings can be read straight after the script.
  EXPECT_TRUE(RunStartupScripts(shell));
  ASSERT_EQ(shell.launcher.trustedPublishers.Number(), 2u);
  EXPECT_EQ(shell.launcher.trustedPublishers[0], u"Zolva Demo Games");
  // The mixed-case digest is kept as one entry.
  ASSERT_EQ(shell.launcher.acceptedLoaderDigests.Number(), 1u);
  EXPECT_EQ(shell.launcher.supportContact, u"2Second Signer");
  headless.Stop();
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

} // namespace
