// Start mode 2 with a published loader: the script's "liburl=" and "libmd5=" parameters name
// the file, which is fetched from a real HTTP server on 127.0.0.1 unless a copy is on disk.
#include "DemoPlugin.h"
#include "FaultServer.h"
#include "Platform/FileSystem.h"
#include "launcher/GameHosting.h"
#include "launcher/headless/HeadlessShell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace Zolva;
using Zolva::Test::FaultServer;
using Zolva::Test::SeenRequest;

// Reads the whole file as raw bytes; a missing file gives an empty string, which makes the final
// comparison fail.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One parameter set: with a copy already in the data folder no request is expected, otherwise
// exactly one.
struct RemoteCase {
  const char* name;
  bool copyOnDisk; // the operator's copy is already in the data folder
  int expectedRequests;
};

class LoaderStageRemote : public ::testing::TestWithParam<RemoteCase> {};

TEST_P(LoaderStageRemote, TheScriptsLoaderUrlIsFetchedUnlessACopyIsOnDisk) {
  const RemoteCase& c = GetParam();
  // The steady-clock count in the folder name keeps repeated or parallel runs apart.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() /
      ("zolva-loader-remote-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  const std::filesystem::path start = root / "start";
  const std::filesystem::path plugin(std::u16string(ZolvaTest::DemoPluginPath(u"zolva3d").CStr()));
  const std::string pluginBytes = ReadBytes(plugin);
  std::filesystem::create_directories(start / "data");
  if (c.copyOnDisk) std::filesystem::copy_file(plugin, start / "data" / "zolva3d.lod");
  // The same digest is written both into the accepted list and into the libmd5 parameter of the
  // script below.
  const std::string digest = DigestToText(GetFileDigest(ZolvaTest::DemoPluginPath(u"zolva3d").CStr())).ToUtf8();

  FaultServer server;
  // Every request is answered with the plug-in's bytes, whatever its path; the paths are checked
  // after the run.
  ASSERT_TRUE(server.Start([&](const SeenRequest&, int) { return FaultServer::Serve(pluginBytes); }));
  {
    std::ofstream(start / "game.exe") << "program bytes";
    std::ofstream(start / "launcher.lua")
        << "_launcher.appName = 'game'\n"
        << "_launcher.useCurrentPath = true\n"
        << "_launcher.acceptedLoaderDigests = { '" << digest << "' }\n"
        << "_launcher:startLoader('zolva3d.lod', 'liburl=" << server.Url("/download/zolva3d.lod")
        << "', 'libmd5=" << digest << "', 'server=7')\n";
  }
  // The shell runs headless with the temporary folder as its start directory, reading the script
  // from disk rather than the embedded scripts.
  HeadlessShell headless;
  HeadlessOptions options;
  options.home = root / "home";
  options.startDirectory = start;
  options.moduleName = u"game.exe";
  options.embeddedScripts = false;
  ASSERT_TRUE(headless.Start(options));
  Shell& shell = *headless.shell;
  Ui::FakeUi& ui = headless.ui;

  // The shell's clock moves only while it waits; the download runs on a real thread, so the
  // check looks again until the plug-in is loaded or ten real seconds have gone.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool loaded = false;
  // Each pass sleeps 10 real milliseconds and reschedules itself 10 fake ones later. On success or
  // at the deadline it sets quitState and posts quit, which ends RunShell.
  std::function<void()> check = [&] {
    loaded = shell.hosting->loader.IsLoaded();
    if (!loaded && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ui.At(ui.clock + 10, check);
      return;
    }
    shell.state.quitState = 1;
    ui.PostQuit(0);
  };
  ui.At(ui.clock + 10, check);
  EXPECT_EQ(RunShell(shell), 0);
  headless.Stop();
  // Read before the folder is removed; in both cases the data folder must end up holding exactly
  // the plug-in's bytes.
  const std::string stored = ReadBytes(start / "data" / "zolva3d.lod");
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);

  EXPECT_TRUE(loaded) << c.name;
  // Zero requests in the copy case shows that the file on disk was used without a download.
  EXPECT_EQ(server.RequestCount(), c.expectedRequests) << c.name;
  for (const SeenRequest& request : server.Requests()) {
    // The download path carries the same "?pv=10004" suffix that LoaderRequestUrl appends.
    EXPECT_EQ(request.path, "/download/zolva3d.lod?pv=10004");
  }
  EXPECT_EQ(stored, pluginBytes) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, LoaderStageRemote,
                         ::testing::Values(RemoteCase{"fetched", false, 1}, RemoteCase{"copy on disk", true, 0}),
                         [](const ::testing::TestParamInfo<RemoteCase>& param) {
                           // Names the instances CopyOnDisk and Fetched in the gtest output.
                           return param.param.copyOnDisk ? "CopyOnDisk" : "Fetched";
                         });

} // namespace
