// zpack fetch and zpack download against the fault-injecting server on loopback: they end
// with a clear message instead of retrying forever, never store a redirect as the result,
// keep manifest names inside the destination, write packs that verify and read back, and
// never print a password from a URL.
#include "ZpackRunner.h"
#include "PackFixture.h"

#include "Common/Compression.h"
#include "Common/Digest.h"
#include "Common/MemoryBlock.h"
#include "Storage/PackKey.h"

namespace Zolva::Test {
namespace {

class ZpackTransfer : public PackFixture {
protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp before PackFixture::SetUp runs, so a missing zpack executable
    // skips every test here without building any pack or folder.
    if (!std::filesystem::exists(ZpackRunner::Program())) GTEST_SKIP() << "zpack is not built";
    PackFixture::SetUp();
  }
  // Paths under the fixture's temporary folder, so every file a test names or expects to find
  // stays inside mFolder.
  std::string At(const std::string& name) const { return (mFolder.Path() / name).string(); }
  // The fixture's manifest in the binary form, as a file.
  std::string ManifestFile() {
    MemoryBlock block;
    // EXPECT rather than ASSERT: a failed save is reported, but the helper still writes and
    // returns the path, so later checks in the test fail as well.
    EXPECT_TRUE(mManifest->SaveBinary(block));
    // Each call rewrites game.zoc from the current mManifest, so a Download after a later Build
    // uses the newest manifest.
    WriteFileBytes(At("game.zoc"), ToString(block));
    return At("game.zoc");
  }
  ZpackResult Download(const std::string& url, std::vector<std::string> more) {
    // Short stall and retry limits keep the failing downloads brief; `more` is appended after
    // them. For example, Download(url, {"--into", store}) runs "download --manifest
    // <folder>/game.zoc --pack url --stall-timeout 2 --retries 2 --into store".
    std::vector<std::string> arguments = {"download",        "--manifest", ManifestFile(), "--pack", url,
                                          "--stall-timeout", "2",          "--retries",    "2"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return ZpackRunner::Run(arguments);
  }
};

// Each case is a reply that retrying cannot change. With 1000 retries and a 1000-second stall
// limit, a run that kept retrying would outlast the test, so exit status 1 shows it stopped at the
// first such reply.
TEST_F(ZpackTransfer, FetchFailsAtOnceOnWhatNoRetryCanMend) {
  FaultServer server;
  // The handler captures server by reference so that /loop can point its Location header back at
  // the server's own URL.
  ASSERT_TRUE(server.Start([&](const SeenRequest& request, int) {
    FaultReply reply = FaultServer::Serve("redirect body");
    reply.status = 302;
    // /loop redirects to itself, so following redirects would never end; the message must say
    // "redirect".
    if (request.path == "/loop") reply.headers.push_back({"Location", server.Url("/loop")});
    // The next three paths redirect to schemes other than http, and each must be rejected with a
    // message naming the "scheme".
    if (request.path == "/file") reply.headers.push_back({"Location", "file:///etc/passwd"});
    if (request.path == "/ftp") reply.headers.push_back({"Location", "ftp://127.0.0.1/x"});
    if (request.path == "/dict") reply.headers.push_back({"Location", "dict://127.0.0.1/x"});
    // raw replaces the whole reply. /banner sends bytes that are not HTTP at all, and /header
    // sends an HTTP header line with no colon; both must be reported as a bad "reply".
    if (request.path == "/banner") reply.raw = "SSH-2.0-OpenSSH_9.2\r\n";
    if (request.path == "/header") reply.raw = "HTTP/1.1 200 OK\r\nno colon in this header\r\n\r\nbody";
    return reply;
  }));
  struct Case {
    std::string url;
    const char* says;
  };
  for (const Case& c :
       {Case{server.Url("/loop"), "redirect"}, Case{server.Url("/file"), "scheme"}, Case{server.Url("/ftp"), "scheme"},
        Case{server.Url("/dict"), "scheme"}, Case{server.Url("/banner"), "reply"}, Case{server.Url("/header"), "reply"},
        Case{"http://", "malformed"}, Case{"http://[::1", "malformed"}}) {
    const std::string out = At("out.bin");
    ZpackResult result = ZpackRunner::Run({"fetch", c.url, out, "--retries", "1000", "--stall-timeout", "1000"});
    EXPECT_EQ(result.status, 1) << c.url << ": " << result.output;
    EXPECT_NE(result.output.find(c.says), std::string::npos) << c.url << ": " << result.output;
    // Printing the stored bytes shows, for instance, whether the redirect body was saved as if it
    // were the file.
    EXPECT_FALSE(std::filesystem::exists(out)) << c.url << " stored " << ReadFileBytes(out);
  }
}

// /drops closes the connection after 0 bytes, and with 2 retries it must end on "failed attempts".
// /stalls sends 10 bytes and then waits 60 s; with 600 retries allowed, only the 1-second stall
// limit can end that run in time.
TEST_F(ZpackTransfer, FetchGivesUpAfterItsRetriesOrAStall) {
  FaultServer server;
  ASSERT_TRUE(server.Start([](const SeenRequest& request, int) {
    FaultReply reply = FaultServer::Serve(PatternBytes(100000));
    if (request.path == "/drops") reply.dropAfter = 0;
    if (request.path == "/stalls") {
      reply.stallAfter = 10;
      reply.stallMs = 60000;
    }
    return reply;
  }));
  struct Case {
    const char* path;
    const char* retries;
    const char* stall;
    const char* says;
  };
  for (const Case& c :
       {Case{"/drops", "2", "600", "failed attempts"}, Case{"/stalls", "600", "1", "less than 1 KiB"}}) {
    ZpackResult result = ZpackRunner::Run(
        {"fetch", server.Url(c.path), At("out.bin"), "--retries", c.retries, "--stall-timeout", c.stall});
    EXPECT_EQ(result.status, 1) << c.path << ": " << result.output;
    EXPECT_NE(result.output.find(c.says), std::string::npos) << c.path << ": " << result.output;
    EXPECT_FALSE(std::filesystem::exists(At("out.bin")));
  }
  // The help text must name both options together with their argument letters.
  ZpackResult help = ZpackRunner::Run({"fetch", "--help"});
  EXPECT_NE(help.output.find("--stall-timeout S"), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("--retries N"), std::string::npos) << help.output;
}

TEST_F(ZpackTransfer, APasswordInTheUrlIsNeverPrinted) {
  FaultServer server;
  ASSERT_TRUE(server.Start([](const SeenRequest&, int) {
    FaultReply reply = FaultServer::Serve("gone");
    reply.status = 404;
    return reply;
  }));
  std::string url = server.Url("/missing");
  url.insert(url.find("://") + 3, "user:secret-word@");
  ZpackResult fetched = ZpackRunner::Run({"fetch", url, At("out.bin")});
  EXPECT_EQ(fetched.status, 1);
  // The download needs a manifest to write, so a one-item pack is built first.
  Build({{"a.bin", PatternBytes(1000, 1), "g"}});
  ZpackResult downloaded = Download(url, {"--into", At("store")});
  EXPECT_EQ(downloaded.status, 1);
  for (const ZpackResult& result : {fetched, downloaded}) {
    EXPECT_EQ(result.output.find("secret-word"), std::string::npos) << result.output;
    // The user name stays visible and only the password is masked.
    EXPECT_NE(result.output.find("user:***@"), std::string::npos) << result.output;
  }
}

TEST_F(ZpackTransfer, DownloadKeepsEveryManifestNameInsideTheFolder) {
  TempFolder outside;
  std::string posix = (outside.Path() / "posix.txt").generic_string();
  std::string backslashed = posix;
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  // A backslashed path that does not already start with a backslash gets one, so on Windows "C:\x"
  // becomes "\C:\x".
  Build({{"inside.txt", "in", "g"},
         {posix, "absolute", "g"},
         {backslashed.front() == '\\' ? backslashed : "\\" + backslashed, "backslash", "g"},
         {"C:\\outside-drive.txt", "drive", "g"},
         {"..\\..\\outside-up.txt", "up", "g"}});
  FaultServer server;
  ASSERT_TRUE(server.Start([&](const SeenRequest&, int) { return FaultServer::Serve(mPack); }));
  ZpackResult result = Download(server.Url("/pack.zod"), {"--into", At("store")});
  // The run fails with "refused", yet the plain name is still written.
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("refused"), std::string::npos) << result.output;
  EXPECT_EQ(ReadFileBytes(mFolder.Path() / "store" / "inside.txt"), "in");
  EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));
  EXPECT_FALSE(std::filesystem::exists(mFolder.Path().parent_path() / "outside-up.txt"));
  // This also catches a refused name written literally as a single odd file name somewhere inside
  // mFolder.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(mFolder.Path()))
    EXPECT_EQ(entry.path().filename().string().find("outside-"), std::string::npos) << entry.path();
}

TEST_F(ZpackTransfer, DownloadGivesUpWhenTheServerCannotServeThePack) {
  struct Case {
    const char* what;
    FaultReply (*reply)(const std::string& pack);
    const char* says;
  };
  // The reply makers capture nothing, so they fit plain function pointers. "Range ignored" serves
  // the whole pack whatever Range was asked for; "wrong bytes" flips the low bit of every byte, so
  // the content fails its checksum.
  const Case cases[] = {
      {"404",
       [](const std::string&) {
         FaultReply r = FaultServer::Serve("no");
         r.status = 404;
         return r;
       },
       "gave up"},
      {"500",
       [](const std::string&) {
         FaultReply r = FaultServer::Serve("no");
         r.status = 500;
         return r;
       },
       "gave up"},
      {"Range ignored",
       [](const std::string& pack) {
         FaultReply r = FaultServer::Serve(pack);
         r.honourRange = false;
         return r;
       },
       "gave up"},
      {"wrong bytes",
       [](const std::string& pack) {
         FaultReply r = FaultServer::Serve(pack);
         for (char& c : r.body) c ^= 1;
         return r;
       },
       "bad checksum"},
  };
  Build({{"a.bin", PatternBytes(3000, 1), "g"}, {"b.bin", PatternBytes(5000, 2), "g"}}, 100);
  for (const Case& c : cases) {
    FaultServer server;
    // A fresh server is started for each case. The handler holds c by reference, which stays valid
    // for the loop iteration.
    ASSERT_TRUE(server.Start([&](const SeenRequest&, int) { return c.reply(mPack); }));
    ZpackResult result = Download(server.Url("/pack.zod"), {"--into", At("store")});
    EXPECT_EQ(result.status, 1) << c.what << ": " << result.output;
    EXPECT_NE(result.output.find(c.says), std::string::npos) << c.what << ": " << result.output;
  }
}

// Resources served compressed, from a plain pack or one scrambled with its own password, are
// stored in a pack with another password that then verifies and reads back.
TEST_F(ZpackTransfer, DownloadIntoAPackWritesAPackThatVerifiesAndReadsBack) {
  const std::string first = PatternBytes(30000, 1), second = PatternBytes(500, 2);
  // Returns the bytes run through CompressBlock; EXPECT_TRUE reports a failed compression without
  // stopping the loop.
  auto compressed = [](const std::string& bytes) {
    MemoryBlock block;
    block.Assign(bytes.data(), _dword(bytes.size()), true);
    EXPECT_TRUE(CompressBlock(block, false));
    return ToString(block);
  };
  // The empty password serves a plain pack, and "served" scrambles each item's bytes with the key
  // derived from it before Build. The destination name includes the password, so the two passes
  // write dest.zod and destserved.zod.
  for (const char* servedPassword : {"", "served"}) {
    std::vector<PackItem> items = {{"dir/first.bin", compressed(first), "g"}, {"second.bin", second, "g"}};
    if (*servedPassword != 0) {
      _dword key[4];
      ASSERT_TRUE(DerivePackKey(W(servedPassword), key));
      for (PackItem& item : items) ScramblePackBytes(key, item.bytes.data(), _dword(item.bytes.size()), 0);
    }
    Build(items);
    FaultServer server;
    ASSERT_TRUE(server.Start([&](const SeenRequest&, int) { return FaultServer::Serve(mPack); }));
    const std::string pack = At(std::string("dest") + servedPassword + ".zod");
    ZpackResult result = Download(server.Url("/pack.zod"),
                                  {"--into-pack", pack, "--password", "local", "--pack-password", servedPassword});
    ASSERT_EQ(result.status, 0) << result.output;
    ZpackResult verified = ZpackRunner::Run({"pack", "verify", pack, "--password", "local"});
    EXPECT_EQ(verified.status, 0) << verified.output;
    // Both resources are read back with the local password and compared with the original bytes,
    // so first.bin must come out uncompressed.
    for (const auto& [name, content] : {std::pair{"dir/first.bin", first}, std::pair{"second.bin", second}}) {
      ZpackResult extracted = ZpackRunner::Run({"pack", "extract", pack, name, At("out"), "--password", "local"});
      EXPECT_EQ(extracted.status, 0) << extracted.output;
      EXPECT_TRUE(ReadFileBytes(At("out")) == content) << name;
    }
  }
}

// After a good download, byte 100 of b.bin (5000 bytes) has bit 0x20 flipped. The second download
// must report "damaged" and fetch it again, and AllStored then checks every file.
TEST_F(ZpackTransfer, ADamagedCopyAlreadyPresentIsFetchedAgain) {
  Build({{"a.bin", PatternBytes(3000, 1), "g"}, {"b.bin", PatternBytes(5000, 2), "g"}});
  FaultServer server;
  ASSERT_TRUE(server.Start([&](const SeenRequest&, int) { return FaultServer::Serve(mPack); }));
  ASSERT_EQ(Download(server.Url("/pack.zod"), {"--into", At("store")}).status, 0);
  std::string damaged = mItems[1].bytes;
  damaged[100] ^= 0x20;
  WriteFileBytes(mFolder.Path() / "store" / "b.bin", damaged);
  ZpackResult result = Download(server.Url("/pack.zod"), {"--into", At("store")});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("damaged"), std::string::npos) << result.output;
  EXPECT_TRUE(AllStored());
}

} // namespace
} // namespace Zolva::Test
