// zolva-script check: a launcher script runs with _launcher and the script classes, as the
// client runs it, and its script errors make the check fail.
#include "CheckCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// One case: a description for failure messages, the script text, and the exit code CheckCommand
// must return.
struct CheckCase {
  const char* what;
  const char* script;
  int exitCode;
};

class CheckCommandTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckCommandTest, ExitsAsTheScriptRan) {
  // The random number in the name keeps concurrent runs from sharing one temporary file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("zolva-check-" + std::to_string(std::random_device()()) + ".lua");
  // The temporary stream is flushed and closed at the end of this statement, before CheckCommand
  // reads the file.
  std::ofstream(file) << GetParam().script;
  EXPECT_EQ(CheckCommand(file.string().c_str()), GetParam().exitCode) << GetParam().what;
  std::filesystem::remove(file);
}

// Exit 0 for scripts that run through, including an empty file; exit 1 for a syntax error, a
// missing method and a runtime error.
INSTANTIATE_TEST_SUITE_P(Scripts, CheckCommandTest,
                         ::testing::Values(CheckCase{"settings through _launcher",
                                                     "local lc = _launcher\nlc.title = 'Demo'\nlc.mcType = 2\n", 0},
                                           CheckCase{"a syntax error", "local lc = _launcher\nlc.title = \n", 1},
                                           CheckCase{"a call of nothing", "_launcher:noSuchMethod()\n", 1},
                                           CheckCase{"a runtime error", "error('stop here')\n", 1},
                                           CheckCase{"an empty file", "", 0}));

TEST(CheckCommand, AnErrorNamesTheCheckedFile) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("zolva-check-" + std::to_string(std::random_device()()) + ".lua");
  std::ofstream(file) << "local lc = _launcher\nlc.title = \n";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(CheckCommand(file.string().c_str()), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(file.string() + ":3:"), std::string::npos);
  std::filesystem::remove(file);
}

// A file that cannot be opened gives exit 1, the same code as a failing script.
TEST(CheckCommand, AFileThatCannotBeReadFails) { EXPECT_EQ(CheckCommand("/nonexistent/launcher.lua"), 1); }

} // namespace
