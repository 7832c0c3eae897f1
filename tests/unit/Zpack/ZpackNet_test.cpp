// zpack fetch and zpack download as programs, against nginx on loopback.
#include "NginxServer.h"
#include "PackFixture.h"
#include "ZpackFixture.h"

#include "Storage/ResourceDownloader.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#else
// On Windows std::system returns the program's exit code itself, so these definitions let Run
// decode the status the same way on both platforms.
#define WIFEXITED(status) true
#define WEXITSTATUS(status) (status)
#endif

namespace Zolva::Test {
namespace {

// PackFixture supplies Build, mPack, mItems, mManifest and AllStored, which the tests below use;
// each test also gets an nginx server on loopback.
class ZpackNet : public PackFixture {
protected:
  // Skips when nginx or the zpack binary is missing; the base SetUp runs only after both checks
  // pass, and the server starts last.
  void SetUp() override {
    std::string why = NginxServer::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    mZpack = ZpackRunner::Program();
    if (!std::filesystem::exists(mZpack)) GTEST_SKIP() << "zpack is not built: " << mZpack;
    PackFixture::SetUp();
    ASSERT_TRUE(mNginx.Start());
  }
  // Runs zpack with the arguments; returns the exit status and the standard output.
  int Run(const std::string& arguments, std::string* output = nullptr) {
    std::filesystem::path out = mFolder.Path() / "zpack.out";
    // The command goes through the shell, so arguments may carry quoting, as the header option
    // below does; standard output and standard error share one file.
    int status = std::system((mZpack.string() + " " + arguments + " >" + out.string() + " 2>&1").c_str());
    if (output != nullptr) *output = ReadFileBytes(out);
    // On POSIX std::system returns a wait status; a zpack that was killed by a signal maps to -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  NginxServer mNginx;
  std::filesystem::path mZpack;
};

TEST_F(ZpackNet, FetchWritesTheBodyAndFailsOnErrorStatus) {
  std::string body = PatternBytes(1 << 20);
  mNginx.Put("file.bin", body);
  std::filesystem::path out = mFolder.Path() / "out.bin";
  // Succeeds with cookie and header options, and the file holds the 1 MiB body byte for byte.
  EXPECT_EQ(Run("fetch " + mNginx.Url("/file.bin") + " " + out.string() + " --cookie secret=xyz --header 'X-A: 1'"), 0);
  EXPECT_TRUE(ReadFileBytes(out) == body);
  std::string output;
  // A 404 gives exit 1, names the status in the output and leaves no output file.
  EXPECT_EQ(Run("fetch " + mNginx.Url("/none.bin") + " " + (mFolder.Path() / "none.bin").string(), &output), 1);
  EXPECT_NE(output.find("404"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(mFolder.Path() / "none.bin"));
  // A file: URL is refused with status 2, which is distinct from the 1 of a fetch that failed.
  EXPECT_EQ(Run("fetch file:///etc/passwd " + (mFolder.Path() / "p").string()), 2);
}

TEST_F(ZpackNet, DownloadStoresEveryResourceAndASecondRunFetchesNothing) {
  Build(MixedItems());
  mNginx.Put("pack.zod", mPack);
  MemoryBlock manifest;
  // The manifest is saved in binary form to game.zoc, so that zpack reads it from disk.
  ASSERT_TRUE(mManifest->SaveBinary(manifest));
  std::filesystem::path manifestPath = mFolder.Path() / "game.zoc";
  WriteFileBytes(manifestPath, std::string(reinterpret_cast<const char*>(manifest.Data()), manifest.Size()));
  std::filesystem::path into = mFolder.Path() / "store";
  // Downloads every resource of the served pack into a folder over three connections.
  std::string arguments = "download --manifest " + manifestPath.string() + " --pack " + mNginx.Url("/pack.zod") +
                          " --into " + into.string() + " --connections 3";
  std::string output;
  ASSERT_EQ(Run(arguments, &output), 0) << output;
  EXPECT_TRUE(AllStored()) << output;
  // The same command run a second time must fetch nothing, which its summary reports as " 0 B
  // fetched".
  ASSERT_EQ(Run(arguments, &output), 0) << output;
  EXPECT_NE(output.find(" 0 B fetched"), std::string::npos) << output;

  std::filesystem::path pack = mFolder.Path() / "dest.zod";
  // The same manifest and pack downloaded into a pack file with --needed must succeed and create
  // that file.
  ASSERT_EQ(Run("download --manifest " + manifestPath.string() + " --pack " + mNginx.Url("/pack.zod") +
                    " --into-pack " + pack.string() + " --needed",
                &output),
            0)
      << output;
  EXPECT_TRUE(std::filesystem::exists(pack));
  // An ftp URL is refused with status 2.
  EXPECT_EQ(Run("download --manifest " + manifestPath.string() + " --pack ftp://x/p", &output), 2) << output;
}

TEST_F(ZpackNet, DownloadSurvivesDroppedRepliesAndACorruptedResource) {
  Build(MixedItems());
  // The offset of the third item in the pack; the reply that covers it is the one damaged.
  int largeAt = mItems[2].offset;
  std::atomic<int> corrupted{0};
  FaultServer server;
  ASSERT_TRUE(server.Start([&](const SeenRequest& request, int index) {
    FaultReply reply = FaultServer::Serve(mPack);
    // index counts replies from 0, so replies 4, 9, 14 and so on are cut 2000 bytes into the body.
    if (index % 5 == 4) reply.dropAfter = 2000; // every fifth reply ends mid-body
    // Skips the 6 characters of "bytes=" to read the range start; "bytes=65536-" gives 65536.
    long long first = std::atoll(request.Header("range").c_str() + 6);
    // Only a reply that is not cut, and whose chunk from first covers largeAt, is damaged.
    // exchange returns 0 just once, so only one reply is damaged.
    if (reply.dropAfter < 0 && first <= largeAt && largeAt < first + _CHUNK_SIZE && corrupted.exchange(1) == 0)
      reply.body[std::size_t(largeAt)] ^= 0x40; // one resource arrives damaged, once
    return reply;
  }));
  MemoryBlock manifest;
  ASSERT_TRUE(mManifest->SaveBinary(manifest));
  std::filesystem::path manifestPath = mFolder.Path() / "game.zoc";
  WriteFileBytes(manifestPath, std::string(reinterpret_cast<const char*>(manifest.Data()), manifest.Size()));
  std::string output;
  ASSERT_EQ(Run("download --manifest " + manifestPath.string() + " --pack " + server.Url("/pack.zod") + " --into " +
                    (mFolder.Path() / "store").string() + " --connections 2",
                &output),
            0)
      << output;
  EXPECT_TRUE(AllStored());
  // Exactly one reply was damaged, and zpack's summary must report a single refetch.
  EXPECT_EQ(corrupted.load(), 1);
  EXPECT_NE(output.find("1 refetched after a bad checksum"), std::string::npos) << output;
}

TEST_F(ZpackNet, FetchResumesAfterADroppedConnectionIntoTheSameFile) {
  std::string body = PatternBytes(300000);
  FaultServer server;
  ASSERT_TRUE(server.Start([&](const SeenRequest&, int index) {
    FaultReply reply = FaultServer::Serve(body);
    // Only the first reply drops, after 120000 bytes; the retry must ask for the rest of the body
    // from that offset.
    if (index == 0) reply.dropAfter = 120000;
    return reply;
  }));
  std::filesystem::path out = mFolder.Path() / "resumed.bin";
  std::string output;
  EXPECT_EQ(Run("fetch " + server.Url("/big") + " " + out.string(), &output), 0) << output;
  EXPECT_TRUE(ReadFileBytes(out) == body);
  std::vector<SeenRequest> seen = server.Requests();
  // Two requests: the one that dropped and the one that resumed.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].Header("range"), "bytes=120000-");
  // Resuming wrote into the target itself; no ".tmp" name is left in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(ZpackNet, FetchKeepsAnExistingFileWhenTheFetchFails) {
  std::filesystem::path out = mFolder.Path() / "kept.bin";
  // A fetch that fails with 404 must keep these contents and leave no temporary file behind.
  WriteFileBytes(out, "old contents");
  EXPECT_EQ(Run("fetch " + mNginx.Url("/missing.bin") + " " + out.string()), 1);
  EXPECT_EQ(ReadFileBytes(out), "old contents");
  for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

#ifndef _WIN32
TEST_F(ZpackNet, FetchWritesADeviceInPlace) {
  const std::string device = MakeNullDevice(mFolder.Path());
  // MakeNullDevice returns an empty string when mknod fails, for example when the test is not run
  // as root.
  if (device.empty()) GTEST_SKIP() << "device nodes cannot be made here";
  std::string body = PatternBytes(3 << 20);
  mNginx.Put("big.bin", body);
  std::string output;
  EXPECT_EQ(Run("fetch " + mNginx.Url("/big.bin") + " " + device, &output), 0) << output;
  struct stat info;
  ASSERT_EQ(::lstat(device.c_str(), &info), 0);
  // lstat rather than stat, so a symlink put in the node's place would also fail S_ISCHR.
  EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced";
  // No "<name>.zpack-" temporary is left, so the body went straight to the device.
  for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".zpack-"), std::string::npos) << entry.path();
}

// A FIFO gets the body as it arrives, with its reader on the other end; resuming after a drop
// appends in place, but a server that cannot resume fails the command once bytes have been
// written to the pipe: they cannot be taken back.
TEST_F(ZpackNet, FetchStreamsIntoAFifo) {
  struct Case {
    const char* what;
    long long dropFirstAfter; // -1: no drop
    bool resumable;
    int status;
    std::size_t minReaderBytes, maxReaderBytes; // what the reader gets: a prefix of the body
  };
  // size is 3 MiB and drop is 1.5 MiB (3 << 19 = 1572864 bytes).
  const std::size_t size = 3 << 20, drop = 3 << 19;
  // In the case that cannot resume, the reader gets between drop - 1 MiB and drop bytes: at least
  // 0.5 MiB and at most 1.5 MiB of the body.
  for (const Case& c : {Case{"whole", -1, true, 0, size, size}, Case{"resumed", drop, true, 0, size, size},
                        Case{"not resumable", drop, false, 1, drop - (1 << 20), drop}}) {
    std::string body = PatternBytes(size, 5);
    FaultServer server;
    ASSERT_TRUE(server.Start([&](const SeenRequest&, int index) {
      FaultReply reply = FaultServer::Serve(body);
      if (index == 0) reply.dropAfter = c.dropFirstAfter;
      // With honourRange false the server ignores the Range header, so a retry cannot continue
      // where the pipe stopped.
      reply.honourRange = c.resumable;
      return reply;
    }));
    std::filesystem::path fifo = mFolder.Path() / "pipe";
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // The reader blocks in opening the FIFO until zpack opens it for writing, then collects
    // everything until the writer closes.
    std::thread reader([&] {
      std::ifstream in(fifo, std::ios::binary); // waits for the writer
      received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    std::string output;
    int status = Run("fetch " + server.Url("/big") + " " + fifo.string(), &output);
    // A reader still waiting (zpack never opened the FIFO) is let go.
    int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0) ::close(unblock);
    reader.join();
    EXPECT_EQ(status, c.status) << c.what << ": " << output;
    EXPECT_GE(received.size(), c.minReaderBytes) << c.what;
    EXPECT_LE(received.size(), c.maxReaderBytes) << c.what;
    // What the reader got must be a prefix of the body: no byte was repeated or skipped around the
    // drop.
    EXPECT_TRUE(received == body.substr(0, received.size())) << c.what;
    if (c.status != 0) {
      EXPECT_NE(output.find("cannot resume"), std::string::npos) << output;
    }
    struct stat info;
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    // The path is still a FIFO, so zpack wrote through it rather than putting a file in its place.
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << c.what << ": the FIFO was replaced";
    for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path()))
      EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}
#endif

TEST_F(ZpackNet, InterruptedFetchStopsCleanly) {
  FaultServer server;
  // Each reply stalls for 60 s after 10 bytes, so the fetch is still running when the signal
  // arrives.
  ASSERT_TRUE(server.Start([](const SeenRequest&, int) {
    FaultReply reply = FaultServer::Serve(PatternBytes(100000));
    reply.stallAfter = 10;
    reply.stallMs = 60000;
    return reply;
  }));
  std::filesystem::path out = mFolder.Path() / "never.bin";
  Stopwatch watch;
  // SIGINT after one second, as Ctrl-C would send it.
  std::filesystem::path log = mFolder.Path() / "fetch.out";
  // The shell starts zpack in the background, sends it SIGINT after one second and waits for it,
  // so the status is zpack's own exit status.
  int status = std::system((mZpack.string() + " fetch " + server.Url("/slow") + " " + out.string() + " >" +
                            log.string() + " 2>&1 & pid=$!; sleep 1; kill -INT $pid; wait $pid")
                               .c_str());
  status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::string output = ReadFileBytes(log);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("interrupted"), std::string::npos) << output;
  // Under 3 s shows that zpack stopped on the signal instead of waiting out the 60 s stall.
  EXPECT_LT(watch.Seconds(), 3.0);
  // The interrupted fetch leaves no output file.
  EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
} // namespace Zolva::Test
