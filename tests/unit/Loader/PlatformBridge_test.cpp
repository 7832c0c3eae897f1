// The platform bridge against the stand-in library, loaded through the real dynamic loader.
#include "launcher/bridge/PlatformBridge.h"
#include "launcher/bridge/PlatformRecord.h"

#include "DemoPlugin.h"
#include "unit/Storage/NetTestSupport.h"
#include "unit/Platform/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace Zolva;
using Zolva::Test::LogCapture;

WString TestFolder() { return StringFormatter::GetDirectory(GetModulePath()); }

// Holds the stand-in loaded beside the bridge, so its record and answers can be reached.
class StandIn {
public:
  // Opening the library here keeps it loaded for the object's lifetime. The reset call sets how
  // its create, can-send and send calls will answer; if the library or the export is missing,
  // reset is skipped.
  StandIn(int createFails = 0, int canSend = 1, unsigned sendResult = 0)
      : mModule(OpenModule(TestFolder() + u"\\" + kPlatformLibraryName)) {
    using ResetFunc = void (*)(int, int, unsigned);
    auto reset = FindModuleFunction<ResetFunc>(mModule, "DemoPlatformReset");
    if (reset) reset(createFails, canSend, sendResult);
  }
  ~StandIn() { CloseModule(mModule); }
  std::string Record() const {
    using RecordFunc = const char* (*)();
    auto record = FindModuleFunction<RecordFunc>(mModule, "DemoPlatformRecord");
    return record ? record() : "(stand-in not loaded)";
  }

private:
  // Owned handle, closed in the destructor.
  ModuleHandle mModule;
};

// Turns bytes into hex text so that mismatched records print readably; each byte becomes two
// lower-case digits.
std::string Hex(const std::string& bytes) {
  std::string out;
  char pair[3];
  for (unsigned char c : bytes) std::snprintf(pair, sizeof pair, "%02x", c), out += pair;
  return out;
}
// Little-endian order: 0x01020304 gives the bytes 04 03 02 01.
std::string Le32(std::uint32_t v) {
  return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
// Little-endian order: the low byte comes first.
std::string Le16(std::uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }

TEST(PlatformRecord, NamesAndTextsCutAtWholeCharactersWithinTheirLimits) {
  struct Case {
    std::u16string text;
    _dword limit;
    std::string utf8;
  };
  const Case cases[] = {
      {u"plain", 63, "plain"},
      {u"a" + std::u16string(21, u'\u4e2d'), 63,
       "a" +
           [] {
             std::string s;
             for (int i = 0; i < 20; ++i) s += "\xe4\xb8\xad";
             return s;
           }()},
      {std::u16string(21, u'\u4e2d'), 63,
       [] {
         std::string s;
         for (int i = 0; i < 21; ++i) s += "\xe4\xb8\xad";
         return s;
       }()},
      {u"abc\U0001F600", 6, "abc"}, // a four-byte character does not fit in 3
      {u"abc\U0001F600", 7, "abc\xf0\x9f\x98\x80"},
      {u"", 63, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex(Utf8WithinBytes(c.text.c_str(), c.limit)), Hex(c.utf8));
  // A null text gives an empty string.
  EXPECT_EQ(Utf8WithinBytes(nullptr, 63), "");
}

TEST(PlatformBridge, AbsentLibraryLogsAndFailsEveryTime) {
  ZolvaTest::TempFolder folder;
  LogCapture log;
  PlatformBridge bridge;
  for (int attempt = 0; attempt < 3; ++attempt)
    EXPECT_FALSE(bridge.createTencentClient(folder.Text("missing-folder\\arg")));
  EXPECT_EQ(log.Count("[MC] Load QQGameProcMsgHelper library failed!"), 3) << log.All();
  // With no client created, sending fails.
  EXPECT_FALSE(bridge.sendToQQClient(1, 2, u"n", u"t"));
}

TEST(PlatformBridge, ABareArgumentNeverTakesTheLibraryFromTheCurrentDirectory) {
  // The current directory holds a library of that name without the export: taking it would
  // log the missing function.
  ZolvaTest::TempFolder folder;
  std::filesystem::copy_file(std::filesystem::path(ZolvaTest::DemoPluginPath(u"zolva3d").ToUtf8()),
                             folder / "QQGameProcMsgHelper.dll");
  ZolvaTest::CurrentDirectory inside(folder.Path());
  StandIn standIn;
  LogCapture log;
  PlatformBridge bridge;
  bool created = bridge.createTencentClient(u"bare-argument");
  EXPECT_EQ(log.Count("[MC] Load QQGameProcMsgHelper function failed!"), 0) << log.All();
#ifdef _WIN32
  EXPECT_TRUE(created) << "the program's own folder is searched";
#else
  EXPECT_FALSE(created) << "the system's folders only";
  EXPECT_EQ(log.Count("[MC] Load QQGameProcMsgHelper library failed!"), 1) << log.All();
#endif
}

TEST(PlatformBridge, LibraryWithoutTheExportOrWithoutAClient) {
  ZolvaTest::TempFolder folder;
  std::filesystem::copy_file(std::filesystem::path(ZolvaTest::DemoPluginPath(u"zolva3d").ToUtf8()),
                             folder / "QQGameProcMsgHelper.dll");
  {
    LogCapture log;
    PlatformBridge bridge;
    // A full path into the folder takes the plug-in copy, which lacks the function, so the
    // function failure is logged once.
    EXPECT_FALSE(bridge.createTencentClient(folder.Text("arg")));
    EXPECT_EQ(log.Count("[MC] Load QQGameProcMsgHelper function failed!"), 1) << log.All();
  }
  StandIn standIn(/*createFails=*/1);
  LogCapture log;
  PlatformBridge bridge;
  EXPECT_FALSE(bridge.createTencentClient(TestFolder() + u"\\arg"));
  EXPECT_EQ(log.Count("[MC] Create tencent client object failed!"), 1) << log.All();
  EXPECT_EQ(standIn.Record(), "create\n");
  EXPECT_FALSE(bridge.HasClient());
}

TEST(PlatformBridge, CreateCallsTheSlotsInOrderAndRestoresTheCurrentDirectory) {
  StandIn standIn;
  WString before = GetCurrentDir();
  WString argument = TestFolder() + u"\\\u00e9v\u00e9nement";
  LogCapture log;
  PlatformBridge bridge;
  // The record lists numbered calls in order: 0 initialize, 5 handler set, then 1 start with the
  // full argument, whose accented letters appear as UTF-8.
  EXPECT_TRUE(bridge.createTencentClient(argument));
  // The current directory must be the same as before the call, even though creation changes it.
  EXPECT_EQ(GetCurrentDir(), before);
  EXPECT_EQ(standIn.Record(), "create\n0 initialize\n5 handler set\n1 start " + argument.ToUtf8() + "\n");
  EXPECT_EQ(log.Count("[MC] Create tencent client object Success!"), 1);
}

TEST(PlatformBridge, RecordBytesAndSizeForEachEvent) {
  std::string longName = "a";
  for (int i = 0; i < 20; ++i) longName += "\xe4\xb8\xad"; // 61 bytes: the 22nd character would pass 63
  struct Case {
    std::uint32_t first, second;
    std::u16string name, text;
    std::string nameBytes, textBytes;
  };
  // Each record has a 32-bit 3, the size n1+n2+12, the second number and then the first, and each
  // string as a 16-bit length followed by its bytes. For the first case, 61+2+12 gives 75 and a
  // logged size of 158. The 2100-character text is cut to 2047 bytes.
  const Case cases[] = {
      {7, 9, u"a" + std::u16string(21, u'\u4e2d'), u"hi", longName, "hi"},
      {0x01020304u, 0xa0b0c0d0u, u"", u"", "", ""},
      {1, 1, u"n", std::u16string(2100, u'x'), "n", std::string(2047, 'x')},
  };
  for (const Case& c : cases) {
    StandIn standIn;
    PlatformBridge bridge;
    ASSERT_TRUE(bridge.createTencentClient(TestFolder() + u"\\arg"));
    EXPECT_TRUE(bridge.sendToQQClient(c.first, c.second, c.name.c_str(), c.text.c_str()));
    _dword n1 = _dword(c.nameBytes.size()), n2 = _dword(c.textBytes.size());
    std::string record = Le32(3) + Le32(n1 + n2 + 12) + Le32(c.second) + Le32(c.first) + Le16(std::uint16_t(n1)) +
                         c.nameBytes + Le16(std::uint16_t(n2)) + c.textBytes;
    std::string expected = "3 can-send\n4 send " + std::to_string(2 * (n1 + n2 + 12) + 8) + " " + Hex(record) + "\n";
    std::string all = standIn.Record();
    // Compared from the can-send line on, so the creation calls earlier in the record are skipped.
    EXPECT_EQ(all.substr(all.find("3 can-send")), expected);
  }
}

TEST(PlatformBridge, EventsWithAZeroNumberOrABusyPlatformSendNothing) {
  struct Case {
    QQEventRecord event;
    int canSend;
    unsigned sendResult;
    bool sent;
    const char* tail; // what the stand-in saw after the creation
    const char* log;
  };
  // A zero in either number sends nothing and skips even the can-send check, and can-send 0 stops
  // before sending. A nonzero send result returns false and logs the code. A null name or text
  // still sends.
  const Case cases[] = {
      {{0, 5, u"n", u"t"}, 1, 0, false, "", ""},
      {{5, 0, u"n", u"t"}, 1, 0, false, "", ""},
      {{5, 6, nullptr, nullptr}, 0, 0, false, "3 can-send\n", ""},
      {{5, 6, u"n", nullptr},
       1,
       42,
       false,
       "3 can-send\n4 send",
       "[MC] Send msg to tencent client failed! Error Code:42"},
      {{5, 6, nullptr, u"t"}, 1, 0, true, "3 can-send\n4 send", "[MC] Send msg to tencent client success!"},
  };
  for (const Case& c : cases) {
    StandIn standIn(0, c.canSend, c.sendResult);
    PlatformBridge bridge;
    ASSERT_TRUE(bridge.createTencentClient(TestFolder() + u"\\arg"));
    LogCapture log;
    EXPECT_EQ(bridge.handleQQEvent(&c.event), c.sent);
    std::string all = standIn.Record();
    std::string tail = all.substr(all.find("1 start"));
    tail = tail.substr(tail.find('\n') + 1);
    EXPECT_EQ(tail.substr(0, std::string(c.tail).size()), c.tail);
    // An empty expected tail means nothing at all may follow creation.
    if (*c.tail == 0) {
      EXPECT_EQ(tail, "");
    }
    if (*c.log != 0) {
      EXPECT_EQ(log.Count(c.log), 1) << log.All();
    }
  }
  PlatformBridge none;
  // A bridge with no client returns false, even for a null event.
  EXPECT_FALSE(none.handleQQEvent(nullptr));
}

} // namespace
