/*
 * Tests the system queries. It covers the mapping from OS major and minor version to a small code,
 * the MAC address format checked against the kernel's adapter list, and the recording of the main
 * thread. It also covers the user's special folders: on Windows they must exist, and on POSIX they
 * are derived from HOME, the XDG variables and the user-dirs.dirs file.
 */
#include "Platform/SystemInfo.h"

#include "unit/Platform/TempFolder.h"

#include <gtest/gtest.h>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#ifndef ZOLVA_WINDOWS
#include "unit/Platform/ScopedVariable.h"
#endif

using namespace Zolva;

// Mapping: 5.0→1, 5.1→2, 5.2→3, 6.0→4, 6.1 and 6.3→5; every other pair, 5.3 and 10.0 included,
// gives 0.
TEST(SystemInfo, VersionCodes) {
  struct Case {
    _dword major, minor;
    int code;
  } cases[] = {
      {5, 0, 1}, {5, 1, 2},  {5, 2, 3}, {5, 3, 0}, {6, 0, 4}, {6, 1, 5},
      {6, 3, 5}, {10, 0, 0}, {4, 0, 0}, {0, 0, 0}, {7, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(OSVersionCode(c.major, c.minor), c.code) << c.major << "." << c.minor;
#ifdef ZOLVA_WINDOWS
  EXPECT_GE(GetOSVersion(), 0);
  EXPECT_LE(GetOSVersion(), 5);
#else
  EXPECT_EQ(GetOSVersion(), 0);
#endif
}

TEST(SystemInfo, MacAddressIsEmptyOrSixUpperCaseBytes) {
  std::string mac = GetMacAddress().ToUtf8();
  if (!mac.empty()) {
    EXPECT_TRUE(std::regex_match(mac, std::regex("([0-9A-F]{2}:){5}[0-9A-F]{2}"))) << mac;
  }
#ifndef ZOLVA_WINDOWS
  // The address is one of this machine's adapters, as the kernel lists them.
  if (!mac.empty()) {
    std::set<std::string> adapters;
    // Each adapter's address is read from /sys/class/net/<name>/address and upper-cased to match
    // the returned format.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net")) {
      std::ifstream in(entry.path() / "address");
      std::string address;
      if (in >> address) {
        for (char& c : address) c = char(std::toupper(static_cast<unsigned char>(c)));
        adapters.insert(address);
      }
    }
    EXPECT_TRUE(adapters.count(mac)) << mac << " is no adapter's address";
  }
#endif
}

TEST(SystemInfo, MainThreadIsTheRecordedOne) {
  SetMainThread();
  EXPECT_TRUE(IsMainThread());
  bool otherIsMain = true;
  std::thread([&] { otherIsMain = IsMainThread(); }).join();
  EXPECT_FALSE(otherIsMain);

  // Another thread calling SetMainThread replaces the record. The last call restores this thread,
  // so later tests find it recorded as main.
  std::thread([] { SetMainThread(); }).join();
  EXPECT_FALSE(IsMainThread());
  SetMainThread();
  EXPECT_TRUE(IsMainThread());
}

#ifdef ZOLVA_WINDOWS

TEST(SystemInfo, UserFoldersExist) {
  for (SpecialFolder folder :
       {SpecialFolder::Profile, SpecialFolder::Desktop, SpecialFolder::LocalAppData, SpecialFolder::AppData}) {
    WString path = GetSpecialFolder(folder);
    ASSERT_FALSE(path.IsEmpty());
    EXPECT_TRUE(std::filesystem::is_directory(std::u16string(path.CStr()))) << path.ToUtf8();
  }
  EXPECT_EQ(GetProfileFolder(), GetSpecialFolder(SpecialFolder::Profile));
}

#else

using ZolvaTest::ScopedVariable;

// HOME is given with a trailing slash, but the profile folder comes back without one. With
// XDG_CONFIG_HOME unset and a relative XDG_DATA_HOME ignored, the defaults are ~/.config and
// ~/.local/share, and the desktop is ~/Desktop.
TEST(SystemInfo, UserFoldersFollowHomeAndXdgVariables) {
  ZolvaTest::TempFolder folder;
  std::string home = folder.Path().string();
  ScopedVariable homeVariable("HOME", (home + "/").c_str());
  ScopedVariable config("XDG_CONFIG_HOME", nullptr);
  ScopedVariable data("XDG_DATA_HOME", "relative/is/ignored");
  ScopedVariable desktop("XDG_DESKTOP_DIR", nullptr);

  EXPECT_EQ(GetProfileFolder().ToUtf8(), home);
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::AppData).ToUtf8(), home + "/.config");
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::LocalAppData).ToUtf8(), home + "/.local/share");
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::Desktop).ToUtf8(), home + "/Desktop");

  // The desktop as the user's folder list names it.
  ZolvaTest::WriteBytes(folder / ".config/user-dirs.dirs",
                        "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  // The file is read from the config folder. $HOME is expanded, and comment lines and other keys
  // are skipped.
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::Desktop).ToUtf8(), home + "/Schreibtisch");

  // Absolute values are used with any trailing slash removed. These objects are destroyed first,
  // each restoring the state its earlier counterpart set, so the originals come back last.
  ScopedVariable absoluteData("XDG_DATA_HOME", "/srv/data/");
  ScopedVariable absoluteConfig("XDG_CONFIG_HOME", "/srv/config");
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::LocalAppData).ToUtf8(), "/srv/data");
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::AppData).ToUtf8(), "/srv/config");
  // The folder list now lives under the new config folder, where there is none.
  EXPECT_EQ(GetSpecialFolder(SpecialFolder::Desktop).ToUtf8(), home + "/Desktop");
}

#endif
