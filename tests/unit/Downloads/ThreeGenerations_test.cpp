// The whole update for real: the installed program (this test) downloads the new program,
// starts it with "/copy"; the new one writes itself over the installed file and starts it with
// "/delete"; the installed one deletes the copy. Copies of a small hand-over program stand in
// for the launcher.
#include "DownloadsTestSupport.h"
#include "NetTestSupport.h"
#include "unit/Platform/TempFolder.h"
#include "unit/Storage/FaultServer.h"

#include "Platform/Environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace ZolvaTest {
namespace {

using Zolva::Test::FaultServer;
using Zolva::Test::LogCapture;
using Zolva::Test::W;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ThreeGenerations, InstalledFileIsReplacedAndTheDownloadedCopyIsGone) {
  const std::string program = ReadWhole(HandOverProgram());
  ASSERT_FALSE(program.empty()) << HandOverProgram();
  TempFolder folder;
#ifdef ZOLVA_WINDOWS
  const std::filesystem::path installed = folder / "installed.exe";
#else
  const std::filesystem::path installed = folder / "installed";
#endif
  WriteWhole(installed, program);
  std::filesystem::permissions(installed, std::filesystem::perms::owner_all);
  // The new generation: the same program with a mark after its end (still runs, other digest).
  const std::string newProgram = program + "generation 2";
  WriteWhole(folder / "probe", newProgram);
  const std::string md5 = ProgramDigestText(Native(folder / "probe")).ToUtf8();
  // The fault server, not nginx: it runs on every system, so Windows runs the update too.
  FaultServer server;
  ASSERT_TRUE(server.Start([&](const Zolva::Test::SeenRequest& request, int) {
    return FaultServer::Serve(request.path == "/mc/game.md5" ? md5 : newProgram);
  }));
  const std::filesystem::path trace = folder / "trace.txt";
  ASSERT_TRUE(SetEnvText(u"ZOLVA_HANDOVER_TRACE", Native(trace).CStr()));

  LogCapture log;
  RecordingHost recorder;
  recorder.startForReal = true;
  // This system has no code signing the update could pass: the signature check is assumed
  // passed here, and a program downloaded on Linux needs its execute permission.
  recorder.signatureTrusted = true;
  auto start = recorder.host.startProcess;
  recorder.host.startProcess = [&](const char16_t* commandLine) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "profile"))
      if (entry.is_regular_file()) std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all);
    return start(commandLine);
  };
  LauncherDownloads downloads([] { return SteadyMs(); });
  SelfUpdateSettings settings;
  settings.programPath = Native(installed);
  settings.profileDirectory = Native(folder / "profile");
  settings.appName = u"game";
  settings.configFile = Native(folder / "mc.cfg");
  settings.mcUrl = W(server.Url("/mc/game.bin"));
  settings.mcMd5Url = W(server.Url("/mc/game.md5"));
  RunSelfUpdateCheck(recorder.host, downloads, settings);
  ASSERT_EQ(recorder.quitState, 2) << log.All();

#ifdef ZOLVA_WINDOWS
  const std::filesystem::path copy = folder / "profile" / "zolva" / "game" / ("game[" + md5 + "].exe");
#else
  const std::filesystem::path copy = folder / "profile" / "zolva" / "game" / ("game[" + md5 + "]");
#endif
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Lines(ReadWhole(trace)).size() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  SetEnvText(u"ZOLVA_HANDOVER_TRACE", u"");
  const std::vector<std::string> generations = Lines(ReadWhole(trace));
  ASSERT_EQ(generations.size(), 2u) << ReadWhole(trace);
  EXPECT_EQ(generations[0], "copy " + Native(installed).ToUtf8() + " handed over");
  EXPECT_EQ(generations[1].rfind("delete ", 0), 0u) << generations[1];
  EXPECT_EQ(generations[1].substr(generations[1].size() - 5), " gone") << generations[1];
  EXPECT_EQ(ReadWhole(installed), newProgram) << "the installed file is the new generation";
  EXPECT_FALSE(std::filesystem::exists(copy)) << "the downloaded copy is gone";
}

} // namespace
} // namespace ZolvaTest
