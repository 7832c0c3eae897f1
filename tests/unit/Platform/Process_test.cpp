/*
 * Tests StartProcess by launching this same test program as a child. kChildVariable carries the
 * temporary folder to the child, and ChildCommandLine builds its command line. The child runs
 * ProcessChild.WritesMarker, which writes its extra arguments and whether its working directory is
 * that folder into a marker file, and WaitForMarker reads that file back.
 */
#include "Platform/Process.h"

#include "Platform/Environment.h"
#include "Platform/FileSystem.h"
#include "unit/Platform/ChildProcess.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>

using namespace Zolva;
using namespace ZolvaTest;

// Only does something inside a child started by the tests below (see ChildProcess.h).
TEST(ProcessChild, WritesMarker) {
  WString folderText;
  if (!GetEnvText(kChildVariable, folderText) || folderText.IsEmpty())
    GTEST_SKIP() << "runs only as a child of the process tests";
  std::filesystem::path folder(std::u16string(folderText.CStr()));

  std::string text;
  std::vector<std::string> arguments = testing::internal::GetArgvs();
  for (std::size_t i = 1; i < arguments.size(); ++i)
    if (arguments[i].rfind("--gtest", 0) != 0) text += arguments[i] + "|";
  std::error_code error;
  text += std::filesystem::equivalent(std::filesystem::current_path(), folder, error) ? "cwd=1" : "cwd=0";
  {
    // Written under a temporary name and then renamed, so the marker only appears once all of its
    // text is in place.
    std::ofstream out(folder / "marker.tmp", std::ios::binary);
    out << text;
  }
  std::filesystem::rename(folder / "marker.tmp", folder / "marker.txt", error);
}

TEST(Process, StartsAProgramWithArgumentsInTheWorkingDirectory) {
  TempFolder folder;
  WString self = GetModulePath();
  ASSERT_FALSE(self.IsEmpty());

  ASSERT_TRUE(SetEnvText(kChildVariable, folder.Text()));
  bool started = StartProcess(ChildCommandLine(self), folder.Text());
  SetEnvText(kChildVariable, u""); // later tests in this process must not act as children
  ASSERT_TRUE(started);
  // StartProcess does not wait, so the marker usually appears afterwards.
  EXPECT_EQ(WaitForMarker(folder), "two words|plain|cwd=1");
}

TEST(Process, FailuresAreResults) {
  TempFolder folder;
  WString self = GetModulePath();
  // Empty and blank command lines, a missing program, and an existing program with a missing
  // working directory all return false.
  EXPECT_FALSE(StartProcess(u"", u""));
  EXPECT_FALSE(StartProcess(u"   ", u""));
  EXPECT_FALSE(StartProcess(WString(u"\"") + folder.Text("no such program") + u"\"", u""));
  EXPECT_FALSE(StartProcess(WString(u"\"") + self + u"\" --gtest_list_tests", folder.Text("missing folder")));
}
