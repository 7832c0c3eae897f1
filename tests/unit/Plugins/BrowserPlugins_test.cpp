/*
 * Tests BrowserPlugins against WatchedPluginPlatform. That platform holds the embedded copies and
 * the flags for signature, elevation and plug-in use, and records the keys, registry values,
 * started commands, elevated starts and verified paths. Local app data and the current directory
 * both point into a temporary folder, so installed files land under local/Zolva and the setup
 * program is looked for in start. A plug-in counts as installed when its file matches the embedded
 * copy (or exists at all, when only a setup program is present) and its registry keys are there.
 */
#include "WatchedPluginPlatform.h"
#include "unit/Platform/TempFolder.h"

#include "Common/Compression.h"
#include "launcher/plugins/BrowserPlugins.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace ZolvaTest {
namespace {

// The two copies differ, so writing one plug-in's bytes into the other's file would show.
const std::string kControl = "control bytes: the ActiveX control as the program carries it";
const std::string kNpapi = "npapi bytes: the NPAPI plug-in as the program carries it";

class BrowserPluginsTest : public ::testing::Test {
protected:
  // Only start is created; local is left absent, so the tests can see whether anything was written
  // there.
  void SetUp() override {
    platform.localAppData = folder.Text("local");
    platform.currentDirectory = folder.Text("start");
    std::filesystem::create_directories(folder / "start");
  }

  BrowserPluginSettings Settings() {
    BrowserPluginSettings settings;
    settings.activeXClassIds = {u"AAAA-1", u"AAAA-2"};
    settings.activeXTypeLibId = u"TTTT-0";
    settings.npapiPluginId = u"games.example";
    settings.pluginVendor = u"Example Games";
    return settings;
  }

  std::filesystem::path ControlFile() { return folder / "local" / "Zolva" / "zolvagame.ocx"; }
  std::filesystem::path NpapiFile() { return folder / "local" / "Zolva" / "npzolvagame.dll"; }

  static void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Registers the first keyCount keys in order, so 2 leaves out the type-library key and 0
  // registers nothing.
  void RegisterControl(int keyCount) {
    const char16_t* keys[] = {u"CLSID\\{AAAA-1}\\InprocServer32", u"CLSID\\{AAAA-2}\\InprocServer32",
                              u"TypeLib\\{TTTT-0}\\1.0"};
    for (int i = 0; i < keyCount; i++) platform.CreateKey(RegistryRoot::ClassesRoot, keys[i]);
  }
  void RegisterNpapi() {
    platform.CreateKey(RegistryRoot::CurrentUser,
                       u"SOFTWARE\\MozillaPlugins\\@games.example/ZolvaGame,version=1.0.0.1");
  }

  TempFolder folder;
  WatchedPluginPlatform platform;
  // Members are initialized in declaration order, so plugins receives a platform that is already
  // built; the platform's folders are filled in later, in SetUp.
  BrowserPlugins plugins{platform, Settings()};
};

// With no embedded copy and no setup program, both plug-ins report installed and nothing is
// missing; ensureBrowserPlugins writes, registers and starts nothing.
TEST_F(BrowserPluginsTest, NothingEmbeddedAndNoSetupProgramMeansNothingToInstall) {
  EXPECT_TRUE(plugins.isActiveXInstalled());
  EXPECT_TRUE(plugins.isNpapiInstalled());
  EXPECT_FALSE(plugins.browserPluginMissing());
  plugins.ensureBrowserPlugins();
  EXPECT_FALSE(std::filesystem::exists(folder / "local"));
  EXPECT_TRUE(platform.keys.empty());
  EXPECT_TRUE(platform.started.empty());
}

// The check of either plug-in: embedded copy, setup program, installed file, registration.
TEST_F(BrowserPluginsTest, ChecksCompareTheInstalledFileAndAskTheRegistry) {
  // Longer is the copy plus "!". SameLengthOtherBytes has its fourth byte replaced, so only a
  // byte-by-byte comparison notices the difference.
  enum class Installed { Missing, Empty, Same, SameLengthOtherBytes, Longer };
  struct Case {
    bool embedded, setupProgram;
    Installed installed;
    int controlKeys; // of three; the NPAPI plug-in's key is there when this is 3
    bool expected;
  };
  const Case cases[] = {
      {true, false, Installed::Missing, 3, false},
      {true, false, Installed::Empty, 3, false},
      {true, false, Installed::Same, 3, true},
      {true, false, Installed::Same, 0, false},
      {true, false, Installed::SameLengthOtherBytes, 3, false},
      {true, false, Installed::Longer, 3, false},
      // Without an embedded copy but with a setup program, any installed file will do.
      {false, true, Installed::SameLengthOtherBytes, 3, true},
      {false, true, Installed::Missing, 3, false},
      {false, true, Installed::Same, 0, false},
      {false, false, Installed::Missing, 0, true},
  };
  for (const Case& c : cases) {
    for (const bool control : {true, false}) {
      SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << (control ? " control" : " npapi"));
      // Each round clears the files, keys and embedded copies, so the cases do not affect each
      // other.
      std::filesystem::remove_all(folder / "local");
      std::filesystem::remove(folder / "start" / "zolvasetup.exe");
      platform.keys.clear();
      platform.embedded.clear();
      const std::string bytes = control ? kControl : kNpapi;
      if (c.embedded) platform.embedded[control ? kEmbeddedActiveX : kEmbeddedNpapi] = bytes;
      if (c.setupProgram) Write(folder / "start" / "zolvasetup.exe", "setup");
      std::string other = bytes;
      other[3] = '#';
      const std::filesystem::path file = control ? ControlFile() : NpapiFile();
      if (c.installed == Installed::Empty) Write(file, "");
      if (c.installed == Installed::Same) Write(file, bytes);
      if (c.installed == Installed::SameLengthOtherBytes) Write(file, other);
      if (c.installed == Installed::Longer) Write(file, bytes + "!");
      RegisterControl(c.controlKeys);
      // The NPAPI key is present only when all three control keys are, so a count of 0 leaves both
      // plug-ins unregistered.
      if (c.controlKeys == 3) RegisterNpapi();
      EXPECT_EQ(control ? plugins.isActiveXInstalled() : plugins.isNpapiInstalled(), c.expected);
    }
  }
}

// Zero, one or two keys are not enough, even when the file matches the embedded copy.
TEST_F(BrowserPluginsTest, ControlNeedsAllThreeKeys) {
  platform.embedded[kEmbeddedActiveX] = kControl;
  Write(ControlFile(), kControl);
  for (int keys = 0; keys <= 3; keys++) {
    platform.keys.clear();
    RegisterControl(keys);
    EXPECT_EQ(plugins.isActiveXInstalled(), keys == 3) << keys << " keys";
  }
}

TEST_F(BrowserPluginsTest, NpapiPluginIsWrittenAndRegisteredForTheUser) {
  platform.embedded[kEmbeddedNpapi] = kNpapi;
  ASSERT_FALSE(plugins.isNpapiInstalled());
  plugins.ensureBrowserPlugins();
  EXPECT_EQ(Read(NpapiFile()), kNpapi);
  const WatchedPluginPlatform::Key key{RegistryRoot::CurrentUser,
                                       u"software\\mozillaplugins\\@games.example/zolvagame,version=1.0.0.1"};
  const std::map<std::u16string, std::u16string> expected = {
      {u"Description", u"Zolva Game 1.0.0.1"},
      {u"ProductName", u"Zolva Game"},
      {u"Version", u"1.0.0.1"},
      {u"Vendor", u"Example Games"},
      {u"Path", std::u16string(plugins.NpapiFile().CStr())},
  };
  EXPECT_EQ(platform.values[key], expected);
  // Besides the values, a mimetypes subkey must exist under the plug-in's key.
  EXPECT_EQ(platform.keys.count(
                {RegistryRoot::CurrentUser, key.second + u"\\mimetypes\\application/zolva-npruntime-zolva3d-plugin"}),
            1u);
  EXPECT_TRUE(plugins.isNpapiInstalled());
  // No control embedded and no setup program: nothing else was started.
  EXPECT_TRUE(platform.started.empty());
}

TEST_F(BrowserPluginsTest, DifferentControlIsRewrittenAndRegisteredAgain) {
  platform.embedded[kEmbeddedActiveX] = kControl;
  Write(ControlFile(), "an older control");
  RegisterControl(3);
  // The mismatched file is overwritten, and the control is registered by starting regsvr32 -s with
  // the quoted file path.
  plugins.ensureBrowserPlugins();
  EXPECT_EQ(Read(ControlFile()), kControl);
  const std::vector<std::u16string> expected = {u"regsvr32.exe -s \"" + std::u16string(plugins.ActiveXFile().CStr()) +
                                                u"\""};
  EXPECT_EQ(platform.started, expected);
  // In place now: the next start leaves it alone.
  plugins.ensureBrowserPlugins();
  EXPECT_EQ(platform.started.size(), 1u);
}

// The embedded copy may be compressed. Cutting 4 bytes off makes expansion fail, and then neither
// the file nor any registry key is written.
TEST_F(BrowserPluginsTest, CompressedCopiesAreExpandedAndDamagedOnesInstallNothing) {
  MemoryBlock packed;
  ASSERT_TRUE(packed.Assign(kNpapi.data(), _dword(kNpapi.size()), true));
  ASSERT_TRUE(CompressBlock(packed, false));
  std::string stored(reinterpret_cast<const char*>(packed.Data()), packed.Size());
  ASSERT_NE(stored, kNpapi);
  platform.embedded[kEmbeddedNpapi] = stored;
  plugins.installNpapi();
  EXPECT_EQ(Read(NpapiFile()), kNpapi);
  EXPECT_TRUE(plugins.isNpapiInstalled());

  std::filesystem::remove_all(folder / "local");
  platform.keys.clear();
  stored.resize(stored.size() - 4); // cut off inside the compressed data
  platform.embedded[kEmbeddedNpapi] = stored;
  plugins.installNpapi();
  EXPECT_FALSE(std::filesystem::exists(NpapiFile()));
  EXPECT_TRUE(platform.keys.empty());
}

TEST_F(BrowserPluginsTest, SetupStartsOnlyASignedSetupProgramOrThisProgramWithRegserver) {
  struct Case {
    const char16_t* url;
    bool setupFile, signedFile, accepted;
    bool result;
    const char16_t* file; // null: nothing started; "" the setup program
    const char16_t* parameters;
  };
  // With a URL, the setup program in the current directory is started elevated with -s, but only
  // if it exists and its signature is valid; the result is whether elevation was accepted. With no
  // URL, the given program is started elevated with /regserver whatever the setup file or
  // signature, and the result again follows acceptance.
  const Case cases[] = {
      {u"http://127.0.0.1/zolvasetup.exe", true, true, true, true, u"", u"-s"},
      {u"http://127.0.0.1/zolvasetup.exe", true, false, true, false, nullptr, nullptr},
      {u"http://127.0.0.1/zolvasetup.exe", false, true, true, false, nullptr, nullptr},
      {u"http://127.0.0.1/zolvasetup.exe", true, true, false, false, u"", u"-s"}, // elevation declined
      {u"", true, false, true, true, u"C:\\Games\\game.exe", u"/regserver"},
      {u"", false, false, false, false, u"C:\\Games\\game.exe", u"/regserver"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    std::filesystem::remove(folder / "start" / "zolvasetup.exe");
    if (c.setupFile) Write(folder / "start" / "zolvasetup.exe", "setup program");
    platform.signatureValid = c.signedFile;
    platform.elevationAccepted = c.accepted;
    platform.elevated.clear();
    EXPECT_EQ(plugins.runPluginSetup(c.url, u"C:\\Games\\game.exe"), c.result);
    if (c.file == nullptr) {
      EXPECT_TRUE(platform.elevated.empty());
      continue;
    }
    // An empty file in a case stands for the setup program's path.
    const std::u16string file = *c.file != 0 ? c.file : plugins.SetupProgramFile().CStr();
    ASSERT_EQ(platform.elevated.size(), 1u);
    EXPECT_EQ(platform.elevated[0].first, file);
    EXPECT_EQ(platform.elevated[0].second, c.parameters);
  }
  // The signature was asked of the setup program in the current directory, nothing else.
  for (const std::u16string& path : platform.verified) EXPECT_EQ(path, plugins.SetupProgramFile().CStr());
}

// Pages shown by a browser that takes none of these plug-ins need none of them.
TEST_F(BrowserPluginsTest, WithoutPluginBrowsersNothingIsMissingWrittenOrStarted) {
  // When the browser takes no plug-ins, both report installed and every call does nothing.
  // runPluginSetup returns false in both of its forms, even with embedded copies and a setup
  // program present.
  platform.usesPlugins = false;
  platform.embedded[kEmbeddedActiveX] = kControl;
  platform.embedded[kEmbeddedNpapi] = kNpapi;
  Write(folder / "start" / "zolvasetup.exe", "setup program");
  EXPECT_TRUE(plugins.isActiveXInstalled());
  EXPECT_TRUE(plugins.isNpapiInstalled());
  EXPECT_FALSE(plugins.browserPluginMissing());
  plugins.ensureBrowserPlugins();
  plugins.installActiveX();
  plugins.installNpapi();
  EXPECT_FALSE(plugins.runPluginSetup(u"", u"game.exe"));
  EXPECT_FALSE(plugins.runPluginSetup(u"http://127.0.0.1/zolvasetup.exe", u"game.exe"));
  EXPECT_FALSE(std::filesystem::exists(folder / "local"));
  EXPECT_TRUE(platform.keys.empty());
  EXPECT_TRUE(platform.started.empty());
  EXPECT_TRUE(platform.elevated.empty());
}

#ifndef _WIN32
// Outside Windows, the system platform reports that browsers take no plug-ins.
TEST(SystemPluginPlatform, WebKitPagesTakeNoBrowserPlugins) {
  SystemPluginPlatform system;
  EXPECT_FALSE(system.BrowsersUsePlugins());
}
#endif

} // namespace
} // namespace ZolvaTest
