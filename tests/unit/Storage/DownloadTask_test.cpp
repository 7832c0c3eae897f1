// Download tasks and resource records without a network: bytes are handed to the records
// directly, as the downloader's data callback would.
#include "PackFixture.h"

#include "Common/Compression.h"
#include "Platform/Time.h"
#include "Storage/DownloadTask.h"
#include "Storage/LockScope.h"
#include "Storage/ResourceDownloader.h"

#include <atomic>

namespace Zolva::Test {
namespace {

class DownloadTasks : public DownloaderFixture {
protected:
  // The progress is recomputed at most every 100 ms: the tests step a clock of their own past
  // that instead of sleeping (a slow machine could otherwise outlast the 100 ms by itself).
  void SetUp() override {
    // Set before the tick source and the base SetUp, so each tick read during setup sees 1000
    // rather than what an earlier test left in the shared static.
    Now() = 1000;
    SetTickSource([] { return Now().load(); });
    DownloaderFixture::SetUp();
  }
  void TearDown() override {
    // The base TearDown runs while the test clock is still installed; only then is the tick source
    // cleared.
    DownloaderFixture::TearDown();
    SetTickSource(nullptr);
  }
  // A function-local static, so the captureless lambda above can reach it; it outlives each test,
  // hence the reset in SetUp.
  static std::atomic<_dword>& Now() {
    static std::atomic<_dword> now{0};
    return now;
  }
  // Holds the downloader's lock while the record for source takes bytes at offset; the ASSERT_NE
  // returns from Deliver when no record exists.
  void Deliver(const char16_t* source, const std::string& bytes, _dword offset = 0) {
    LockScope scope(&mDownloader->GetLock());
    DownloadRes* res = mDownloader->FindResource(source);
    ASSERT_NE(res, nullptr);
    res->OnData(bytes.data(), _dword(bytes.size()), offset);
  }
  // 110 ticks clears the 100 ms progress cache.
  static void WaitPastProgressCache() { Now() += 110; }
};

TEST_F(DownloadTasks, UnknownLengthCountsAsAQuarterMebibyteUntilItArrives) {
  IDownloadTask* task = mDownloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  // The second argument is the local name the bytes are stored under.
  task->Add(u"http://example.invalid/news.txt", u"news.txt");
  task->Resume();
  EXPECT_EQ(task->GetProgress(), 0.0f);
  // A source of unknown length weighs kUnknownResourceWeight in the task's total.
  EXPECT_EQ(task->GetTotalBytes(), kUnknownResourceWeight);
  Deliver(u"http://example.invalid/news.txt", "hello");
  EXPECT_EQ(task->GetProgress(), 0.0f) << "computed less than 100 ms ago";
  WaitPastProgressCache();
  // Once recomputed, the finished record counts fully, so five bytes of unknown length give 1.0.
  EXPECT_EQ(task->GetProgress(), 1.0f);
  EXPECT_EQ(Stored("news.txt"), "hello");
  mDownloader->DeleteTask(task);
}

TEST_F(DownloadTasks, AlmostCompleteIsNotComplete) {
  Build({{"big.bin", std::string(1000000, 'b'), "g"}});
  IDownloadTask* task = mDownloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  task->Add(u"big.bin", nullptr);
  task->Resume();
  // Every byte but the last.
  Deliver(u"big.bin", std::string(999999, 'b'));
  WaitPastProgressCache();
  // 999999 of 1000000 is reported as 0.9999, and never 1 while a byte is missing.
  EXPECT_EQ(task->GetProgress(), 0.9999f);
  EXPECT_EQ(task->GetFinishedBytes(), 999999u);
  // The last byte, at offset 999999, completes the resource.
  Deliver(u"big.bin", "b", 999999);
  WaitPastProgressCache();
  EXPECT_EQ(task->GetProgress(), 1.0f);
  EXPECT_EQ(Stored("big.bin").size(), 1000000u);
  mDownloader->DeleteTask(task);
}

TEST_F(DownloadTasks, DuplicatesAreCheckedUnlessAddedFromTheManifest) {
  Build({{"one.bin", "1", "g"}, {"two.bin", "22", "g"}});
  IDownloadTask* plain = mDownloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  plain->Add(u"one.bin", nullptr);
  // Add matches sources without regard to case, so ONE.bin is the resource already added.
  plain->Add(u"ONE.bin", nullptr);
  EXPECT_EQ(plain->GetResourceCount(), 1u);
  IDownloadTask* all = mDownloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  all->AddAll();
  all->Add(u"one.bin", nullptr);
  // The later Add of one.bin is not matched against the entry AddAll made, giving three.
  EXPECT_EQ(all->GetResourceCount(), 3u);
  mDownloader->DeleteTask(plain);
  mDownloader->DeleteTask(all);
}

TEST_F(DownloadTasks, TasksShareOneRecordPerSource) {
  Build({{"shared.bin", "shared bytes", "g"}});
  IDownloadTask* first = mDownloader->CreateTaskBare(_PRIORITY_HIGH, 1);
  IDownloadTask* second = mDownloader->CreateTaskBare(_PRIORITY_LOW, 1);
  first->Add(u"shared.bin", nullptr);
  // Sources match without regard to case, so both tasks reference one record.
  second->Add(u"Shared.BIN", nullptr);
  DownloadRes* res = mDownloader->FindResource(u"shared.bin");
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->mRefCount, 2u);
  mDownloader->DeleteTask(first);
  // The record outlives a deleted task while another task still references it.
  EXPECT_EQ(mDownloader->FindResource(u"shared.bin"), res);
  Deliver(u"shared.bin", "shared bytes");
  WaitPastProgressCache();
  EXPECT_EQ(second->GetProgress(), 1.0f);
  mDownloader->DeleteTask(second);
  // Deleting the last task that references it removes the record.
  EXPECT_EQ(mDownloader->FindResource(u"shared.bin"), nullptr);
}

TEST_F(DownloadTasks, BadChecksumResetsTheRecordAndGoodBytesAreStored) {
  Build({{"checked.bin", "correct", "g"}});
  LogCapture log;
  IDownloadTask* task = mDownloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  task->Add(u"checked.bin", nullptr);
  // Seven bytes, the same length as the manifest's content but with another digest; delivery works
  // without Resume.
  Deliver(u"checked.bin", "wrong!!");
  DownloadRes* res = mDownloader->FindResource(u"checked.bin");
  // The record drops back to zero finished bytes, the failure is logged once and nothing reaches
  // the store.
  EXPECT_EQ(res->mFinished, 0u);
  EXPECT_EQ(log.CountStartingWith("[DL] Bad checksum : checked.bin - "), 1) << log.All();
  EXPECT_FALSE(std::filesystem::exists(mFolder.Path() / "store" / "checked.bin"));
  // After the reset, delivering the right bytes stores them.
  Deliver(u"checked.bin", "correct");
  EXPECT_EQ(Stored("checked.bin"), "correct");
  mDownloader->DeleteTask(task);
}

TEST_F(DownloadTasks, EmptyResourceIsStoredAtOnce) {
  Build({{"empty.bin", "", "g"}});
  IDownloadTask* task = mDownloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  task->Add(u"empty.bin", nullptr);
  task->Resume();
  // A zero-length record completes without any delivery, and the progress reads 1.0 with no clock
  // step.
  EXPECT_EQ(task->GetProgress(), 1.0f);
  EXPECT_TRUE(std::filesystem::exists(mFolder.Path() / "store" / "empty.bin"));
  mDownloader->DeleteTask(task);
}

// Manifest names come from outside: one that would leave the store in any form is refused.
TEST_F(DownloadTasks, ManifestNamesThatLeaveTheStoreAreRefused) {
  Build({{"inside.bin", "in", "g"},
         {"/abs/posix.bin", "a", "g"},
         {"\\abs\\backslash.bin", "b", "g"},
         {"c:\\drive.bin", "c", "g"},
         {"..\\..\\up.bin", "d", "g"}});
  LogCapture log;
  IDownloadTask* bare = mDownloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  // Resources and RefusedNames exist only on the concrete DownloadTask.
  DownloadTask* task = static_cast<DownloadTask*>(bare);
  task->AddAll();
  // Only inside.bin is kept: the slash-rooted, backslash-rooted, drive-letter and ".." names are
  // refused, each with a log line.
  ASSERT_EQ(task->Resources().size(), 1u);
  EXPECT_TRUE(task->Resources()[0]->mName.Equals(u"inside.bin"));
  EXPECT_EQ(task->RefusedNames().size(), 4u);
  EXPECT_EQ(log.CountStartingWith("[DL] Refused resource name : "), 4) << log.All();
  mDownloader->DeleteTask(bare);
}

// A resource served compressed (or scrambled) is stored expanded with the digest of what is
// stored: the manifest's digest describes bytes that no longer exist in the store.
TEST_F(DownloadTasks, AnExpandedResourceCarriesTheDigestOfWhatIsStored) {
  const std::string content(5000, 'z');
  MemoryBlock block;
  block.Assign(content.data(), _dword(content.size()), true);
  ASSERT_TRUE(CompressBlock(block, false));
  // The manifest entry's bytes are the compressed block itself.
  Build({{"packed.bin", Bytes(block), "g"}});
  // GetInfo below asks the manager, which has this hash archive created first.
  ASSERT_NE(mManager->CreateHashArchive(u"", mFolder.Text("store.zod"), 64), nullptr);
  IDownloadTask* task = mDownloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  task->Add(u"packed.bin", nullptr);
  Deliver(u"packed.bin", Bytes(block));
  _dword size = 0;
  ResourceInfo info;
  ASSERT_TRUE(mManager->GetInfo(u"packed.bin", size, info));
  // Size and digest are those of the 5000 expanded bytes, not of the compressed block that was
  // delivered.
  EXPECT_EQ(size, content.size());
  EXPECT_TRUE(info == DigestBuffer(content.data(), _dword(content.size())));
  mDownloader->DeleteTask(task);
}

struct Loaded {
  // Atomic because the callback runs from the copy downloader's rounds while the test polls the
  // count.
  std::atomic<int> calls{0};
};
void OnLoaded(IDownloadTask*, void* user) { ++static_cast<Loaded*>(user)->calls; }

TEST_F(DownloadTasks, LoadingPhaseRunsOnceAllResourcesAreCompleteThenProgressIsOne) {
  Build({{"load.bin", "payload", "g"}});
  Loaded loaded;
  IDownloadTask* task = mDownloader->CreateTask(_PRIORITY_NORMAL, 1, OnLoaded, &loaded);
  task->Add(u"load.bin", nullptr);
  // The bytes arrive before Resume.
  Deliver(u"load.bin", "payload");
  task->Resume();
  WaitPastProgressCache();
  EXPECT_EQ(task->GetProgress(), 0.0f) << "the stored value until the loading phase has run";
  mDownloader->CreateCopyDownloader(u""); // its idle rounds run the loading phase
  // Polls until the callback has run exactly once, within the limit of 5 passed to WaitFor.
  ASSERT_TRUE(WaitFor([&] { return loaded.calls.load() == 1; }, 5));
  EXPECT_EQ(task->GetProgress(), 1.0f);
  IDataStream* stream = task->GetStream(0);
  ASSERT_NE(stream, nullptr);
  // Stream 0 holds the resource's bytes in memory once the loading phase has run.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->GetBuffer()), stream->GetSize()), "payload");
  // The copy downloader is ended before the task is deleted.
  mDownloader->DeleteAllDownloaders();
  mDownloader->DeleteTask(task);
}

TEST_F(DownloadTasks, LeakedTasksAreReportedWhenTheDownloaderEnds) {
  LogCapture log;
  ResourceDownloader* other = mDownloader;
  other->CreateTaskBare(_PRIORITY_NORMAL, 1);
  other->CreateTaskBare(_PRIORITY_LOW, 1);
  // Releasing the downloader with two undeleted tasks logs the leak count once, along with two
  // lines of 76 dashes.
  other->Release();
  // A new downloader takes the released one's place in mDownloader for the fixture.
  mDownloader = new ResourceDownloader();
  EXPECT_EQ(log.Count("[RD] Caution! DownloadTask leaks : 2"), 1) << log.All();
  EXPECT_EQ(log.Count(std::string(76, '-')), 2);
}

} // namespace
} // namespace Zolva::Test
