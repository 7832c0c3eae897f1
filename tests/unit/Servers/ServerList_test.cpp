// The shell's server list against a real HTTP server on 127.0.0.1: the request it sends, the
// cookies it carries, and the menus, label and combo box the reply fills.
#include "FaultServer.h"
#include "Common/StringEncoding.h"
#include "NetTestSupport.h"
#include "launcher/Shell.h"
#include "launcher/window/MainWindowProc.h"
#include "unit/Launcher/ShellTestSupport.h"

#include <string>
#include <vector>

namespace ZolvaTest {
namespace {

using Zolva::Test::FaultReply;
using Zolva::Test::FaultServer;
using Zolva::Test::SeenRequest;

// The shared reply: a nested data object with the user, the logoff URL, the current name Old, and
// three servers in the order Zeta, Alpha, Mid.
const char* const kListReply =
    R"({"status":"1","data":{"user_name":"ann","logout_url":"http://127.0.0.1/out","server_name":"Old",)"
    R"("list":[{"server_name":"Zeta","server_url":"http://g/p?sid=9"},{"server_name":"Alpha","server_url":"http://g/p?sid=2"},)"
    R"({"server_name":"Mid","server_url":"http://g/p?sid=5"}]}})";

class ServerListTest : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The lambda reads replyBody when each request arrives, so a test can change it before calling
    // Request.
    ASSERT_TRUE(server.Start([this](const SeenRequest&, int) { return FaultServer::Serve(replyBody); }));
  }

  // The default script's menus and member names, and the server list frame with its combo box.
  void Configure(const std::string& signTemplate, const std::string& userNameKey) {
    // The script builds the list frame with one combo box and one label, then adds the user menu
    // (its name key comes from userNameKey), the drop-down and IM menus, and the info server. The
    // info server URL carries {sid} and {sign}, filled in from signTemplate.
    const std::string script =
        "_launcher:newFrameWin(1, 'list', 0, 0, 300, 400, 2)\n"
        "_launcher:addComboBox(0, 10, 10, 200, 20, '', 0, 12, 0, 1)\n"
        "_launcher:addLabel(0, 10, 40, 200, 20, '', 'none', 0, 12, 0, 1)\n"
        "_launcher:addCustomUserMenu(false, 2, '', '', '', '', '" +
        userNameKey +
        "', 'logout_url', 2, '')\n"
        "_launcher:addCustomDropDownMenu(false, 3, '', '', '', 'server_name', 'server_name', 'server_url')\n"
        "_launcher:addCustomIMMenu(true, 7, '', '', '', 'VIP', 'gsurl', '', 2, '', '')\n"
        "_launcher:setInfoServer('" +
        server.Url("/info?sid={sid}&sign={sign}") + "', 'sid', '', 'status', '1', '" + signTemplate + "')\n";
    ASSERT_TRUE(RunScripts(script));
    Ui::WindowSpec spec;
    spec.windowClass = Ui::WindowClass::Main;
    spec.kind = Ui::WindowKind::Overlapped;
    spec.rect = {100, 50, 1100, 750};
    // A real main window is created so that FindItem can reach the menu items that the reply shows
    // or hides.
    shell->mainWindowHandler = std::make_unique<MainWindowProcedure>(ui, shell->mainWindow, shell->launcher.title);
    spec.handler = shell->mainWindowHandler.get();
    shell->mainWindow.window = ui.CreateWindow(spec);
    // Counts each start of the plugin setup.
    shell->services.downloadPluginSetup = [this] { pluginSetups++; };
    // The cookie is keyed by the server's origin with its port, so the request to it must carry
    // this header.
    ui.cookies[u"http://127.0.0.1:" + Utf16(std::to_string(server.Port()))] = u"session=s3cr3t; uid=42";
  }

  static std::u16string Utf16(const std::string& text) { return Utf8ToWideString(text.c_str()).CStr(); }

  // Asks for the game page's server data and waits for the reply to be handled.
  bool Request(const char16_t* pageUrl) {
    shell->state.currentUrl = pageUrl;
    shell->services.requestServerData(pageUrl);
    // Returns true once serverDataStep reports the reply handled, within the wait limit.
    return Zolva::Test::WaitFor([this] { return shell->services.serverDataStep(); }, 20.0);
  }

  bool Visible(int id) {
    const CustomItem* item = shell->mainWindow.FindItem(id);
    // Visible means the item exists and its mask equals kMaskAlways.
    return item != nullptr && item->mask == kMaskAlways;
  }
  std::u16string ItemText(int id) { return shell->mainWindow.FindItem(id)->text.CStr(); }
  FrameWindow& ListFrame() { return *shell->launcher.Frame(kServerListFrame); }
  // The combo box added by Configure is the first one in the list frame.
  Ui::FakeControl& Combo() { return *ui.Find(ListFrame().comboBoxes[0].control)->control; }

  FaultServer server;
  std::string replyBody = kListReply;
  int pluginSetups = 0;
};

TEST_F(ServerListTest, TheReplyFillsTheMenusAndTheComboBoxInReplyOrder) {
  Configure("", "user_name");
  ASSERT_TRUE(Request(u"http://g/p?sid=2"));
  const std::vector<SeenRequest> seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  // With no sign template, the page's sid passes through unchanged and {sign} stays literal.
  EXPECT_EQ(seen[0].path, "/info?sid=2&sign={sign}");
  EXPECT_EQ(seen[0].Header("cookie"), "session=s3cr3t; uid=42");
  EXPECT_TRUE(LogHas(u"[MC] Start download server info from " + Utf16(server.Url("/info?sid=2&sign={sign}"))));
  EXPECT_TRUE(LogHas(u"[MC] Server data done"));
  // No log line may contain the session cookie's value.
  for (const std::u16string& line : log)
    EXPECT_EQ(line.find(u"s3cr3t"), std::u16string::npos) << "logged: " << WString(line.c_str()).ToUtf8();

  EXPECT_EQ(Combo().items, (std::vector<std::u16string>{u"Zeta", u"Alpha", u"Mid"}));
  // Index 1 is Alpha, the element matched by sid=2, and the label shows the same name.
  EXPECT_EQ(Combo().selection, 1);
  EXPECT_EQ(std::u16string(ListFrame().labels[0].text.CStr()), u"Alpha");
  EXPECT_TRUE(Visible(kCmdUser));
  EXPECT_EQ(ItemText(kCmdUser), u"ann");
  EXPECT_TRUE(Visible(kCmdDropDown));
  // The reply has no gsurl member, so the IM menu stays hidden.
  EXPECT_FALSE(Visible(kCmdIM));
  WString name, url;
  // Three servers, so index 2 is valid and index 3 is out of range.
  ASSERT_TRUE(shell->services.serverAt(2, name, url));
  EXPECT_EQ(std::u16string(name.CStr()), u"Mid");
  EXPECT_FALSE(shell->services.serverAt(3, name, url));
  EXPECT_EQ(std::u16string(shell->services.currentServerName().CStr()), u"Alpha");
  EXPECT_EQ(std::u16string(shell->services.logoffUrl().CStr()), u"http://127.0.0.1/out");
  EXPECT_EQ(pluginSetups, 1);
}

TEST_F(ServerListTest, ASignedRequestOpensTheIMWindowHiddenOnTheReplysUrl) {
  replyBody = R"({"status":"1","data":{"gsurl":"http://127.0.0.1/im"}})";
  Configure("key{sid}abc", "");
  // The page id 123 becomes S123 in the request, as signed requests do.
  ASSERT_TRUE(Request(u"http://g/p?sid=123"));
  ASSERT_EQ(server.Requests().size(), 1u);
  // md5("keyS123abc")
  EXPECT_EQ(server.Requests()[0].path, "/info?sid=S123&sign=b451978d9463a1e8180336912d68319e");
  EXPECT_EQ(std::u16string(shell->mainWindow.FindItem(kCmdIM)->url.CStr()), u"http://127.0.0.1/im");
  EXPECT_FALSE(Visible(kCmdIM));
  ASSERT_NE(shell->state.imWindow, nullptr);
  // The IM window exists on the reply's URL but has not been shown.
  EXPECT_FALSE(ui.IsVisible(shell->state.imWindow->Window()));
  EXPECT_EQ(pluginSetups, 1);
}

TEST_F(ServerListTest, AStatusMismatchLeavesTheMenusHiddenButStartsThePluginSetup) {
  replyBody = R"({"status":"0","data":{"user_name":"eve"}})";
  Configure("", "user_name");
  ASSERT_TRUE(Request(u"http://g/p?sid=2"));
  EXPECT_FALSE(Visible(kCmdUser));
  EXPECT_FALSE(Visible(kCmdDropDown));
  EXPECT_TRUE(Combo().items.empty());
  EXPECT_EQ(pluginSetups, 1);
}

TEST_F(ServerListTest, ARefusedSignatureSendsNothingAndStartsThePluginSetupAtOnce) {
  // The template is 1100 bytes plus {sid}, and the id 1 becomes S1, so the signed text is 1102
  // bytes, over 1023. Nothing is sent, and the plugin setup starts at once.
  Configure(std::string(1100, 'x') + "{sid}", "");
  shell->services.requestServerData(u"http://g/p?sid=1");
  EXPECT_EQ(pluginSetups, 1);
  EXPECT_FALSE(shell->services.serverDataStep());
  EXPECT_EQ(server.RequestCount(), 0);
  EXPECT_TRUE(LogHas(u"[MC] Sign text too long: 1102 bytes"));
}

TEST_F(ServerListTest, TheGameIdleCallbackLooksAtTheReplyOnlyWhileThereIsSomethingToFetch) {
  Configure("", "user_name");
  struct Case {
    bool infoServer;
    bool pluginSetup;
    int looks;
  };
  // An info server alone gives one look at the reply, a plugin setup URL alone gives one, and
  // neither gives none.
  const Case cases[] = {{true, false, 1}, {false, true, 1}, {false, false, 0}};
  const WString infoUrl = shell->launcher.infoServer.url;
  for (const Case& c : cases) {
    int looks = 0;
    // The replaced step only counts calls, so gameIdle's decision can be seen without a real
    // reply.
    shell->services.serverDataStep = [&looks] {
      looks++;
      return false;
    };
    // An empty URL stands for no info server.
    shell->launcher.infoServer.url = c.infoServer ? infoUrl : WString();
    shell->launcher.pluginSetupUrl = c.pluginSetup ? u"http://127.0.0.1/setup.exe" : u"";
    shell->services.gameIdle(0);
    EXPECT_EQ(looks, c.looks) << c.infoServer << c.pluginSetup;
  }
}

} // namespace
} // namespace ZolvaTest
