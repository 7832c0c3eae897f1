/*
 * Builds a fresh world for each shell test and checks it afterwards. SetUp makes a uniquely named
 * temporary root with home, start and desktop folders, writes a program file into the start folder
 * and starts a headless shell pointed at them. TearDown stops that shell, deletes the root and
 * fails the test if any captured log line contains "Assertion Failed". The helpers write
 * start-folder files, run the start-up scripts, evaluate script text through the shell's script
 * manager, schedule a quit on the fake clock and count log lines. Every helper dereferences shell,
 * so SetUp must have succeeded first.
 */
#include "ShellTestSupport.h"

#include "Common/StringEncoding.h"
#include "Common/Variable.h"
#include "Platform/FileSystem.h"
#include "Script/IScriptManager.h"

#include <atomic>
#include <chrono>
#include <fstream>

namespace ZolvaTest {

// Goes through the UTF-16 form of the path so the text compares directly with the shell's own wide
// path strings.
WString PathText(const std::filesystem::path& path) {
  const std::u16string text = path.u16string();
  return WString(text.c_str());
}

void ShellTest::SetUp() {
  static std::atomic<int> counter{0};
  // The steady-clock tick alone can repeat between two fixtures set up in the same tick, so the
  // process-wide counter is appended as well, giving for example "zolva-shell-<ticks>-0" and then
  // "zolva-shell-<ticks>-1".
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  root = std::filesystem::temp_directory_path() /
         ("zolva-shell-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  home = root / "home";
  start = root / "start";
  desktop = root / "desktop";
  for (const auto& dir : {home, start, desktop}) std::filesystem::create_directories(dir);
  // The start folder needs a file under the module name given below; tests that point at start /
  // "game.exe" rely on it existing.
  WriteStartFile("game.exe", "program bytes");
  HeadlessOptions options;
  options.home = home;
  options.desktop = desktop;
  options.startDirectory = start;
  options.moduleName = u"game.exe";
  // Off, so the launcher script that runs is the file a test writes; a test can still switch the
  // shell's own option on before running scripts.
  options.embeddedScripts = false;
  // A fatal failure here returns from SetUp with shell still null, and gtest then skips the test
  // body.
  ASSERT_TRUE(headless.Start(options));
  shell = headless.shell;
}

void ShellTest::TearDown() {
  // The log is checked only after Stop, so lines written during shutdown are checked too.
  headless.Stop();
  shell = nullptr;
  std::error_code ignored;
  // The error_code overload keeps a failed delete from throwing out of TearDown; the failure is
  // dropped.
  std::filesystem::remove_all(root, ignored);
  for (const auto& line : log)
    EXPECT_EQ(line.find(u"Assertion Failed"), std::u16string::npos)
        << "an internal check failed: " << WideToUtf8String(line.c_str());
}

void ShellTest::WriteStartFile(const std::string& name, const std::string& text) {
  // Binary mode writes the bytes unchanged, with no newline translation; an existing file is
  // truncated, and a failed open writes nothing without any report.
  std::ofstream out(start / name, std::ios::binary);
  out << text;
}

bool ShellTest::RunScripts(const std::string& launcherScript) {
  // Each call overwrites launcher.lua, so only the latest script text is run.
  WriteStartFile("launcher.lua", launcherScript);
  return RunStartupScripts(*shell);
}

Variable ShellTest::Run(const std::string& code) {
  const WString text = Utf8ToWideString(code.c_str());
  // The chunk is named "test", and kScriptReturnResult is passed so the code's return value comes
  // back as the Variable.
  return shell->scripts->RunString(text.CStr(), u"test", kScriptReturnResult);
}

std::u16string ShellTest::Eval(const std::string& code) {
  Variable result = Run(code);
  return result.GetString();
}

std::u16string ShellTest::LastError() { return shell->scripts->GetLastErrorText(); }

void ShellTest::QuitAt(_dword at, int quitState) {
  // The quit state is stored before the quit is posted, so it is already in place when the posted
  // quit is handled.
  ui.At(at, [this, quitState] {
    shell->state.quitState = quitState;
    ui.PostQuit(0);
  });
}

bool ShellTest::LogHas(const std::u16string& line) const { return LogCount(line) > 0; }

int ShellTest::LogCount(const std::u16string& whole) const {
  int count = 0;
  // Only exact equality counts, so "Show" does not match a line such as "[MC] Show web window".
  for (const auto& line : log)
    if (line == whole) count++;
  return count;
}

bool ShellTest::LogHasFramed(const std::u16string& head, const std::u16string& tail) const {
  return LogCountFramed(head, tail) > 0;
}

int ShellTest::LogCountFramed(const std::u16string& head, const std::u16string& tail) const {
  int count = 0;
  for (const auto& line : log)
    if (line.size() >= head.size() + tail.size() && line.starts_with(head) && line.ends_with(tail)) count++;
  return count;
}

} // namespace ZolvaTest
