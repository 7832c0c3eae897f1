// Data directory, install.inf, boss-key settings and cache cleaning on real files.
#include "ShellTestSupport.h"

#include "Platform/FileSystem.h"
#include "launcher/InstallLayout.h"

#include <algorithm>
#include <fstream>

namespace ZolvaTest {
namespace {

using InstallLayoutTest = ShellTest;

// Parent directories are created first, and the bytes are written unchanged in binary mode.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Encodes the path as UTF-16 little-endian with no terminator or byte-order mark, e.g. u"ab"
// becomes 'a',0,'b',0.
std::string InfoBytes(const std::u16string& path) {
  std::string bytes;
  for (char16_t c : path) {
    bytes.push_back(char(c & 0xFF));
    bytes.push_back(char(c >> 8));
  }
  return bytes;
}

// The recorded directory no longer exists, so DataDirectory falls back to the default under home
// without touching the file, and InstallDirectory then chooses and records a fresh directory.
TEST_F(InstallLayoutTest, StaleInstallInfoIsIgnoredThenReplaced) {
  shell->launcher.appName = u"game";
  const auto info = home / "zolva" / "game" / "install.inf";
  const std::string stale = InfoBytes((root / "gone").u16string());
  WriteBytes(info, stale);
  EXPECT_EQ(DataDirectory(*shell), PathText(home / "zolva" / "game"));
  EXPECT_EQ(std::filesystem::file_size(info), stale.size()) << "the file is left alone";
  const WString chosen = InstallDirectory(*shell, u"game", 900);
  EXPECT_EQ(chosen, PathText(home / "zolva" / "game"));
  EXPECT_EQ(ReadInstallInfo(*shell, u"game"), chosen) << "the new choice is written";
  // An existing recorded directory wins from then on.
  EXPECT_EQ(InstallDirectory(*shell, u"game", 1 << 30), chosen);
}

// Free space per drive decides: the c drive stands for the profile, d is preferred over e when
// both are large enough, and the profile is used when none has more than the requested size.
TEST_F(InstallLayoutTest, DriveChoice) {
  struct Case {
    int c, d, e;
    const char16_t* expected;
  } cases[] = {
      {1000, 0, 0, u"profile"},
      {500, 0, 2000, u"e:\\zolva\\game"},
      {500, 901, 2000, u"d:\\zolva\\game"},
      {900, 900, 900, u"profile"}, // exactly the size is not larger
  };
  for (const Case& c : cases) {
    // The lambda captures nothing, so it reads the current case through a static pointer set
    // before each call.
    static const Case* current;
    current = &c;
    auto space = [](char16_t drive) -> _qword {
      // Drives other than c, d and e report no free space.
      return drive == u'c' ? current->c : drive == u'd' ? current->d : drive == u'e' ? current->e : 0;
    };
    EXPECT_EQ(ChooseInstallDrive(WString(u"profile"), u"game", 900, space), c.expected);
  }
}

TEST_F(InstallLayoutTest, TravellingDataFolderIsAdoptedOutsideProgramFolders) {
  shell->launcher.appName = u"game";
  for (const char* folder : {"portable", "Program Files"}) {
    const auto base = root / folder;
    std::filesystem::create_directories(base / "data");
    EnterDirectory(PathText(base).CStr());
    // Cleared so a directory recorded by the previous iteration cannot decide this one.
    std::filesystem::remove_all(home / "zolva");
    EnterDataDirectory(*shell);
    // A data folder under the starting directory is adopted for "portable" but not for "Program
    // Files".
    const bool adopted = GetCurrentDir() == PathText(base / "data");
    EXPECT_EQ(adopted, std::string(folder) == "portable") << folder;
  }
}

TEST_F(InstallLayoutTest, UseCurrentPathEntersData) {
  shell->launcher.useCurrentPath = true;
  EnterDataDirectory(*shell);
  // With useCurrentPath set, the data directory is the data folder under the starting directory.
  EXPECT_EQ(GetCurrentDir(), PathText(start / "data"));
}

TEST_F(InstallLayoutTest, BossKeySettings) {
  // Five bytes are too short for the two four-byte fields, so the key stays 0; with eight bytes
  // the first field gives 0x241 in little-endian order and the second field enables the key.
  WriteBytes(start / "mcconfig.ini", std::string("\x41\x02\x00\x00\x01", 5));
  LoadBossKeySettings(*shell);
  EXPECT_EQ(shell->launcher.bossKey, 0u) << "five bytes are ignored";
  WriteBytes(start / "mcconfig.ini", std::string("\x41\x02\x00\x00\x00\x00\x01\x00", 8));
  LoadBossKeySettings(*shell);
  EXPECT_EQ(shell->launcher.bossKey, 0x241u);
  EXPECT_TRUE(shell->launcher.bossKeyEnabled) << "any non-zero byte of the second field";
  shell->launcher.bossKey = 0x474;
  shell->launcher.bossKeyEnabled = false;
  // Saving writes exactly the eight-byte layout, and loading it back overwrites both values set
  // here.
  ASSERT_TRUE(SaveBossKeySettings(*shell));
  EXPECT_EQ(std::filesystem::file_size(start / "mcconfig.ini"), 8u);
  shell->launcher.bossKeyEnabled = true;
  LoadBossKeySettings(*shell);
  EXPECT_EQ(shell->launcher.bossKey, 0x474u);
  EXPECT_FALSE(shell->launcher.bossKeyEnabled);
}

TEST_F(InstallLayoutTest, CleanCacheKeepsAScriptLoader) {
  shell->launcher.appName = u"game";
  const auto data = home / "zolva" / "game";
  // Left after cleaning are only game.txt, other.zod and the file named as the loader; GAME2.ZOD
  // shows names are matched regardless of case.
  for (const char* name : {"zolva3d.lod", "zolva3d.zob", "game.zoc", "game.zod", "GAME2.ZOD", "gamex.lod", "game.txt",
                           "other.zod", "zolvamclient.tmp"})
    WriteBytes(data / name, "x");
  shell->launcher.loaderPath = PathText(data / "zolva3d.lod");
  CleanCache(*shell);
  std::vector<std::string> left;
  // Directory iteration order is unspecified, hence the sort before comparing.
  for (const auto& entry : std::filesystem::directory_iterator(data)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"game.txt", "other.zod", "zolva3d.lod"}));
  shell->launcher.loaderPath = u"";
  // With no loader path nothing is kept, so the loader file is removed too.
  CleanCache(*shell);
  EXPECT_FALSE(std::filesystem::exists(data / "zolva3d.lod"));
}

TEST_F(InstallLayoutTest, LocalCopyAndShortcut) {
  shell->launcher.appName = u"game";
  shell->launcher.title = u"Demo";
  shell->launcher.shortcutEnabled = true;
  EnterDataDirectory(*shell);
  KeepLocalCopy(*shell);
  // The copy gets ".exe" only where the path separator is a backslash.
  const auto copy = home / "zolva" / "game" / ("game" + std::string(PathSeparator()[0] == u'\\' ? ".exe" : ""));
  ASSERT_TRUE(std::filesystem::exists(copy));
  // The copy must match start/game.exe byte for byte.
  EXPECT_TRUE(FilesEqual(PathText(copy).CStr(), PathText(start / "game.exe").CStr()));
  bool linked = false;
  // Any desktop entry named Demo counts, whatever extension the platform gives its shortcuts.
  for (const auto& entry : std::filesystem::directory_iterator(desktop))
    linked = linked || entry.path().stem() == "Demo";
  EXPECT_TRUE(linked);
}

TEST_F(InstallLayoutTest, SetLoaderWithoutResourceLogsAndKeepsThePath) {
  // With no loader resource for that name, setLoader logs the failure with the name and leaves
  // loaderPath empty.
  ASSERT_TRUE(RunScripts("_launcher.appName = 'game' _launcher:setLoader('zolva3d.lod', true)"));
  EXPECT_TRUE(LogHasFramed(u"[MC] Failed to create loader file ", u"zolva3d.lod"));
  EXPECT_TRUE(shell->launcher.loaderPath.IsEmpty());
}

TEST_F(InstallLayoutTest, VirtualizedMirrorDropsTheDriveColon) {
  // The mirror sits under the home's Virtualized folder, and "C:" becomes the plain folder "C".
  EXPECT_EQ(VirtualizedMirror(WString(u"C:\\Users\\a"), WString(u"C:\\Users\\a\\zolva\\g")),
            u"C:\\Users\\a\\AppData\\Local\\Microsoft\\Windows\\Temporary Internet Files\\Virtualized\\"
            u"C\\Users\\a\\zolva\\g");
}

} // namespace
} // namespace ZolvaTest
