/*
 * Drives the output channels through recording hooks. Each Output call goes to the trace or error
 * hook in GetOutputSettings, often as a timestamp piece and then a message piece, shaped by the
 * gOutputEnabled, gOutputTimestamp and gOutputLineEnd switches. OutputTest saves the settings and
 * empties them in SetUp. TearDown closes log files, restores the settings and turns all three
 * switches back on, so any test may change them. Later tests cover the console sink, the UTF-16
 * log files made by CreateLogFiles, reading the first line of a config file, and ChooseLogSink's
 * choice between debugger, console and files.
 */
#include "Common/Output.h"
#include "Common/Assert.h"
#include "Common/StringFormatter.h"
#include "Platform/Environment.h"
#include "Platform/File.h"
#include "unit/Platform/TempFolder.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>

using namespace Zolva;
using ZolvaTest::ReadBytes;
using ZolvaTest::TempFolder;
using ZolvaTest::WriteBytes;
namespace fs = std::filesystem;

namespace {

// One hook call: the text piece and whether the hook was told that this piece ends a line.
struct Call {
  std::u16string text;
  bool lineEnd;
};

struct Recorder {
  std::vector<Call> calls;
  int result = 0;
  // Records every piece in order and returns the preset result, which the first test sees as
  // OutputTrace's return value.
  static int Hook(const char16_t* text, void* user, bool lineEnd) {
    auto* self = static_cast<Recorder*>(user);
    self->calls.push_back({text, lineEnd});
    return self->result;
  }
};

// Maps each UTF-16 unit to a char and replaces anything outside ASCII with '?', so regexes and
// gtest messages work on plain strings. A surrogate pair becomes two '?'.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
  return out;
}

// Every test starts from the empty record and leaves it (and the switches) as it found them.
class OutputTest : public ::testing::Test {
protected:
  void SetUp() override {
    mSaved = GetOutputSettings();
    // A default-built struct means no hook is installed unless the test installs one.
    GetOutputSettings() = OutputSettings{};
  }
  void TearDown() override {
    // Closes files a test created before the settings that point at them are overwritten.
    CloseLogFiles();
    GetOutputSettings() = mSaved;
    gOutputEnabled = true;
    gOutputTimestamp = true;
    gOutputLineEnd = true;
  }
  void InstallTrace(Recorder& r) {
    GetOutputSettings().traceHook = Recorder::Hook;
    GetOutputSettings().traceUser = &r;
  }
  void InstallError(Recorder& r) {
    GetOutputSettings().errorHook = Recorder::Hook;
    GetOutputSettings().errorUser = &r;
  }
  // The program's own file name without directory and extension, as the log names use it.
  std::string ModuleBase() { return Narrow(StringFormatter::GetFileName(GetModulePath(), false, false).CStr()); }

private:
  OutputSettings mSaved;
};

// Four-digit year, month and day, a dash, hour:minute:second and a trailing space: 10 + 1 + 8 + 1
// = 20 characters.
const std::regex kStamp(R"(\d{4}/\d{2}/\d{2}-\d{2}:\d{2}:\d{2} )");

} // namespace

TEST_F(OutputTest, StampAndMessageAreSeparateCalls) {
  Recorder trace;
  trace.result = 42;
  InstallTrace(trace);
  // The stamp comes as its own piece without a line end, then the formatted message with one. Here
  // %d takes an int and %ls a UTF-16 string.
  EXPECT_EQ(OutputTrace(u"[MC] value %d of %ls", 7, u"seven"), 42);
  ASSERT_EQ(trace.calls.size(), 2u);
  EXPECT_TRUE(std::regex_match(Narrow(trace.calls[0].text), kStamp)) << Narrow(trace.calls[0].text);
  EXPECT_FALSE(trace.calls[0].lineEnd);
  EXPECT_EQ(trace.calls[1].text, u"[MC] value 7 of seven");
  EXPECT_TRUE(trace.calls[1].lineEnd);
}

TEST_F(OutputTest, EmptyFormatStillStampsAndEndsTheLine) {
  Recorder error;
  InstallError(error);
  // Even an empty format produces both pieces, the second one empty but ending the line.
  OutputError(u"");
  ASSERT_EQ(error.calls.size(), 2u);
  EXPECT_TRUE(std::regex_match(Narrow(error.calls[0].text), kStamp));
  EXPECT_EQ(error.calls[1].text, u"");
  EXPECT_TRUE(error.calls[1].lineEnd);
}

TEST_F(OutputTest, SwitchesShapeTheCalls) {
  Recorder trace;
  InstallTrace(trace);
  // With both switches off, only the message is sent, and it is not marked as ending a line.
  gOutputTimestamp = false;
  gOutputLineEnd = false;
  OutputTrace(u"bare");
  ASSERT_EQ(trace.calls.size(), 1u);
  EXPECT_EQ(trace.calls[0].text, u"bare");
  EXPECT_FALSE(trace.calls[0].lineEnd);
}

TEST_F(OutputTest, DisabledOutputPrintsNothingAnywhere) {
  Recorder trace, error;
  InstallTrace(trace);
  InstallError(error);
  // While output is disabled, OutputTrace and OutputError return 0 and no hook runs,
  // OutputFailure's included.
  gOutputEnabled = false;
  EXPECT_EQ(OutputTrace(u"t"), 0);
  EXPECT_EQ(OutputError(u"e"), 0);
  OutputFailure(u"f");
  EXPECT_TRUE(trace.calls.empty());
  EXPECT_TRUE(error.calls.empty());
}

TEST_F(OutputTest, LongMessagesAreCut) {
  Recorder trace;
  InstallTrace(trace);
  gOutputTimestamp = false;
  std::u16string huge(10000, u'x');
  // A 10000-character message arrives cut to 8191 units.
  OutputTrace(u"%ls", huge.c_str());
  ASSERT_EQ(trace.calls.size(), 1u);
  EXPECT_EQ(trace.calls[0].text.size(), 8191u);
}

TEST_F(OutputTest, FailuresReachEachSinkOnce) {
  Recorder trace, error;
  InstallTrace(trace);
  InstallError(error);
  gOutputTimestamp = false;
  // With two distinct sinks, a failure goes once to the trace hook and once to the error hook.
  OutputFailure(u"[QX] failed %d", 3);
  ASSERT_EQ(trace.calls.size(), 1u);
  ASSERT_EQ(error.calls.size(), 1u);
  EXPECT_EQ(error.calls[0].text, u"[QX] failed 3");

  // One sink on both channels: the failure appears once.
  trace.calls.clear();
  error.calls.clear();
  // Pointing the error channel at the same recorder makes both channels one sink, and the failure
  // is then delivered once, not twice.
  InstallError(trace);
  EXPECT_TRUE(IsErrorSameAsTrace());
  OutputFailure(u"[QX] failed %d", 4);
  ASSERT_EQ(trace.calls.size(), 1u);
  EXPECT_EQ(trace.calls[0].text, u"[QX] failed 4");
}

TEST_F(OutputTest, SameSinkNeedsSameHookAndSameUserValue) {
  Recorder a, b;
  // Two empty settings compare equal: null hooks with null user values.
  EXPECT_TRUE(IsErrorSameAsTrace()) << "both empty";
  InstallTrace(a);
  InstallError(b);
  EXPECT_FALSE(IsErrorSameAsTrace());
  // The same hook alone is not enough. Only when errorUser also points at a do the channels count
  // as the same.
  GetOutputSettings().errorUser = &a;
  EXPECT_TRUE(IsErrorSameAsTrace());
}

TEST_F(OutputTest, AssertionsReportToTheErrorChannelOnly) {
  Recorder trace, error;
  InstallTrace(trace);
  InstallError(error);
  gOutputTimestamp = false;
  int value = 0;
  // Taken one line ahead so that it equals the line where ZOLVA_ASSERT expands __LINE__.
  int line = __LINE__ + 1;
  // On failure the macro yields false and sends one piece to the error channel only: the build
  // date, the expression text and file:line, separated by CR LF.
  bool passed = ZOLVA_ASSERT(value > 0);
  EXPECT_FALSE(passed);
  EXPECT_TRUE(trace.calls.empty());
  ASSERT_EQ(error.calls.size(), 1u);
  std::string text = Narrow(error.calls[0].text);
  std::smatch match;
  // The date pattern is "Mmm dd yyyy" with a space-padded day, the form __DATE__ gives. The groups
  // capture the file path and the line number.
  ASSERT_TRUE(std::regex_match(
      text, match,
      std::regex(R"(Build Date : [A-Z][a-z]{2} [ 0-9]\d \d{4}\r\nAssertion Failed : value > 0\r\n(.*):(\d+))")))
      << text;
  EXPECT_NE(match[1].str().find("Output_test.cpp"), std::string::npos);
  EXPECT_EQ(std::stoi(match[2].str()), line);
  // Percent signs in the expression are text, not directives.
  error.calls.clear();
  // The expression goes through as text, so %d and %ls appear unchanged instead of being read as
  // directives.
  ReportAssertFailure(u"a %d %ls b", u"f.cpp", 9);
  ASSERT_EQ(error.calls.size(), 1u);
  EXPECT_NE(error.calls[0].text.find(u"Assertion Failed : a %d %ls b\r\nf.cpp:9"), std::u16string::npos);
}

#ifndef ZOLVA_WINDOWS
// With no hook installed, off Windows, the stamp, the message and a newline reach stderr as one
// line.
TEST_F(OutputTest, WithoutHookTheDebuggerChannelGetsThreePieces) {
  ::testing::internal::CaptureStderr();
  OutputTrace(u"[KL] plain %d", 5);
  std::string text = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}/\d{2}/\d{2}-\d{2}:\d{2}:\d{2} \[KL\] plain 5\n)"))) << text;
}

TEST_F(OutputTest, ConsoleSinkWritesUtf8) {
  // ConsoleOutput writes UTF-8 to stdout: é comes out as its two-byte form and the character
  // outside the Basic Multilingual Plane as its four-byte form, followed by a newline.
  GetOutputSettings().traceHook = ConsoleOutput;
  gOutputTimestamp = false;
  ::testing::internal::CaptureStdout();
  OutputTrace(u"caf\u00e9 \U0001F600");
  std::string text = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(text, "caf\xC3\xA9 \xF0\x9F\x98\x80\n");
}
#endif

TEST_F(OutputTest, ConsoleSinkWritesAFailureOnce) {
  // Both channels use ConsoleOutput with null user values, so they count as one sink and the
  // failure is printed once.
  GetOutputSettings().traceHook = ConsoleOutput;
  GetOutputSettings().errorHook = ConsoleOutput;
  gOutputTimestamp = false;
  ::testing::internal::CaptureStdout();
  OutputFailure(u"[WS] failed %d", 5);
  std::string text = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(text, "[WS] failed 5\n");
}

TEST_F(OutputTest, LogFilesStartWithByteOrderMarkAndHoldUtf16) {
  TempFolder temp;
  ZolvaTest::CurrentDirectory inside(temp.Path());
  // Names are "<program>-<prefix>-[Trace].log" and "...-[Error].log" in the current directory.
  // Creating them installs FileOutput and CloseLogFiles, with a different user value per channel,
  // so the channels are not the same sink.
  CreateLogFiles(u"mc1234");
  fs::path tracePath = temp / (ModuleBase() + "-mc1234-[Trace].log");
  fs::path errorPath = temp / (ModuleBase() + "-mc1234-[Error].log");
  ASSERT_TRUE(fs::exists(tracePath));
  ASSERT_TRUE(fs::exists(errorPath));
  EXPECT_EQ(GetOutputSettings().traceHook, FileOutput);
  EXPECT_EQ(GetOutputSettings().closeHook, CloseLogFiles);
  EXPECT_FALSE(IsErrorSameAsTrace());

  gOutputTimestamp = false;
  OutputTrace(u"abc");
  OutputFailure(u"bad %d", 1);
  CloseLogFiles();
  // Each file starts with FF FE and holds UTF-16LE text with CR LF line ends. The trace file gets
  // the trace line and the failure, the error file only the failure. Sizes: "abc" CR LF is 5
  // units, or 10 bytes, and "bad 1" CR LF is 7 units, or 14 bytes.
  EXPECT_EQ(ReadBytes(tracePath), std::string("\xFF\xFE"
                                              "a\0b\0c\0\r\0\n\0"
                                              "b\0a\0d\0 \0"
                                              "1\0\r\0\n\0",
                                              2 + 10 + 14));
  EXPECT_EQ(ReadBytes(errorPath), std::string("\xFF\xFE"
                                              "b\0a\0d\0 \0"
                                              "1\0\r\0\n\0",
                                              2 + 14));
}

TEST_F(OutputTest, StampedLineHasTheExactLength) {
  TempFolder temp;
  ZolvaTest::CurrentDirectory inside(temp.Path());
  CreateLogFiles(u"");
  OutputTrace(u"xyz");
  CloseLogFiles();
  std::string bytes = ReadBytes(temp / (ModuleBase() + "-[Trace].log"));
  // BOM, 20 stamp characters, 3 letters, CR LF: two bytes each.
  EXPECT_EQ(bytes.size(), 2u + 2 * (20 + 3 + 2));
}

TEST_F(OutputTest, EmptyPrefixKeepsOneDash) {
  TempFolder temp;
  ZolvaTest::CurrentDirectory inside(temp.Path());
  CreateLogFiles(u"");
  CloseLogFiles();
  EXPECT_TRUE(fs::exists(temp / (ModuleBase() + "-[Trace].log")));
  EXPECT_TRUE(fs::exists(temp / (ModuleBase() + "-[Error].log")));
  // Exactly two entries: nothing is created besides the trace and error logs.
  int files = 0;
  for (auto& entry : fs::directory_iterator(temp.Path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2);
}

TEST_F(OutputTest, CreatingAgainReplacesTheFiles) {
  TempFolder temp;
  ZolvaTest::CurrentDirectory inside(temp.Path());
  gOutputTimestamp = false;
  CreateLogFiles(u"one");
  OutputTrace(u"first");
  // Creating again with the same prefix truncates, so only "second" CR LF remains: 2 + 8 × 2 = 18
  // bytes.
  CreateLogFiles(u"one");
  OutputTrace(u"second");
  CloseLogFiles();
  EXPECT_EQ(ReadBytes(temp / (ModuleBase() + "-one-[Trace].log")), std::string("\xFF\xFE"
                                                                               "s\0e\0c\0o\0n\0d\0\r\0\n\0",
                                                                               2 + 16));
  // After CloseLogFiles the trace line no longer reaches the file, and its size stays 18.
  OutputTrace(u"after close goes nowhere");
  EXPECT_EQ(ReadBytes(temp / (ModuleBase() + "-one-[Trace].log")).size(), 18u);
}

TEST_F(OutputTest, FileOutputSkipsMissingOrClosedFiles) {
  // FileOutput takes the File as its user value. A null pointer or a closed File makes it return 0
  // without writing.
  EXPECT_EQ(FileOutput(u"text", nullptr, true), 0);
  File closed;
  EXPECT_EQ(FileOutput(u"text", &closed, true), 0);
}

TEST_F(OutputTest, AChannelWhoseFileCannotBeMadeKeepsItsHook) {
  TempFolder temp;
  ZolvaTest::CurrentDirectory inside(temp.Path());
  Recorder trace;
  InstallTrace(trace);
  // A folder where the trace file should go blocks only that channel.
  fs::create_directory(temp / (ModuleBase() + "-blocked-[Trace].log"));
  CreateLogFiles(u"blocked");
  // The hook and user value installed earlier stay on the trace channel, while the error channel
  // still switches to its file.
  EXPECT_EQ(GetOutputSettings().traceHook, Recorder::Hook);
  EXPECT_EQ(GetOutputSettings().traceUser, &trace);
  EXPECT_EQ(GetOutputSettings().errorHook, FileOutput);
}

// ConfigFirstLineContains looks for the word as a case-sensitive substring of the first non-blank
// line only. A match on the second line, other letter case, an empty file and a missing file all
// give false.
TEST(ConfigFile, OnlyTheFirstLineCounts) {
  TempFolder temp;
  struct Case {
    const char* content;
    bool enabled;
  };
  const Case cases[] = {
      {"mclog", true},
      {"\r\n\r\n  ,;|\tmclog\r\n", true}, // blank lines and separators are skipped
      {"xx mclog yy", true},
      {"other\r\nmclog\r\n", false}, // the second line does not count
      {"MCLOG", false},
      {"", false},
      {"\xFF\xFEm\0c\0l\0o\0g\0", true}, // UTF-16 with byte-order mark
  };
  for (const Case& c : cases) {
    std::size_t length = std::char_traits<char>::length(c.content);
    // The UTF-16 case contains zero bytes that would stop the length count early, so its length is
    // fixed at 12: 2 mark bytes plus 5 characters of 2 bytes each.
    if (c.content[0] == '\xFF') length = 12;
    WriteBytes(temp / "mc.cfg", std::string(c.content, length));
    EXPECT_EQ(ConfigFirstLineContains(temp.Text("mc.cfg"), u"mclog"), c.enabled) << c.content;
  }
  EXPECT_FALSE(ConfigFirstLineContains(temp.Text("missing.cfg"), u"mclog"));
}

TEST_F(OutputTest, ChooseLogSinkFollowsConfigAndEnvironment) {
  TempFolder temp;
  ZolvaTest::CurrentDirectory inside(temp.Path());
  WString savedDebug;
  // The variable belongs to the whole process, so its value is saved here and put back at the end.
  bool hadDebug = GetEnvText(u"[ZOLVA-DEBUG]", savedDebug);

  EXPECT_EQ(ChooseLogSink(), LogSinkChoice::Debugger) << "no mc.cfg";
  WriteBytes(temp / "mc.cfg", "noautoupgrade\r\nmclog\r\n");
  // The word sits on the second non-blank line here, so the debugger stays the choice and no hook
  // is installed.
  EXPECT_EQ(ChooseLogSink(), LogSinkChoice::Debugger);
  EXPECT_EQ(GetOutputSettings().traceHook, nullptr);

  WriteBytes(temp / "mc.cfg", "\r\nmclog\r\n");
  // With the word on the first non-blank line, "YES" selects the console for both channels, while
  // lowercase "yes" below selects log files.
  SetEnvText(u"[ZOLVA-DEBUG]", u"YES");
  EXPECT_EQ(ChooseLogSink(), LogSinkChoice::Console);
  EXPECT_EQ(GetOutputSettings().traceHook, ConsoleOutput);
  EXPECT_EQ(GetOutputSettings().errorHook, ConsoleOutput);
  EXPECT_TRUE(IsErrorSameAsTrace());

  // Cleared so that the file choice starts from no hooks.
  GetOutputSettings() = OutputSettings{};
  SetEnvText(u"[ZOLVA-DEBUG]", u"yes");
  EXPECT_EQ(ChooseLogSink(), LogSinkChoice::Files);
  CloseLogFiles();
  // Named by the process id: "<program>-mc<pid>-[Trace].log".
  std::regex traceName(ModuleBase() + R"(-mc[1-9]\d*-\[Trace\]\.log)");
  int traceFiles = 0;
  for (auto& entry : fs::directory_iterator(temp.Path()))
    if (std::regex_match(entry.path().filename().string(), traceName)) ++traceFiles;
  // Exactly one matching trace file must exist in the folder.
  EXPECT_EQ(traceFiles, 1);

  // Puts back the earlier value, or an empty one if the variable was absent.
  SetEnvText(u"[ZOLVA-DEBUG]", hadDebug ? savedDebug.CStr() : u"");
}
