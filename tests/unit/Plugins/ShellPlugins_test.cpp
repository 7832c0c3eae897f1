#include "WatchedPluginPlatform.h"
#include "unit/Launcher/ShellTestSupport.h"

#include "launcher/plugins/BrowserPlugins.h"
#include "launcher/plugins/InstallBrowserPlugins.h"
#include "launcher/ui/Messages.h"
#include "launcher/window/FrameRecords.h"

#include <fstream>

namespace ZolvaTest {
namespace {

// The shell with its plug-in services over a watched platform (the Linux build's own platform
// has no plug-ins to offer).
class ShellPluginsTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    platform = std::make_shared<WatchedPluginPlatform>();
    platform->localAppData = PathText(root / "local");
    platform->currentDirectory = PathText(start);
    InstallBrowserPlugins(*shell, platform);
  }

  std::shared_ptr<WatchedPluginPlatform> platform;
};

TEST_F(ShellPluginsTest, StartupInstallsThePluginsBeforeTheScriptCanAbort) {
  platform->embedded[kEmbeddedNpapi] = "npapi";
  platform->embedded[kEmbeddedActiveX] = "control";
  // The process started with "/regserver" installs and stops at its script's abort.
  EXPECT_FALSE(RunScripts("_launcher:abort()"));
  EXPECT_TRUE(std::filesystem::exists(root / "local" / "Zolva" / "npzolvagame.dll"));
  EXPECT_TRUE(std::filesystem::exists(root / "local" / "Zolva" / "zolvagame.ocx"));
  ASSERT_EQ(platform->started.size(), 1u);
  EXPECT_EQ(platform->started[0].rfind(u"regsvr32.exe -s \"", 0), 0u);
}

// The plug-in prompt's button: frame 4 goes, frame 5 comes when something was started,
// otherwise the waiting loop ends.
TEST_F(ShellPluginsTest, SetupButtonStartsTheSetupAndShowsTheSetupFrame) {
  struct Case {
    const char* script;
    bool setupFile, signedFile;
    bool setupFrame;
    const char16_t* parameters; // null: nothing started
    bool quits;
  };
  const char* withUrl = "_launcher:setupPlugin('http://127.0.0.1:1/zolvasetup.exe')";
  const Case cases[] = {
      {withUrl, true, true, true, u"-s", false},
      {withUrl, true, false, true, nullptr, true},
      {"", false, false, true, u"/regserver", false},
      {"", false, false, false, u"/regserver", true}, // started, but no frame to show
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    shell->launcher.pluginSetupUrl = u"";
    for (auto& frame : shell->launcher.frames) frame.reset();
    std::string script = std::string(c.script) + " _launcher:newFrameWin(4, 'offer', 0, 0, 554, 275, 0)";
    if (c.setupFrame) script += " _launcher:newFrameWin(5, 'setup', 0, 0, 554, 275, 0)";
    if (shell->scripts == nullptr) {
      ASSERT_TRUE(RunScripts(script));
    } else {
      Run(script);
    }
    std::filesystem::remove(start / "zolvasetup.exe");
    if (c.setupFile) WriteStartFile("zolvasetup.exe", "setup program");
    platform->signatureValid = c.signedFile;
    platform->elevated.clear();
    FrameWindow& offer = *shell->launcher.Frame(kPluginPromptFrame);
    ui.Show(offer.window, Ui::ShowMode::Show);
    const int quits = ui.quitCount;
    ui.Send(offer.window, kMsgSetupPlugin, kPluginPromptFrame, 0);
    EXPECT_FALSE(ui.IsVisible(offer.window));
    if (c.parameters == nullptr) {
      EXPECT_TRUE(platform->elevated.empty());
    } else {
      ASSERT_EQ(platform->elevated.size(), 1u);
      const std::u16string program = std::u16string(c.parameters) == u"-s"
                                         ? std::u16string(PathText(start).CStr()) + u"\\zolvasetup.exe"
                                         : std::u16string(shell->options.modulePath.CStr());
      EXPECT_EQ(platform->elevated[0].first, program);
      EXPECT_EQ(platform->elevated[0].second, c.parameters);
    }
    if (c.setupFrame) {
      EXPECT_EQ(ui.IsVisible(shell->launcher.Frame(kPluginSetupFrame)->window), !c.quits);
    }
    EXPECT_EQ(ui.quitCount - quits, c.quits ? 1 : 0);
  }
}

// A control whose registration did not take (regsvr32 failed or was refused) is offered once
// more when the player quits; one that is in place is not.
class QuitOfferTest : public ShellPluginsTest {
protected:
  bool OfferedAtExit() {
    platform->embedded[kEmbeddedActiveX] = "control";
    WriteStartFile("launcher.lua",
                   "_launcher.appName = 'game' _launcher:startLoader('x.lod')"
                   " _launcher:newFrameWin(4, 'p', 0, 0, 554, 275, 0)");
    QuitAt(ui.clock + 100, 1);
    bool shownAtExit = false;
    ui.At(ui.clock + 300, [&] {
      shownAtExit = ui.IsVisible(shell->launcher.Frame(kPluginPromptFrame)->window);
      ui.PostQuit(0);
    });
    EXPECT_EQ(RunShell(*shell), 0);
    return shownAtExit;
  }
};

TEST_F(QuitOfferTest, ControlNotRegisteredIsOfferedAgain) { EXPECT_TRUE(OfferedAtExit()); }

TEST_F(QuitOfferTest, ControlInPlaceIsNotOffered) {
  const BrowserPlugins names(*platform, DefaultBrowserPluginSettings());
  for (const WString& key : names.ActiveXKeys()) platform->CreateKey(RegistryRoot::ClassesRoot, key);
  EXPECT_FALSE(OfferedAtExit());
}

} // namespace
} // namespace ZolvaTest
