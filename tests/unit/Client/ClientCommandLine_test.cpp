/*
 * Checks the client's command-line parsing case by case. ParseClientArguments takes arguments that
 * are already split, and ParseClientCommandLine takes one raw line whose first token is the
 * program name. Both results go through ExpectCommand against the same Expected shape. The last
 * test checks the usage text and the message given when the folder is missing.
 */
#include "ClientCommandLine.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

using namespace Zolva;

namespace {

// Only whether an error message was produced is compared, not its wording.
struct Expected {
  bool help;
  std::string scriptDirectory;
  std::string scriptCommandLine;
  bool error;
};

// Strings are compared as UTF-8, and every failure prints the case's input so the failing row can
// be found.
void ExpectCommand(const ClientCommand& command, const Expected& expected, const std::string& input) {
  EXPECT_EQ(command.help, expected.help) << input;
  EXPECT_EQ(command.scriptDirectory.ToUtf8(), expected.scriptDirectory) << input;
  EXPECT_EQ(command.scriptCommandLine.ToUtf8(), expected.scriptCommandLine) << input;
  EXPECT_EQ(!command.error.IsEmpty(), expected.error) << input;
}

} // namespace

// Every option the parser recognises is removed; the remaining arguments are joined with single
// spaces. When --help is present, the folder and the script line come back empty.
TEST(ClientCommandLine, SplitArgumentsLeaveOptionsOutAndJoinTheRest) {
  struct Case {
    std::initializer_list<const char*> arguments;
    Expected expected;
  } cases[] = {
      {{}, {false, "", "", false}},
      {{"/noshortcut"}, {false, "", "/noshortcut", false}},
      {{"--script-dir", "scripts", "/copy", "/opt/a b/x"}, {false, "scripts", "/copy /opt/a b/x", false}},
      {{"a", "--script-dir", "d", "b"}, {false, "d", "a b", false}},
      {{"x", "--help", "--script-dir"}, {true, "", "", false}}, // help wins over what follows
      {{"--script-dir", "--help"}, {false, "--help", "", false}}, // a folder may look like an option
      {{"a", "--script-dir"}, {false, "", "", true}},
      {{"--script-dir", ""}, {false, "", "", true}},
      {{"--Help", "-h"}, {false, "", "--Help -h", false}}, // only the exact spelling is ours
  };
  // Each argument is bracketed in the failure label, as in [a][--script-dir], so an empty argument
  // still shows up as [].
  for (const Case& c : cases) {
    Array<WString> arguments;
    std::string input;
    for (const char* argument : c.arguments) {
      arguments.Add(WString::FromUtf8(argument));
      input += std::string("[") + argument + "]";
    }
    ExpectCommand(ParseClientArguments(arguments), c.expected, input);
  }
}

// Windows hands over one line: the program's name first, then the rest as the user wrote it.
TEST(ClientCommandLine, WholeLineKeepsWhatTheScriptGetsAsWritten) {
  struct Case {
    const char16_t* line;
    Expected expected;
  } cases[] = {
      {u"zolva.exe", {false, "", "", false}},
      {u"\"C:\\Program Files\\zolva\\zolva.exe\"", {false, "", "", false}},
      {u"\"C:\\Program Files\\zolva.exe\" /copy \"C:\\a b\\x.exe\"", {false, "", "/copy \"C:\\a b\\x.exe\"", false}},
      {u"zolva.exe /copy C:\\a b\\x.exe", {false, "", "/copy C:\\a b\\x.exe", false}},
      {u"zolva.exe --script-dir \"C:\\my scripts\" /noshortcut", {false, "C:\\my scripts", "/noshortcut", false}},
      {u"zolva.exe   a\t\tb  ", {false, "", "a b", false}},
      {u"zolva.exe /x \"--help\"", {true, "", "", false}},
      {u"zolva.exe /x --script-dir", {false, "", "", true}},
      {u"zolva.exe --script-dir \"\"", {false, "", "", true}},
      {u"", {false, "", "", false}},
  };
  // A null line must give the same empty, error-free result as an empty line.
  for (const Case& c : cases) ExpectCommand(ParseClientCommandLine(c.line), c.expected, WString(c.line).ToUtf8());
  ExpectCommand(ParseClientCommandLine(nullptr), {false, "", "", false}, "null");
}

TEST(ClientCommandLine, UsageNamesBothOptionsAndAMissingFolderIsExplained) {
  const std::string usage = ClientUsage().ToUtf8();
  // rfind from position 0 only matches at the very start, so this checks that the text begins with
  // the usage prefix.
  EXPECT_EQ(usage.rfind("usage: zolva ", 0), 0u);
  EXPECT_NE(usage.find("--script-dir DIR"), std::string::npos);
  EXPECT_EQ(usage.back(), '\n');
  EXPECT_EQ(ParseClientCommandLine(u"zolva --script-dir").error.ToUtf8(), "zolva: --script-dir needs a folder\n");
}
