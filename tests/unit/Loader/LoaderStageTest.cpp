// Start mode 2 on the in-memory window system: the loader stage and the game-window stage
// bring the real demo plug-in up with the script's parameters, and a click on the game
// surface reaches it.
#include "Common/StringEncoding.h"
#include "DemoPlugin.h"
#include "Platform/FileSystem.h"
#include "Platform/Resources.h"
#include "launcher/headless/HeadlessShell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

using namespace Zolva;

// The program's embedded loader ("DEMO.LOD") is the demo plug-in, as an operator's build
// would carry its own.
void EmbedDemoPlugin() {
  // These statics outlive the call because the registered table points into them. Once the bytes
  // are non-empty, later calls return early, so the table is registered only once per process.
  static std::string bytes;
  static EmbeddedResource entry;
  static EmbeddedResourceTable table;
  if (!bytes.empty())
    return;
  std::ifstream in(std::filesystem::path(std::u16string(ZolvaTest::DemoPluginPath(u"zolva3d").CStr())),
                   std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // The entry spans the whole buffer, from its first byte to one past its last.
  entry = {u"DEMO.LOD", reinterpret_cast<const _byte*>(bytes.data()),
           reinterpret_cast<const _byte*>(bytes.data() + bytes.size())};
  // A table holding the single entry above.
  table = {&entry, 1, nullptr};
  RegisterEmbeddedResources(&table);
}

TEST(LoaderStage, StartModeTwoRunsTheDemoPluginWithItsParametersAndAClick) {
  EmbedDemoPlugin();
  // The process id keeps concurrently running test processes in separate folders.
  const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                     ("zolva-loader-stage-" + std::to_string(::getpid()));
  const std::filesystem::path start = root / "start";
  std::filesystem::create_directories(start);
  const WString digest = DigestToText(GetFileDigest(ZolvaTest::DemoPluginPath(u"zolva3d").CStr()));
  {
    std::ofstream(start / "game.exe") << "program bytes";
    // No useCurrentPath is set and no file is placed in the start folder, unlike the copy-on-disk
    // variant. The record expected below has server=7 directly followed by name=demo, so the empty
    // argument yields no setup call.
    std::ofstream(start / "launcher.lua")
        << "_launcher.appName = 'game'\n"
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
  ASSERT_TRUE(headless.Start(options));
  Shell& shell = *headless.shell;
  Ui::FakeUi& ui = headless.ui;

  std::string record;
  Ui::WindowId game = Ui::cNoWindow;
  // By 100 fake milliseconds the game window must exist; the click at 12,34 reaches the plug-in
  // packed as 34 << 16 | 12.
  ui.At(ui.clock + 100, [&] {
    game = shell.state.gameWindow;
    ui.Click(game, 12, 34);
  });
  ui.At(ui.clock + 200, [&] {
    // Opened on the path the shell loaded from, after the click, so the record covers the whole
    // run; the shell is then told to quit.
    ZolvaTest::DemoPluginRecord demo(shell.launcher.loaderPath);
    record = demo.Text();
    shell.state.quitState = 1;
    ui.PostQuit(0);
  });
  EXPECT_EQ(RunShell(shell), 0);
  headless.Stop();
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);

  // A window id that is still unset means the first callback found no game window.
  ASSERT_NE(game, Ui::cNoWindow);
  EXPECT_NE(record.find("setup server=7\nsetup name=demo\n"), std::string::npos) << record;
  EXPECT_NE(record.find("message 513 1 " + std::to_string(34 << 16 | 12)), std::string::npos) << record;
}

} // namespace
