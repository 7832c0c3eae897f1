#include "ShellTestSupport.h"

#include "Common/StringEncoding.h"
#include "Common/Variable.h"
#include "Platform/FileSystem.h"
#include "Script/IScriptManager.h"

#include <atomic>
#include <chrono>
#include <fstream>

namespace ZolvaTest {

WString PathText(const std::filesystem::path& path) {
  const std::u16string text = path.u16string();
  return WString(text.c_str());
}

int ShellTest::Capture(const char16_t* text, void* user, bool) {
  auto* test = static_cast<ShellTest*>(user);
  test->log.emplace_back(text);
  return 0;
}

void ShellTest::SetUp() {
  static std::atomic<int> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  root = std::filesystem::temp_directory_path() /
         ("zolva-shell-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  home = root / "home";
  start = root / "start";
  desktop = root / "desktop";
  for (const auto& dir : {home, start, desktop})
    std::filesystem::create_directories(dir);
  mSavedDirectory = GetCurrentDir();
  EnterDirectory(PathText(start).CStr());
  WriteStartFile("game.exe", "program bytes");

  mSavedOutput = GetOutputSettings();
  mSavedStamp = gOutputTimestamp;
  gOutputTimestamp = false;
  OutputSettings& settings = GetOutputSettings();
  settings.traceHook = Capture;
  settings.traceUser = this;
  settings.errorHook = Capture;
  settings.errorUser = this;

  shell = CreateShell(ui);
  ASSERT_NE(shell, nullptr);
  shell->options.modulePath = PathText(start / "game.exe");
  shell->options.profileDirectory = PathText(home);
  shell->options.desktopDirectory = PathText(desktop);
  shell->options.useEmbeddedScripts = false;
  shell->options.applyLogSink = false;
  ui.onGiveUp = [this] { shell->state.quitState = 1; };
}

void ShellTest::TearDown() {
  DestroyShell();
  shell = nullptr;
  GetOutputSettings() = mSavedOutput;
  gOutputTimestamp = mSavedStamp;
  EnterDirectory(mSavedDirectory.CStr());
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  for (const auto& line : log)
    EXPECT_EQ(line.find(u"Assertion Failed"), std::u16string::npos)
        << "an internal check failed: " << WideToUtf8String(line.c_str());
}

void ShellTest::WriteStartFile(const std::string& name, const std::string& text) {
  std::ofstream out(start / name, std::ios::binary);
  out << text;
}

bool ShellTest::RunScripts(const std::string& launcherScript) {
  WriteStartFile("launcher.lua", launcherScript);
  return RunStartupScripts(*shell);
}

Variable ShellTest::Run(const std::string& code) {
  const WString text = Utf8ToWideString(code.c_str());
  return shell->scripts->RunString(text.CStr(), u"test", cScriptReturnResult);
}

std::u16string ShellTest::Eval(const std::string& code) {
  Variable result = Run(code);
  return result.GetString();
}

std::u16string ShellTest::LastError() { return shell->scripts->GetLastErrorText(); }

void ShellTest::QuitAt(_dword at, int quitState) {
  ui.At(at, [this, quitState] {
    shell->state.quitState = quitState;
    ui.PostQuit(0);
  });
}

bool ShellTest::LogHas(const std::u16string& line) const { return LogCount(line) > 0; }

int ShellTest::LogCount(const std::u16string& whole) const {
  int count = 0;
  for (const auto& line : log)
    if (line == whole)
      count++;
  return count;
}

bool ShellTest::LogHasFramed(const std::u16string& head, const std::u16string& tail) const {
  return LogCountFramed(head, tail) > 0;
}

int ShellTest::LogCountFramed(const std::u16string& head, const std::u16string& tail) const {
  int count = 0;
  for (const auto& line : log)
    if (line.size() >= head.size() + tail.size() && line.starts_with(head) && line.ends_with(tail))
      count++;
  return count;
}

} // namespace ZolvaTest
