/*
 * Tests the client folder helpers. EnterScriptDirectory changes into a folder only when it holds a
 * launcher.lua file. PrepareClientProfile creates the profile folder together with its parents.
 * ClientProfileDirectory chooses the profile location for each platform. Every test works inside a
 * TempFolder.
 */
#include "ClientFolders.h"

#include "Platform/FileSystem.h"
#include "Platform/SystemInfo.h"
#include "unit/Platform/TempFolder.h"

#include <gtest/gtest.h>

#ifndef ZOLVA_WINDOWS
#include "unit/Platform/ScopedVariable.h"
#endif

using namespace Zolva;
using namespace ZolvaTest;

namespace {

// Puts the current folder back after a test that enters another one.
class KeepCurrentFolder {
public:
  ~KeepCurrentFolder() { std::filesystem::current_path(mSaved); }

private:
  // The folder is captured when the object is constructed, so it must be created before any test
  // changes folder. The destructor then restores it.
  std::filesystem::path mSaved = std::filesystem::current_path();
};

} // namespace

TEST(ClientFolders, ScriptFolderIsEnteredOnlyWhenItHoldsTheLauncherScript) {
  TempFolder folder;
  WriteBytes(folder / "with script/launcher.lua", "-- script\n");
  WriteBytes(folder / "without/config.lua", "-- only the configuration\n");
  // A directory named launcher.lua does not count as the script, so this folder must be refused.
  std::filesystem::create_directories(folder / "folder named/launcher.lua");
  KeepCurrentFolder keep;
  const std::filesystem::path before = std::filesystem::current_path();

  for (const char* bad : {"without", "missing", "folder named"}) {
    WString error;
    EXPECT_FALSE(EnterScriptDirectory(folder.Text(bad), error)) << bad;
    EXPECT_NE(error.ToUtf8().find("zolva: no launcher.lua in "), std::string::npos) << bad;
    // A refused folder leaves the current folder exactly as it was.
    EXPECT_EQ(std::filesystem::current_path(), before) << bad;
  }
  WString error;
  EXPECT_FALSE(EnterScriptDirectory(WString(), error));

  ASSERT_TRUE(EnterScriptDirectory(folder.Text("with script"), error)) << error.ToUtf8();
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder / "with script"));
}

TEST(ClientFolders, ProfileIsCreatedWithItsParents) {
  TempFolder folder;
  WString error;
  ASSERT_TRUE(PrepareClientProfile(folder.Text("a/b/zolva"), error));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "a/b/zolva"));
  // Calling again on a folder that already exists still succeeds.
  EXPECT_TRUE(PrepareClientProfile(folder.Text("a/b/zolva"), error)); // already there
  EXPECT_FALSE(PrepareClientProfile(WString(), error));
  EXPECT_FALSE(error.IsEmpty());

  WriteBytes(folder / "file", "x");
  error = WString();
  // The path exists as an ordinary file, so creation fails and the error text must say so.
  EXPECT_FALSE(PrepareClientProfile(folder.Text("file"), error));
  EXPECT_NE(error.ToUtf8().find("cannot create"), std::string::npos);
}

#ifdef ZOLVA_WINDOWS
// The install layout puts "zolva\<appName>" below it, as on any Windows installation.
TEST(ClientFolders, ProfileIsTheUsersProfileFolder) {
  const WString profile = ClientProfileDirectory();
  ASSERT_FALSE(profile.IsEmpty());
  // On Windows the result is the user's profile special folder, and that folder must exist.
  EXPECT_EQ(profile, GetSpecialFolder(SpecialFolder::Profile));
  EXPECT_TRUE(DirectoryExists(profile));
}
#else
TEST(ClientFolders, ProfileIsTheUsersDataFolder) {
  TempFolder folder;
  const std::string home = folder.Path().string();
  ScopedVariable homeVariable("HOME", home.c_str());
  {
    // When XDG_DATA_HOME is unset, the location falls back to $HOME/.local/share/zolva.
    ScopedVariable xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(ClientProfileDirectory().ToUtf8(), home + "/.local/share/zolva");
  }
  {
    // A trailing slash is not doubled: "/srv/data/" gives "/srv/data/zolva".
    ScopedVariable xdg("XDG_DATA_HOME", "/srv/data/");
    EXPECT_EQ(ClientProfileDirectory().ToUtf8(), "/srv/data/zolva");
  }
  {
    // A relative XDG_DATA_HOME is ignored, and the same HOME-based default is used.
    ScopedVariable xdg("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(ClientProfileDirectory().ToUtf8(), home + "/.local/share/zolva");
  }
}
#endif
