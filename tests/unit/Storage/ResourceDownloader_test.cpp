// The chunked resource downloader and download tasks, end to end: a pack served by nginx, by
// the fault-injecting server (drops, short ranges, a corrupted chunk) or read from a local file.
#include "NginxServer.h"
#include "PackFixture.h"

#include "Storage/ResourceDownloader.h"

namespace Zolva::Test {
namespace {

// Adds a ResourceDownloader to the pack fixture; tests create it with new and hand it back through
// Release.
class ResourceDownload : public PackFixture {
protected:
  // Releases whatever downloader the test left in mDownloader; a test that releases one itself
  // must set the field to nullptr or replace it, or it would be released a second time here.
  void TearDown() override {
    if (mDownloader) mDownloader->Release();
    PackFixture::TearDown();
  }
  // Waits until the task reports 1.0 (or the limit passes).
  bool Complete(IDownloadTask* task, double seconds = 30) {
    // Progress is compared with exactly 1.0f, so a task that stops just short of it counts as
    // unfinished; the result is WaitFor's, false once the limit runs out.
    return WaitFor([&] { return task->GetProgress() == 1.0f; }, seconds);
  }
  ResourceDownloader* mDownloader = nullptr;
};

// Uses the copy downloader on a pack file written to the temporary folder, so every byte comes
// from local disk and no server is involved.
TEST_F(ResourceDownload, CopyDownloaderFetchesEveryResourceFromALocalPack) {
  Build(MixedItems());
  std::filesystem::path packPath = mFolder.Path() / "server.zod";
  WriteFileBytes(packPath, mPack);
  mDownloader = new ResourceDownloader();
  mDownloader->CreateCopyDownloader(W(packPath.string()));
  // The count is checked right after CreateFullTask and must already be positive, so the chunk
  // records exist before any resource is added.
  mDownloader->CreateFullTask();
  EXPECT_GT(mDownloader->GetChunkRecordCount(), 0u);
  IDownloadTask* task = mDownloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  task->AddAll();
  // AddAll must select one resource per item of the built pack.
  EXPECT_EQ(task->GetResourceCount(), mItems.size());
  task->Resume();
  ASSERT_TRUE(Complete(task));
  EXPECT_TRUE(AllStored());
  // Once every resource is stored, no chunk record may remain.
  EXPECT_EQ(mDownloader->GetChunkRecordCount(), 0u) << "chunk records outlive their resources";
  // The downloader must have read the pack exactly once: the byte total equals the pack's size.
  EXPECT_EQ(mDownloader->GetTotalBytes(), _dword(mPack.size()));
  // DeleteTask takes the pointer by reference and sets it to nullptr, which the next check relies
  // on.
  mDownloader->DeleteTask(task);
  EXPECT_EQ(task, nullptr);
}

TEST_F(ResourceDownload, GroupsSelectTheirResourcesAndPresentOnesAreSkipped) {
  Build(MixedItems());
  std::filesystem::path packPath = mFolder.Path() / "server.zod";
  WriteFileBytes(packPath, mPack);
  mDownloader = new ResourceDownloader();
  mDownloader->CreateCopyDownloader(W(packPath.string()));
  mDownloader->CreateFullTask();
  IDownloadTask* task = mDownloader->CreateTaskBare(_PRIORITY_HIGH, 1);
  // The group is given as "UI" while the expected count looks for "ui", so the selection must
  // ignore case; resources whose group mentions "needed" are expected along with it.
  task->AddGroup(u"UI");
  std::size_t expected = 0;
  for (const PackItem& item : mItems)
    expected += item.group.find("ui") != std::string::npos || item.group.find("needed") != std::string::npos;
  EXPECT_EQ(task->GetResourceCount(), expected);
  task->Resume();
  ASSERT_TRUE(Complete(task));
  EXPECT_EQ(Stored("c/small3.txt"), mItems[7].bytes);
  // large.bin lies outside the selected groups and must not reach the store.
  EXPECT_FALSE(std::filesystem::exists(mFolder.Path() / "store" / "b/large.bin"));
  mDownloader->DeleteTask(task);
  // The first downloader is released here; the one made below is left for TearDown.
  mDownloader->Release();

  // A second downloader finds them present: nothing is fetched.
  mDownloader = new ResourceDownloader();
  mDownloader->CreateCopyDownloader(W(packPath.string()));
  mDownloader->CreateFullTask();
  task = mDownloader->CreateTaskBare(_PRIORITY_HIGH, 1);
  // Everything needed was stored by the first pass, so the task should reach 1.0 without fetching;
  // the limit is cut to 5 seconds.
  task->AddNeeded();
  task->Resume();
  ASSERT_TRUE(Complete(task, 5));
  // Gives any fetch that still starts time to be counted before the byte total is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(mDownloader->GetTotalBytes(), 0u);
  mDownloader->DeleteTask(task);
}

class NginxResourceDownload : public ResourceDownload {
protected:
  // When NginxServer::Unavailable gives a reason, the test is skipped before the base SetUp runs.
  void SetUp() override {
    std::string why = NginxServer::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    ResourceDownload::SetUp();
    ASSERT_TRUE(mNginx.Start());
  }
  NginxServer mNginx;
};

TEST_F(NginxResourceDownload, SeveralConnectionsFetchThePackByChunks) {
  Build(MixedItems(), 3);
  mNginx.Put("pack.zod", mPack);
  // The same pack is fetched once over one connection and once over three.
  for (int connections : {1, 3}) {
    // The store is emptied between rounds; otherwise the second round would find every resource
    // present and fetch nothing.
    std::filesystem::remove_all(mFolder.Path() / "store");
    std::filesystem::create_directories(mFolder.Path() / "store");
    mDownloader = new ResourceDownloader();
    // Each call adds one connection on the same URL; the "?0" suffix sets base offset 0, as the
    // WebDownloaderRoot cases show.
    for (int i = 0; i < connections; ++i) mDownloader->CreateWebDownloader(W(mNginx.Url("/pack.zod?0")));
    mDownloader->CreateFullTask();
    IDownloadTask* task = mDownloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
    task->AddAll();
    task->Resume();
    ASSERT_TRUE(Complete(task)) << connections;
    EXPECT_TRUE(AllStored()) << connections;
    EXPECT_EQ(mDownloader->GetChunkRecordCount(), 0u);
    // A real transfer must leave a speed above zero.
    EXPECT_GT(mDownloader->GetSpeed(10), 0.0f);
    mDownloader->DeleteTask(task);
    mDownloader->Release();
    // Cleared so TearDown does not release this downloader again.
    mDownloader = nullptr;
  }
}

TEST_F(NginxResourceDownload, UrlSourcesProgressWithoutAChunkTableWhilePackResourcesDoNot) {
  Build(MixedItems());
  mNginx.Put("pack.zod", mPack);
  mNginx.Put("extra/news.txt", "fresh news");
  mDownloader = new ResourceDownloader();
  mDownloader->CreateWebDownloader(W(mNginx.Url("/pack.zod?0")));
  mDownloader->CreateWebDownloader(u""); // serves absolute URLs
  // CreateFullTask is never called here, so there is no chunk table: the URL task can still
  // finish, while the pack resource has nothing to fetch by.
  IDownloadTask* urls = mDownloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  urls->SetName(u"session=abc");
  // Add takes the absolute URL and the name the file is stored under.
  urls->Add(W(mNginx.Url("/extra/news.txt")), u"news.txt");
  urls->Resume();
  IDownloadTask* pack = mDownloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  pack->Add(u"b/large.bin", nullptr);
  pack->Resume();
  ASSERT_TRUE(Complete(urls));
  EXPECT_EQ(Stored("news.txt"), "fresh news");
  // Gives the pack task 300 ms in which it could have fetched something; it must still show no
  // finished bytes.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(pack->GetProgress(), 1.0f);
  EXPECT_EQ(pack->GetFinishedBytes(), 0u);
  mDownloader->DeleteTask(urls);
  mDownloader->DeleteTask(pack);
}

// ---- faults -----------------------------------------------------------------------------

using FaultResourceDownload = ResourceDownload;

TEST_F(FaultResourceDownload, DroppedAndShortRangesAreFetchedAgain) {
  FastTimings timings(1, 100);
  Build(MixedItems());
  FaultServer server;
  // index counts replies from 0: replies 4, 9, 14 and so on are cut after 1000 bytes, replies 3,
  // 10, 17 and so on send only 500; reply 24 gets both.
  ASSERT_TRUE(server.Start([&](const SeenRequest&, int index) {
    FaultReply reply = FaultServer::Serve(mPack);
    if (index % 5 == 4) reply.dropAfter = 1000; // every fifth reply ends mid-body
    if (index % 7 == 3) reply.sendLength = 500; // a complete but short range
    return reply;
  }));
  mDownloader = new ResourceDownloader();
  // Two connections on the same pack, so a range that failed can be requested again on either.
  mDownloader->CreateWebDownloader(W(server.Url("/pack.zod?0")));
  mDownloader->CreateWebDownloader(W(server.Url("/pack.zod?0")));
  mDownloader->CreateFullTask();
  IDownloadTask* task = mDownloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  task->AddAll();
  task->Resume();
  ASSERT_TRUE(Complete(task));
  EXPECT_TRUE(AllStored());
  // With one request per chunk a clean pass needs no more than mPack.size() / _CHUNK_SIZE + 1
  // requests; a higher count shows failed ranges being requested again.
  EXPECT_GT(server.RequestCount(), int(mPack.size() / _CHUNK_SIZE + 1));
  mDownloader->DeleteTask(task);
}

TEST_F(FaultResourceDownload, BadChecksumResetsTheResourceAndFetchesItAgain) {
  Build(MixedItems());
  // Offset within the pack of the resource that gets the wrong byte; the checksum log line checked
  // below names it b\large.bin.
  int largeAt = mItems[2].offset;
  std::atomic<int> corrupted{0};
  FaultServer server;
  ASSERT_TRUE(server.Start([&](const SeenRequest& request, int) {
    FaultReply reply = FaultServer::Serve(mPack);
    // The first reply that covers large.bin's first byte carries one wrong byte.
    std::string range = request.Header("range");
    // The header reads like "bytes=4196-5195": skipping 6 characters leaves the first offset, and
    // atoll stops at the dash, giving 4196.
    long long first = std::atoll(range.c_str() + 6);
    // Matches a reply whose range starts no later than largeAt and less than one chunk before it;
    // exchange returns 0 only the first time, so exactly one reply is altered. Serve got the whole
    // pack, so largeAt indexes the same byte in body, and flipping its lowest bit changes that one
    // byte.
    if (first <= largeAt && largeAt < first + _CHUNK_SIZE && corrupted.exchange(1) == 0)
      reply.body[std::size_t(largeAt)] ^= 1;
    return reply;
  }));
  LogCapture log;
  mDownloader = new ResourceDownloader();
  mDownloader->CreateWebDownloader(W(server.Url("/pack.zod?0")));
  mDownloader->CreateFullTask();
  IDownloadTask* task = mDownloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  task->AddAll();
  task->Resume();
  ASSERT_TRUE(Complete(task));
  EXPECT_EQ(corrupted.load(), 1);
  EXPECT_TRUE(AllStored());
  // Exactly one bad-checksum line must name the resource, written with a backslash.
  EXPECT_EQ(log.CountStartingWith("[DL] Bad checksum : b\\large.bin - "), 1) << log.All();
  mDownloader->DeleteTask(task);
}

TEST(WebDownloaderRoot, QuestionMarkGivesTheBaseOffset) {
  struct Case {
    const char16_t* root;
    const char16_t* trimmed;
    int offset;
  };
  // A "?N" suffix is cut off and gives offset N; with no "?" the offset is -1 and a trailing slash
  // is cut; a bare "?" gives 0, and a leading backslash is dropped.
  for (const Case& c :
       {Case{u"http://h/pack.zod?4096", u"http://h/pack.zod", 4096}, Case{u"http://h/base/", u"http://h/base", -1},
        Case{u"http://h/p?0", u"http://h/p", 0}, Case{u"\\http://h/x/?", u"http://h/x", 0}}) {
    // Starts at -2, which no case expects, so each case proves the function wrote the offset.
    _int64 offset = -2;
    EXPECT_EQ(WebDownloaderRoot(c.root, &offset), WString(c.trimmed));
    EXPECT_EQ(offset, c.offset);
  }
}

// Bytes delivered by the data callback, laid out at their offsets, plus the offsets in arrival
// order.
struct Received {
  std::mutex lock;
  std::string bytes;
  std::vector<_int64> offsets;
};
// Gather is a plain function, so it reaches the test's buffer through this pointer; each test sets
// it before its downloader starts and clears it at the end.
Received* gReceived = nullptr;
// Calls with null data carry no bytes and are ignored. The buffer first grows to offset + length:
// 1000 bytes at offset 100 make it 1100 bytes, the first 100 left as zero characters.
void Gather(IDownloader*, std::intptr_t, const void* data, _dword length, _int64 offset) {
  std::lock_guard<std::mutex> guard(gReceived->lock);
  if (data == nullptr) return;
  if (gReceived->bytes.size() < std::size_t(offset) + length) gReceived->bytes.resize(std::size_t(offset) + length);
  gReceived->bytes.replace(std::size_t(offset), length, static_cast<const char*>(data), length);
  gReceived->offsets.push_back(offset);
}

TEST(WebDownloaderFetch, BaseOffsetShiftsRangesAndRefusesWholeFiles) {
  std::string file = PatternBytes(20000);
  FaultServer server;
  ASSERT_TRUE(server.Start([&](const SeenRequest&, int) { return FaultServer::Serve(file); }));
  Received received;
  gReceived = &received;
  LogCapture log;
  Lock lock;
  lock.Init();
  {
    // The downloader lives only in this block, so it is gone before the checks and nothing still
    // writes into received.
    WebDownloader downloader(&lock, W(server.Url("/pack.zod?4096")), 1, nullptr);
    downloader.SetDataCallback(Gather);
    // With base offset 4096 the range 100 to 1100 becomes "bytes=4196-5195", that is 4096 + 100 to
    // 4096 + 1100 - 1, so the end argument is exclusive.
    downloader.RequestRange(0, 100, 1100);
    // A whole file asked for by name must be refused while a base offset is set: a log line is
    // expected and no second request.
    downloader.RequestFile(0, u"unknown.bin", u"");
    ASSERT_TRUE(WaitFor([&] { return downloader.GetQueueLength() == 0 && server.RequestCount() == 1; }, 5));
    // Leaves time for a stray request to reach the server before the count is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(server.RequestCount(), 1);
  EXPECT_EQ(server.Requests()[0].Header("range"), "bytes=4196-5195");
  // The "?4096" part is not sent in the request path.
  EXPECT_EQ(server.Requests()[0].path, "/pack.zod");
  // Nothing was delivered below offset 100, so only the part from 100 on is compared.
  EXPECT_TRUE(received.bytes.substr(100) == file.substr(4196, 1000));
  EXPECT_EQ(received.offsets.front(), 100);
  EXPECT_EQ(log.Count("[DL] Can not download unknown file : unknown.bin"), 1) << log.All();
  gReceived = nullptr;
}

TEST(WebDownloaderFetch, ShortRangeIsRequestedAgainInFull) {
  std::string file = PatternBytes(70000);
  FaultServer server;
  ASSERT_TRUE(server.Start([&](const SeenRequest&, int index) {
    FaultReply reply = FaultServer::Serve(file);
    // Only the first reply is short: 10 bytes of the 4464 asked for (70000 - 65536).
    if (index == 0) reply.sendLength = 10;
    return reply;
  }));
  Received received;
  gReceived = &received;
  Lock lock;
  lock.Init();
  {
    WebDownloader downloader(&lock, W(server.Url("/p?0")), 1, nullptr);
    downloader.SetDataCallback(Gather);
    downloader.RequestRange(0, 65536, 70000);
    // The missing bytes must be asked for in a second request; the wait ends once it has been made
    // and the queue is empty.
    ASSERT_TRUE(WaitFor([&] { return server.RequestCount() == 2 && downloader.GetQueueLength() == 0; }, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(server.RequestCount(), 2);
  EXPECT_TRUE(received.bytes.substr(65536) == file.substr(65536));
  gReceived = nullptr;
}

TEST(WebDownloaderFetch, DestroyingADownloaderStopsAStalledTransferPromptly) {
  FastTimings timings(30, 1000);
  FaultServer server;
  ASSERT_TRUE(server.Start([&](const SeenRequest&, int) {
    FaultReply reply = FaultServer::Serve(PatternBytes(100000));
    // After 100 bytes the server holds the connection for a minute, far past the limit the test
    // allows.
    reply.stallAfter = 100;
    reply.stallMs = 60000;
    return reply;
  }));
  Lock lock;
  lock.Init();
  auto* downloader = new WebDownloader(&lock, W(server.Url("/p?0")), 1, nullptr);
  downloader->RequestRange(0, 0, 100000);
  ASSERT_TRUE(WaitFor([&] { return server.RequestCount() == 1; }, 5));
  // Lets the transfer reach the stall before the downloader is deleted.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Stopwatch watch;
  delete downloader;
  // Deleting must not wait out the stalled transfer.
  EXPECT_LT(watch.Seconds(), 1.2);
}

} // namespace
} // namespace Zolva::Test
