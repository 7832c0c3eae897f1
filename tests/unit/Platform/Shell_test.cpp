/*
 * Tests the shell helpers in four groups. The first splits a command line into a quoted program
 * and quoted parameters for a shell open. The second quotes and escapes the text of desktop
 * entries. The third writes autostart entries and shortcuts: desktop files under the config folder
 * on POSIX, and values under the Run key plus link files read back through the shell's link object
 * on Windows. The last starts programs through the shell. The starting tests launch this test
 * program itself: kChildVariable names a temporary folder, the child writes the arguments it
 * received into a marker file there, and WaitForMarker reads that file back. On POSIX the
 * environment variables are changed through ScopedVariable, so each test puts them back when it
 * ends.
 */
#include "Platform/Shell.h"

#include "Platform/Environment.h"
#include "Platform/FileSystem.h"
#include "unit/Platform/ChildProcess.h"

#include <gtest/gtest.h>

#ifdef ZOLVA_WINDOWS
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#else
#include "unit/Platform/ScopedVariable.h"
#include <sys/stat.h>
#endif

using namespace Zolva;
using namespace ZolvaTest;

// Every token comes back wrapped in double quotes, the program included. Each parameter is
// preceded by one space, so a lone program yields empty parameters. Tabs and runs of spaces
// separate tokens. Quotes inside a token only group characters and are dropped, so a"b c"d becomes
// "ab cd".
TEST(Shell, OpenArgumentsQuoteEveryToken) {
  struct Case {
    const char16_t* commandLine;
    const char16_t* file;
    const char16_t* parameters;
  } cases[] = {
      {u"a.exe \"b c\" d", u"\"a.exe\"", u" \"b c\" \"d\""},
      {u"a.exe", u"\"a.exe\"", u""},
      {u"\"C:\\Program Files\\x.exe\"\t-s", u"\"C:\\Program Files\\x.exe\"", u" \"-s\""},
      {u"  a  b  ", u"\"a\"", u" \"b\""},
      {u"a\"b c\"d e", u"\"ab cd\"", u" \"e\""}, // quotes group inside a token and vanish
  };
  for (const Case& c : cases) {
    // Both outputs start as "stale", so the checks show the function replaces them rather than
    // appending to them.
    WString file(u"stale"), parameters(u"stale");
    ASSERT_TRUE(BuildShellOpenArguments(c.commandLine, file, parameters)) << WString(c.commandLine).ToUtf8();
    EXPECT_EQ(file, c.file);
    EXPECT_EQ(parameters, c.parameters);
  }
  WString file, parameters;
  // An empty line, whitespace only, or a single empty quoted token leaves no program, so building
  // fails; ShellOpenCommandLine refuses the same kind of input.
  EXPECT_FALSE(BuildShellOpenArguments(u"", file, parameters));
  EXPECT_FALSE(BuildShellOpenArguments(u" \t ", file, parameters));
  EXPECT_FALSE(BuildShellOpenArguments(u"\"\"", file, parameters));
  EXPECT_FALSE(ShellOpenCommandLine(u""));
  EXPECT_FALSE(ShellOpenCommandLine(u"   "));
}

// Each argument is wrapped in double quotes. A backslash, a double quote, a dollar sign or a
// backtick gets a backslash in front of it, and every percent sign is doubled, so 100% becomes
// "100%%". An empty argument still yields a pair of quotes.
TEST(Shell, DesktopExecArgumentsAreQuotedAndEscaped) {
  struct Case {
    const char16_t* argument;
    const char16_t* quoted;
  } cases[] = {
      {u"plain", u"\"plain\""},
      {u"two words", u"\"two words\""},
      {u"say \"hi\"", u"\"say \\\"hi\\\"\""},
      {u"$HOME `id`", u"\"\\$HOME \\`id\\`\""},
      {u"C:\\dir", u"\"C:\\\\dir\""},
      {u"100%", u"\"100%%\""},
      {u"%f", u"\"%%f\""},
      {u"", u"\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteDesktopExecArgument(c.argument), c.quoted) << WString(c.argument).ToUtf8();
}

// Value escaping keeps a value on its own line: a newline, a carriage return and a tab become \n,
// \r and \t, and a backslash is doubled. A space is escaped as \s only at the start of the value;
// spaces inside are kept. The injected "Exec=" therefore stays part of the value.
TEST(Shell, DesktopValuesCannotBreakTheLine) {
  struct Case {
    const char16_t* value;
    const char16_t* escaped;
  } cases[] = {
      {u"a\\b", u"a\\\\b"},
      {u"one\nExec=evil", u"one\\nExec=evil"},
      {u"cr\r tab\t", u"cr\\r tab\\t"},
      {u" leading", u"\\sleading"},
      {u"in side", u"in side"},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeDesktopValue(c.value), c.escaped) << WString(c.value).ToUtf8();
}

// The expected key order is Type, Name, Exec, Path, Icon, Terminal. The arguments are split into
// tokens as for a shell open, and each token is quoted for Exec; the escaped name shows the
// newline cannot start a new key.
TEST(Shell, DesktopEntryText) {
  DesktopEntry entry;
  entry.name = u"Game\nExec=evil";
  entry.program = u"/opt/my game/run";
  entry.arguments = u"-x \"a b\" 50%";
  entry.workingDirectory = u"/opt/my game";
  entry.icon = u"/opt/icon.png";
  EXPECT_EQ(BuildDesktopEntry(entry).ToUtf8(),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Game\\nExec=evil\n"
            "Exec=\"/opt/my game/run\" \"-x\" \"a b\" \"50%%\"\n"
            "Path=/opt/my game\n"
            "Icon=/opt/icon.png\n"
            "Terminal=false\n");

  // A literal backslash in a quoted argument ends up as four (quoting, then value escaping);
  // without a name the program's file name is shown.
  DesktopEntry bare;
  // With no name, working directory or icon set, Name falls back to the program's file name
  // without its extension, and the Path and Icon lines are left out.
  bare.program = u"/opt/tool.bin";
  // Trace: a\b is quoted as "a\\b", and value escaping then doubles each of those two backslashes,
  // giving four.
  bare.arguments = u"a\\b";
  EXPECT_EQ(BuildDesktopEntry(bare).ToUtf8(),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=tool\n"
            "Exec=\"/opt/tool.bin\" \"a\\\\\\\\b\"\n"
            "Terminal=false\n");
}

// The shell starts a program with the quoted parameters (this test program, as in
// Process_test.cpp; the child writes what it received).
TEST(Shell, OpenCommandLineStartsAProgramWithItsParameters) {
  // The folder is where the child writes its marker file; the child finds it through
  // kChildVariable.
  TempFolder folder;
  WString self = GetModulePath();
  ASSERT_FALSE(self.IsEmpty());
  ASSERT_TRUE(SetEnvText(kChildVariable, folder.Text()));
  bool started = ShellOpenCommandLine(ChildCommandLine(self));
  // The variable is reset before ASSERT_TRUE, which would return from the test on failure, so a
  // failed start does not leave the variable set for later tests.
  SetEnvText(kChildVariable, u"");
  ASSERT_TRUE(started);
  std::string marker = WaitForMarker(folder);
  // Only the part up to and including the last '|' is compared; whatever the child writes after it
  // is not checked.
  EXPECT_EQ(marker.substr(0, marker.rfind('|') + 1), "two words|plain|");
}

#ifndef ZOLVA_WINDOWS

// With XDG_CONFIG_HOME set, the entry goes to <config>/autostart/<name>.desktop, and the name is
// also used as the entry's Name.
TEST(Shell, AutoStartWritesAnEntryInTheConfigFolder) {
  TempFolder folder;
  std::string config = (folder / "config").string();
  ScopedVariable xdg("XDG_CONFIG_HOME", config.c_str());

  ASSERT_TRUE(SetAutoStart(u"/opt/My Game/launcher", u"My Game"));
  EXPECT_EQ(ReadBytes(folder / "config/autostart/My Game.desktop"),
            "[Desktop Entry]\nType=Application\nName=My Game\n"
            "Exec=\"/opt/My Game/launcher\"\nTerminal=false\n");

  // Writing again replaces the entry (a shorter one leaves nothing of the old behind).
  ASSERT_TRUE(SetAutoStart(u"/a", u"My Game"));
  EXPECT_EQ(ReadBytes(folder / "config/autostart/My Game.desktop"),
            "[Desktop Entry]\nType=Application\nName=My Game\nExec=\"/a\"\nTerminal=false\n");

  // A name that is empty, is "." or "..", or holds a slash or backslash is refused, and so is an
  // empty program. The exists check below shows that "../escape" wrote nothing beside the
  // autostart folder.
  for (const char16_t* bad : {u"", u"..", u".", u"../escape", u"sub/name", u"back\\slash"})
    EXPECT_FALSE(SetAutoStart(u"/opt/x", bad)) << WString(bad).ToUtf8();
  EXPECT_FALSE(SetAutoStart(u"", u"Name"));
  EXPECT_FALSE(std::filesystem::exists(folder / "config/escape.desktop"));
}

// Removing one entry leaves the others in place. Removing an entry that is already gone still
// counts as success, and a bad name fails.
TEST(Shell, AutoStartEntryIsRemovedAgain) {
  TempFolder folder;
  std::string config = (folder / "config").string();
  ScopedVariable xdg("XDG_CONFIG_HOME", config.c_str());
  ASSERT_TRUE(SetAutoStart(u"/opt/game", u"Game"));
  ASSERT_TRUE(SetAutoStart(u"/opt/other", u"Other"));
  EXPECT_TRUE(RemoveAutoStart(u"Game"));
  EXPECT_FALSE(std::filesystem::exists(folder / "config/autostart/Game.desktop"));
  EXPECT_TRUE(std::filesystem::exists(folder / "config/autostart/Other.desktop"));
  EXPECT_TRUE(RemoveAutoStart(u"Game")); // nothing left to take away
  // This is where "../escape" would land when resolved from the autostart folder; the file must
  // survive the refused removals.
  WriteBytes(folder / "config/escape.desktop", "kept");
  for (const char16_t* bad : {u"", u"..", u"../escape", u"sub/name"})
    EXPECT_FALSE(RemoveAutoStart(bad)) << WString(bad).ToUtf8();
  EXPECT_TRUE(std::filesystem::exists(folder / "config/escape.desktop"));
}

// A relative XDG_CONFIG_HOME is ignored, and the entry goes to $HOME/.config instead.
TEST(Shell, AutoStartFallsBackToHomeConfig) {
  TempFolder folder;
  std::string home = folder.Path().string();
  ScopedVariable homeVariable("HOME", home.c_str());
  ScopedVariable xdg("XDG_CONFIG_HOME", "relative/ignored");
  ASSERT_TRUE(SetAutoStart(u"/usr/bin/game", u"game"));
  EXPECT_TRUE(std::filesystem::exists(folder / ".config/autostart/game.desktop"));
}

// Judging by the expected text, the arguments are: target, working directory, shortcut path, name,
// parameters and icon. The path's .lnk extension is kept as given, and an empty icon leaves out
// the Icon line.
TEST(Shell, ShortcutIsAnExecutableDesktopFile) {
  TempFolder folder;
  WString path = folder.Text("Desktop/Game.lnk");
  ASSERT_TRUE(CreateShortcut(u"/opt/game/run", u"/opt/game", path, u"My Game", u"/copy \"x y\"", u""));
  EXPECT_EQ(ReadBytes(folder / "Desktop/Game.lnk"),
            "[Desktop Entry]\nType=Application\nName=My Game\n"
            "Exec=\"/opt/game/run\" \"/copy\" \"x y\"\nPath=/opt/game\nTerminal=false\n");
  // The shortcut must have the owner's execute bit set.
  struct stat info {};
  ASSERT_EQ(stat((folder / "Desktop/Game.lnk").c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IXUSR, 0u);

  // An empty target or an empty shortcut path makes creation fail.
  EXPECT_FALSE(CreateShortcut(u"", u"", path, u"", u"", u""));
  EXPECT_FALSE(CreateShortcut(u"/opt/game/run", u"", u"", u"", u"", u""));
}

#else

// The Run key of the test prefix's user, read back with the registry functions themselves.
std::wstring RunValue(const wchar_t* name) {
  // The buffer holds 512 wide characters, and size is given in bytes. Any read failure, an absent
  // value included, yields "(none)", so a missing value can be compared like any other text.
  wchar_t value[512] = {};
  DWORD size = sizeof(value);
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", name, RRF_RT_REG_SZ,
                   nullptr, value, &size) != ERROR_SUCCESS)
    return L"(none)";
  return value;
}

// The Run key is created first (or opened if it exists), so the test does not depend on the key
// already being there. The two names show that removal affects only its own value, and each value
// stores the program path in quotes.
TEST(Shell, AutoStartIsSetUnderTheRunKeyAndClearedAgain) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_TRUE(SetAutoStart(u"C:\\Games\\My Game\\launcher.exe", u"ZolvaTestAutoStart"));
  ASSERT_TRUE(SetAutoStart(u"C:\\Other\\other.exe", u"ZolvaTestOther"));
  EXPECT_EQ(RunValue(L"ZolvaTestAutoStart"), L"\"C:\\Games\\My Game\\launcher.exe\"");
  // Setting again replaces the value.
  ASSERT_TRUE(SetAutoStart(u"C:\\Games\\game.exe", u"ZolvaTestAutoStart"));
  EXPECT_EQ(RunValue(L"ZolvaTestAutoStart"), L"\"C:\\Games\\game.exe\"");

  EXPECT_TRUE(RemoveAutoStart(u"ZolvaTestAutoStart"));
  EXPECT_EQ(RunValue(L"ZolvaTestAutoStart"), L"(none)");
  EXPECT_EQ(RunValue(L"ZolvaTestOther"), L"\"C:\\Other\\other.exe\"");
  EXPECT_TRUE(RemoveAutoStart(u"ZolvaTestAutoStart")); // already gone
  EXPECT_FALSE(RemoveAutoStart(u""));
  // Cleans up the second value so the Run key is left as the test found it.
  EXPECT_TRUE(RemoveAutoStart(u"ZolvaTestOther"));
}

// What a shortcut file holds, read through the shell's own link object.
struct LinkContents {
  std::wstring target, arguments, workingDirectory, description, iconPath;
  // Starts at -1, so a failed icon query is told apart from the index 0 that the shortcut test
  // expects.
  int iconIndex = -1;
};

// Needs COM set up on the calling thread; ShellLinkTest provides it. The function returns true as
// soon as Load succeeds, even if some getters fail, in which case those fields keep their earlier
// values. Interfaces are released in the reverse order they were obtained.
bool ReadLink(const WString& path, LinkContents& out) {
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  bool read = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link)))) {
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      if (SUCCEEDED(file->Load(reinterpret_cast<LPCOLESTR>(path.CStr()), STGM_READ))) {
        wchar_t text[1024];
        // The raw target, as written (no resolution against the file system).
        if (SUCCEEDED(link->GetPath(text, 1024, nullptr, SLGP_RAWPATH))) out.target = text;
        if (SUCCEEDED(link->GetArguments(text, 1024))) out.arguments = text;
        if (SUCCEEDED(link->GetWorkingDirectory(text, 1024))) out.workingDirectory = text;
        if (SUCCEEDED(link->GetDescription(text, 1024))) out.description = text;
        if (SUCCEEDED(link->GetIconLocation(text, 1024, &out.iconIndex))) out.iconPath = text;
        read = true;
      }
      file->Release();
    }
    link->Release();
  }
  return read;
}

class ShellLinkTest : public ::testing::Test {
protected:
  // mCom keeps the result, so CoUninitialize is called only when CoInitialize succeeded. S_FALSE
  // counts as success and also needs the matching call.
  void SetUp() override { mCom = CoInitialize(nullptr); }
  void TearDown() override {
    if (SUCCEEDED(mCom)) CoUninitialize();
  }

private:
  HRESULT mCom = E_FAIL;
};

TEST_F(ShellLinkTest, ShortcutIsWrittenAndReadsBackWhole) {
  TempFolder folder;
  const WString self = GetModulePath();
  // The same program serves as target and icon; the check below expects icon index 0.
  ASSERT_TRUE(CreateShortcut(self, folder.Text(), folder.Text("Game.lnk"), u"My Game", u"/copy \"C:\\a b\"", self));
  LinkContents link;
  ASSERT_TRUE(ReadLink(folder.Text("Game.lnk"), link));
  EXPECT_EQ(link.target, reinterpret_cast<const wchar_t*>(self.CStr()));
  EXPECT_EQ(link.arguments, L"/copy \"C:\\a b\"");
  EXPECT_EQ(link.workingDirectory, reinterpret_cast<const wchar_t*>(folder.Text().CStr()));
  EXPECT_EQ(link.description, L"My Game");
  EXPECT_EQ(link.iconPath, reinterpret_cast<const wchar_t*>(self.CStr()));
  EXPECT_EQ(link.iconIndex, 0);

  // Written again without an icon, with the calling thread's COM already set up (as the
  // windows' thread has it): the same file now names no icon.
  ASSERT_TRUE(CreateShortcut(self, folder.Text(), folder.Text("Game.lnk"), u"", u"", u""));
  LinkContents plain;
  ASSERT_TRUE(ReadLink(folder.Text("Game.lnk"), plain));
  EXPECT_EQ(plain.arguments, L"");
  EXPECT_EQ(plain.iconPath, L"");
}

// Saving into a folder that does not exist fails, and CreateShortcut does not create that folder.
TEST_F(ShellLinkTest, ShortcutThatCannotBeSavedIsAFailure) {
  TempFolder folder;
  const WString self = GetModulePath();
  EXPECT_FALSE(CreateShortcut(self, u"", folder.Text("missing folder/Game.lnk"), u"", u"", u""));
  EXPECT_FALSE(std::filesystem::exists(folder / "missing folder"));
}

// "runas" where the system asks for consent (here: Wine, which grants it): the program starts
// with its parameters, hidden.
TEST(Shell, RunElevatedStartsTheProgramWithItsParameters) {
  TempFolder folder;
  const WString self = GetModulePath();
  ASSERT_TRUE(SetEnvText(kChildVariable, folder.Text()));
  // The parameters are one preformatted string. The gtest filter makes the child run only the
  // marker-writing test, which receives "two words" and plain as its arguments.
  const bool started = ShellRunElevated(self, u"--gtest_filter=ProcessChild.WritesMarker \"two words\" plain");
  SetEnvText(kChildVariable, u"");
  ASSERT_TRUE(started);
  const std::string marker = WaitForMarker(folder);
  EXPECT_EQ(marker.substr(0, marker.rfind('|') + 1), "two words|plain|");
  // An empty program path fails without starting anything.
  EXPECT_FALSE(ShellRunElevated(u"", u""));
}

#endif
