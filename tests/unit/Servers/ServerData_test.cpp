/*
 * Tests parseServerData and parseLoginReply, which read a JSON reply held in a MemoryBlock into a
 * ServerData, using the member names set in InfoServerSettings. The fixture sets those names the
 * way the default script does. Parse loads the reply and parses it against a page URL whose sid
 * parameter picks out the current server. LogLines captures whole log lines so that tests can
 * check the messages about refused elements. ServerData is not reset between Parse calls, so tests
 * that parse twice see what the first reply left behind.
 */
#include "launcher/servers/ServerData.h"

#include "LogLines.h"

#include <string>
#include <vector>

namespace Zolva {
namespace {

using Test::LogLines;

// Converts to std::u16string so that EXPECT_EQ can compare whole lists and print them on failure.
std::vector<std::u16string> Texts(const std::vector<WString>& list) {
  std::vector<std::u16string> texts;
  for (const WString& text : list) texts.emplace_back(text.CStr());
  return texts;
}

class ServerDataTest : public LogLines {
protected:
  // The default script's member names.
  ServerDataTest() {
    // The page URL parameter whose value is searched for in each listed server URL to find the
    // current server.
    info.serverParam1 = u"sid";
    info.statusKey = u"status";
    info.expectedStatus = u"1";
    info.userNameKey = u"user_name";
    info.logoffKey = u"logout_url";
    info.currentServerKey = u"server_name";
    // Each list element and the current-server member share the key server_name.
    info.listNameKey = u"server_name";
    info.listUrlKey = u"server_url";
    info.imUrlKey = u"gsurl";
  }
  // The block is reassigned on each call, but data is kept, so a second Parse works on the result
  // of the first.
  void Parse(const std::string& text, const char16_t* currentUrl) {
    reply.Assign(text.data(), _dword(text.size()), true);
    parseServerData(data, info, reply, currentUrl);
  }

  InfoServerSettings info;
  ServerData data;
  MemoryBlock reply;
};

TEST_F(ServerDataTest, TheListIsCutFromTheReplyAndKeepsTheCurrentServer) {
  struct Case {
    const char* name;
    std::string reply;
    const char16_t* currentUrl;
    std::vector<std::u16string> names;
    std::vector<std::u16string> urls;
    const char16_t* current;
  };
  // The first case has sid=2, which matches the second element, so the current server is Alpha,
  // not the reply's Old. In the second, the ] of the nested tags array ends the list after One. In
  // the third, sid=9 matches nothing, so the top-level name Nine is appended with the page URL. In
  // the fourth, B does not parse and C has no URL. The last page has no sid at all.
  const Case cases[] = {
      {"in reply order, current found by its id",
       R"({"status":"1","data":{"server_name":"Old","list":[{"server_name":"Zeta","server_url":"http://g/p?sid=9"},)"
       R"({"server_name":"Alpha","server_url":"http://g/p?sid=2"},{"server_name":"Mid","server_url":"http://g/p?sid=5"}]}})",
       u"http://g/p?sid=2",
       {u"Zeta", u"Alpha", u"Mid"},
       {u"http://g/p?sid=9", u"http://g/p?sid=2", u"http://g/p?sid=5"},
       u"Alpha"},
      {"a nested array ends the list at its first ]",
       R"({"status":"1","list":[{"server_name":"One","server_url":"http://g/p?sid=1"},)"
       R"({"server_name":"Two","tags":[1,2],"server_url":"http://g/p?sid=2"},)"
       R"({"server_name":"Three","server_url":"http://g/p?sid=3"}]})",
       u"http://g/p?sid=1",
       {u"One"},
       {u"http://g/p?sid=1"},
       u"One"},
      {"the page's server missing from the list is appended",
       R"({"status":"1","server_name":"Nine","list":[{"server_name":"One","server_url":"http://g/p?sid=1"}]})",
       u"http://g/p?sid=9",
       {u"One", u"Nine"},
       {u"http://g/p?sid=1", u"http://g/p?sid=9"},
       u"Nine"},
      {"pieces that do not parse or lack a name or URL are left out",
       R"({"status":"1","list":[{"server_name":"A","server_url":"http://g/p?sid=1"},)"
       R"({"server_name":"B,{x","server_url":"http://g/p?sid=2"},{"server_name":"C"}]})",
       u"http://g/p?sid=7",
       {u"A"},
       {u"http://g/p?sid=1"},
       u""},
      {"pages without a server id match no element",
       R"({"status":"1","list":[{"server_name":"A","server_url":"http://g/a"},{"server_name":"B","server_url":"http://g/b"}]})",
       u"http://g/game",
       {u"A", u"B"},
       {u"http://g/a", u"http://g/b"},
       u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case because the list is only taken from the first reply into a ServerData.
    data = ServerData();
    Parse(c.reply, c.currentUrl);
    EXPECT_EQ(Texts(data.serverNames), c.names);
    EXPECT_EQ(Texts(data.serverUrls), c.urls);
    EXPECT_EQ(std::u16string(data.currentServerName.CStr()), c.current);
  }
}

// The second list holding Three is ignored, but sid=2 is still matched against the stored list and
// selects Two.
TEST_F(ServerDataTest, TheListIsTakenOnceAndLaterRepliesOnlyFindTheCurrentServerAgain) {
  Parse(R"({"status":"1","list":[{"server_name":"One","server_url":"http://g/p?sid=1"},)"
        R"({"server_name":"Two","server_url":"http://g/p?sid=2"}]})",
        u"http://g/p?sid=1");
  ASSERT_EQ(std::u16string(data.currentServerName.CStr()), u"One");
  Parse(R"({"status":"1","list":[{"server_name":"Three","server_url":"http://g/p?sid=3"}]})", u"http://g/p?sid=2");
  EXPECT_EQ(Texts(data.serverNames), (std::vector<std::u16string>{u"One", u"Two"}));
  EXPECT_EQ(std::u16string(data.currentServerName.CStr()), u"Two");
}

// The second reply has status "0", so only its status is stored. User name, logoff URL, IM URL,
// current server and list all stay as the first reply set them, and the reply block is emptied.
TEST_F(ServerDataTest, AStatusMismatchStoresOnlyTheStatusAndDropsTheReply) {
  Parse(R"({"status":"1","user_name":"ann","logout_url":"http://g/out","gsurl":"http://im/1",)"
        R"("list":[{"server_name":"One","server_url":"http://g/p?sid=1"}]})",
        u"http://g/p?sid=1");
  ASSERT_EQ(std::u16string(data.userName.CStr()), u"ann");
  Parse(R"({"status":"0","user_name":"eve","logout_url":"http://evil/out","gsurl":"http://im/2",)"
        R"("list":[{"server_name":"Two","server_url":"http://g/p?sid=2"}]})",
        u"http://g/p?sid=2");
  EXPECT_EQ(std::u16string(data.status.CStr()), u"0");
  EXPECT_EQ(std::u16string(data.userName.CStr()), u"ann");
  EXPECT_EQ(std::u16string(data.logoffUrl.CStr()), u"http://g/out");
  EXPECT_EQ(std::u16string(data.imUrl.CStr()), u"http://im/1");
  EXPECT_EQ(std::u16string(data.currentServerName.CStr()), u"One");
  EXPECT_EQ(Texts(data.serverNames), (std::vector<std::u16string>{u"One"}));
  EXPECT_EQ(reply.Size(), 0u);
}

TEST_F(ServerDataTest, MalformedRepliesAndMembersOfTheWrongTypeReadAsEmpty) {
  struct Case {
    std::string reply;
    const char16_t* status;
    const char16_t* userName;
    const char16_t* logoffUrl;
  };
  // The 100000 nested brackets must read as empty without failing. A cut-off object or a top-level
  // array yields even no status. Object, array and null members read as empty while status is
  // still read. Numbers and booleans read as their text, so 1 gives "1" and true gives "true". A
  // zero byte ends the input before the logout_url that follows it.
  const Case cases[] = {
      {"not json at all", u"", u"", u""},
      {std::string(100000, '[') + std::string(100000, ']'), u"", u"", u""}, // deep nesting
      {R"({"status":"1","user_name":"ann")", u"", u"", u""}, // cut short
      {R"(["status","1"])", u"", u"", u""},
      {R"({"status":"1","user_name":{"first":"ann"},"logout_url":[1],"server_name":null})", u"1", u"", u""},
      {R"({"status":1,"user_name":"ann","logout_url":true})", u"1", u"ann", u"true"}, // scalars as their text
      {R"({"status":"1","user_name":"ann"})" + std::string(1, '\0') + R"({"logout_url":"x"})", u"1", u"ann",
       u""}, // ends at a zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.substr(0, 80));
    data = ServerData();
    // The same page URL in every case, and no case yields a list, so serverNames stays empty.
    Parse(c.reply, u"http://g/p?sid=1");
    EXPECT_EQ(std::u16string(data.status.CStr()), c.status);
    EXPECT_EQ(std::u16string(data.userName.CStr()), c.userName);
    EXPECT_EQ(std::u16string(data.logoffUrl.CStr()), c.logoffUrl);
    EXPECT_TRUE(data.serverNames.empty());
  }
}

// With no flag key set, the flag reads "1" and the nested data object supplies user_name
// ("inner"). With the key "logged", the top-level flag "0" is read and the top level supplies
// "top".
TEST_F(ServerDataTest, TheLoginFlagKeyKeepsTheTopLevelOtherwiseDataIsReadWithFlagOne) {
  const std::string text = R"({"status":"1","logged":"0","user_name":"top","data":{"user_name":"inner"}})";
  Parse(text, u"http://g/p");
  EXPECT_EQ(std::u16string(data.loginFlag.CStr()), u"1");
  EXPECT_EQ(std::u16string(data.userName.CStr()), u"inner");
  info.loginFlagKey = u"logged";
  Parse(text, u"http://g/p");
  EXPECT_EQ(std::u16string(data.loginFlag.CStr()), u"0");
  EXPECT_EQ(std::u16string(data.userName.CStr()), u"top");
}

// The element is measured from its { to its }. That is 16 bytes before the name, 1100 name bytes
// and 34 bytes after it, 1150 in all, which is over 1023, so only One survives.
TEST_F(ServerDataTest, AnElementOver1023BytesIsRefusedWithALogLine) {
  const std::string longName(1100, 'n');
  Parse(R"({"status":"1","list":[{"server_name":"One","server_url":"http://g/p?sid=1"},{"server_name":")" + longName +
            R"(","server_url":"http://g/p?sid=2"}]})",
        u"http://g/p?sid=3");
  EXPECT_EQ(Texts(data.serverNames), (std::vector<std::u16string>{u"One"}));
  EXPECT_TRUE(Has(u"[MC] Server list element too long: 1150 bytes"));
}

// The IM URL comes from the first nested object (data), not from more. The whole reply is logged
// on one line.
TEST_F(ServerDataTest, TheLoginReplyReadsTheIMUrlFromItsFirstObject) {
  const auto login = [this](const std::string& text) {
    reply.Assign(text.data(), _dword(text.size()), true);
    parseLoginReply(data, info, reply);
  };
  login(R"({"status":"1","data":{"gsurl":"http://im.example/chat"},"more":{"gsurl":"http://other"}})");
  EXPECT_EQ(std::u16string(data.imUrl.CStr()), u"http://im.example/chat");
  EXPECT_TRUE(Has(u"[MC] Server data: " +
                  std::u16string(u"{\"status\":\"1\",\"data\":{\"gsurl\":\"http://im.example/chat\"},\"more\":{"
                                 u"\"gsurl\":\"http://other\"}}")));
  // Status "2" is a mismatch, so the status is stored, the IM URL keeps its earlier value and the
  // reply block is emptied.
  login(R"({"status":"2","data":{"gsurl":"http://im.example/else"}})");
  EXPECT_EQ(std::u16string(data.status.CStr()), u"2");
  EXPECT_EQ(std::u16string(data.imUrl.CStr()), u"http://im.example/chat");
  EXPECT_EQ(reply.Size(), 0u);
  // The object is 10 bytes before the value, 1100 value bytes and 2 closing bytes, 1112 in all, so
  // it is refused and logged, and the earlier IM URL stays.
  login(R"({"status":"1","data":{"gsurl":")" + std::string(1100, 'u') + R"("}})");
  EXPECT_EQ(std::u16string(data.imUrl.CStr()), u"http://im.example/chat");
  EXPECT_TRUE(Has(u"[MC] Login data too long: 1112 bytes"));
}

} // namespace
} // namespace Zolva
