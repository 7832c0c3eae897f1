#pragma once
// Fixture of the shell tests: a fake window system, a shell whose profile, desktop and start
// folder live in a fresh temporary folder, and the captured log lines.
#include "Common/Output.h"
#include "Common/Variable.h"
#include "launcher/Shell.h"
#include "launcher/headless/HeadlessShell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ZolvaTest {

using namespace Zolva;

class ShellTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file below the start folder (UTF-8 text as given).
  void WriteStartFile(const std::string& name, const std::string& text);
  // Runs start-up steps 1 to 10 with the launcher script text given (no embedded scripts).
  bool RunScripts(const std::string& launcherScript);
  // Runs code in the shell's script state and gives its first result as text.
  std::u16string Eval(const std::string& code);
  Variable Run(const std::string& code);
  // Ends the stage loop with that quit state once the fake clock reaches at.
  void QuitAt(_dword at, int quitState);
  // Whole log lines: a part of a line would match far too much ("Show").
  bool LogHas(const std::u16string& line) const;
  int LogCount(const std::u16string& line) const;
  // A line made by a format whose middle varies (a path, a number): its fixed head and tail.
  bool LogHasFramed(const std::u16string& head, const std::u16string& tail) const;
  int LogCountFramed(const std::u16string& head, const std::u16string& tail) const;
  std::u16string LastError();

  std::filesystem::path root, home, start, desktop;
  HeadlessShell headless;
  Ui::FakeUi& ui = headless.ui;
  Shell* shell = nullptr;
  std::vector<std::u16string>& log = headless.log;
};

WString PathText(const std::filesystem::path& path);

} // namespace ZolvaTest
