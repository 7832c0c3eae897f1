// The chunked downloader's controls and choices: which chunk an idle downloader takes, pausing,
// the request listing and hook, the speed figures, the copy downloader's folder mode, and
// whole-file requests that cannot be served.
#include "PackFixture.h"

#include "Storage/LockScope.h"
#include "Storage/ResourceDownloader.h"

#include <algorithm>
#include <tuple>

namespace Zolva::Test {
namespace {

class ResourceControl : public DownloaderFixture {
protected:
  bool Complete(IDownloadTask* task, double seconds = 20) {
    return WaitFor([&] { return task->GetProgress() == 1.0f; }, seconds);
  }
  std::filesystem::path WritePack() {
    std::filesystem::path path = mFolder.Path() / "server.zod";
    WriteFileBytes(path, mPack);
    return path;
  }
};

using Listed = std::tuple<std::string, int, _dword, _dword, _dword>; // source, length, finished, kind, priority
struct Announced {
  std::vector<std::pair<std::string, IDownloadTask*>> calls;
};
Announced* gAnnounced = nullptr;
void Hook(const char16_t* source, IDownloadTask* task) {
  if (gAnnounced != nullptr) gAnnounced->calls.push_back({WString(source).ToUtf8(), task});
}
void Collect(const char16_t* source, int length, _dword finished, _dword kind, _dword priority, void* user) {
  static_cast<std::vector<Listed>*>(user)->push_back({WString(source).ToUtf8(), length, finished, kind, priority});
}

TEST_F(ResourceControl, ListRequestsShowsKindedTasksAboveTheLowestPriorityAndAnnounceCallsTheHook) {
  Build(MixedItems());
  Announced announced;
  gAnnounced = &announced;
  mDownloader->SetRequestHook(Hook);
  struct Made {
    _dword priority, kind;
    std::vector<const char16_t*> names;
    IDownloadTask* task;
  };
  std::vector<Made> made = {{_PRIORITY_LOW, 2, {u"d/tail.bin"}, nullptr},
                            {_PRIORITY_HIGH, 1, {u"a/first.bin", u"c/small1.txt"}, nullptr},
                            {_PRIORITY_NORMAL, 0, {u"b/large.bin"}, nullptr}, // kind 0: not listed
                            {_PRIORITY_LOW0, 3, {u"a/edge.bin"}, nullptr}}; // priority 0: not listed
  for (Made& m : made) {
    m.task = mDownloader->CreateTaskBare(m.priority, m.kind);
    m.task->Suspend();
    for (const char16_t* name : m.names) m.task->Add(name, nullptr);
  }
  EXPECT_EQ(announced.calls.size(), 5u) << "the hook sees every resource request";

  std::vector<Listed> listed;
  mDownloader->ListRequests(Collect, &listed);
  IDownloadTask* high = made[1].task;
  IDownloadTask* low = made[0].task;
  std::vector<Listed> expected = {
      {high->GetResourceSource(0).ToUtf8(), 65500, 0u, 1u, 3u},
      {high->GetResourceSource(1).ToUtf8(), 38, 0u, 1u, 3u},
      {low->GetResourceSource(0).ToUtf8(), 70000, 0u, 2u, 1u},
  };
  EXPECT_EQ(listed, expected);

  // A task moved down to priority 0 leaves the listing; moved up, it comes first.
  high->SetPriority(_PRIORITY_LOW0);
  low->SetPriority(_PRIORITY_HIGH);
  listed.clear();
  mDownloader->ListRequests(Collect, &listed);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(std::get<4>(listed[0]), 3u);

  announced.calls.clear();
  EXPECT_EQ(high->Announce(), 2u);
  ASSERT_EQ(announced.calls.size(), 2u);
  EXPECT_EQ(announced.calls[0].first, high->GetResourceSource(0).ToUtf8());
  EXPECT_EQ(announced.calls[1].first, high->GetResourceSource(1).ToUtf8());
  EXPECT_EQ(announced.calls[0].second, high);
  gAnnounced = nullptr;
  mDownloader->DeleteAllTasks();
}

TEST_F(ResourceControl, SpeedAveragesTheNewestBucketsAndNeverMoreThanTen) {
  Build(MixedItems());
  mDownloader->CreateCopyDownloader(W(WritePack().string()));
  mDownloader->CreateFullTask();
  IDownloadTask* task = mDownloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  task->AddAll();
  task->Resume();
  ASSERT_TRUE(Complete(task));
  // Every byte arrived within the last few seconds, so any window of 9 or more seconds holds
  // all of them; windows above 10 seconds count as 10.
  double kib = double(mPack.size()) / 1024.0;
  for (_dword seconds : {9u, 10u, 20u, 1000u})
    EXPECT_FLOAT_EQ(mDownloader->GetSpeed(seconds), float(kib / std::min(seconds, 10u))) << seconds;
  EXPECT_EQ(mDownloader->GetTotalBytes(), _dword(mPack.size()));
  mDownloader->ResetTotalBytes();
  EXPECT_EQ(mDownloader->GetTotalBytes(), 0u);
  EXPECT_FLOAT_EQ(mDownloader->GetSpeed(10), float(kib / 10)) << "the speed keeps its own record";
  mDownloader->DeleteTask(task);
}

// Pause holds the downloaders that have a root (the pack); the one for absolute URLs goes on.
TEST_F(ResourceControl, PauseHoldsPackDownloadersUntilResumed) {
  Build(MixedItems());
  FaultServer server;
  ASSERT_TRUE(server.Start([](const SeenRequest&, int) { return FaultServer::Serve("fresh news"); }));
  mDownloader->CreateCopyDownloader(W(WritePack().string()));
  mDownloader->CreateWebDownloader(u"");
  mDownloader->CreateFullTask();
  EXPECT_FALSE(mDownloader->IsPaused());
  mDownloader->Pause();
  EXPECT_TRUE(mDownloader->IsPaused());
  IDownloadTask* task = mDownloader->CreateTaskBare(_PRIORITY_HIGH, 1);
  task->AddAll();
  task->Add(W(server.Url("/news.txt")), u"news.txt");
  task->Resume();
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(mFolder.Path() / "store" / "news.txt"); }, 10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(mDownloader->GetTotalBytes(), 10u) << "only the URL source moved while paused";
  EXPECT_LT(task->GetProgress(), 1.0f);
  mDownloader->Resume();
  EXPECT_FALSE(mDownloader->IsPaused());
  ASSERT_TRUE(Complete(task));
  EXPECT_TRUE(AllStored());
  mDownloader->DeleteTask(task);
}

TEST_F(ResourceControl, CopyDownloaderOnAFolderServesResourcesOutsideThePack) {
  Build(MixedItems());
  std::filesystem::path source = mFolder.Path() / "source";
  std::string deep = PatternBytes(300000, 9);
  std::filesystem::create_directories(source / "extra" / "sub");
  WriteFileBytes(source / "extra" / "readme.txt", "read me");
  WriteFileBytes(source / "extra" / "sub" / "deep.bin", deep);
  IDownloader* folder = mDownloader->CreateCopyDownloader(W(source.string()));
  EXPECT_EQ(folder->GetRoot(), W(source.string()));
  IDownloadTask* task = mDownloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  task->Add(u"extra/readme.txt", nullptr); // names the manifest does not know
  task->Add(u"extra\\sub\\deep.bin", nullptr);
  task->Resume();
  ASSERT_TRUE(Complete(task));
  EXPECT_EQ(Stored("extra/readme.txt"), "read me");
  EXPECT_TRUE(Stored("extra/sub/deep.bin") == deep);
  EXPECT_EQ(mDownloader->GetTotalBytes(), _dword(7 + deep.size()));
  mDownloader->DeleteTask(task);
}

// A file that cannot be had (missing on the server) is asked for again after a pause, not in a
// tight loop; the other resources of the task are not held up by it.
TEST_F(ResourceControl, AFailingWholeFileIsRetriedAfterAPause) {
  FastTimings timings(1, 200);
  FaultServer server;
  ASSERT_TRUE(server.Start([](const SeenRequest& request, int) {
    FaultReply reply = FaultServer::Serve("present");
    if (request.path == "/missing.txt") reply.status = 404;
    return reply;
  }));
  mDownloader->CreateWebDownloader(W(server.Url("")));
  IDownloadTask* task = mDownloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  task->Add(u"missing.txt", nullptr);
  task->Resume();
  ASSERT_TRUE(WaitFor([&] { return server.RequestCount() >= 1; }, 5));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  int asked = server.RequestCount();
  EXPECT_GE(asked, 2);
  EXPECT_LE(asked, 8) << "asked again without a pause";
  EXPECT_EQ(task->GetFinishedBytes(), 0u);
  mDownloader->DeleteTask(task);
}

// A pack downloader cannot fetch a resource by name: it says so once for that resource and goes
// on with the pack's chunks.
TEST_F(ResourceControl, AnUnknownFileOnAPackDownloaderIsReportedOnceAndHoldsNothingUp) {
  Build(MixedItems());
  FaultServer server;
  ASSERT_TRUE(server.Start([&](const SeenRequest&, int) { return FaultServer::Serve(mPack); }));
  LogCapture log;
  mDownloader->CreateWebDownloader(W(server.Url("/pack.zod?0")));
  mDownloader->CreateFullTask();
  IDownloadTask* task = mDownloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  task->Add(u"nowhere.txt", nullptr); // not in the manifest: not in the pack
  task->Add(u"a/edge.bin", nullptr);
  task->Resume();
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(mFolder.Path() / "store" / "a/edge.bin"); }, 10))
      << log.All();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(log.Count("[DL] Can not download unknown file : nowhere.txt"), 1) << log.All();
  EXPECT_EQ(server.RequestCount(), 2) << "chunks 0 and 1, once each";
  EXPECT_LT(task->GetProgress(), 1.0f);
  mDownloader->DeleteTask(task);
}

// With a High task whose only chunk is already being fetched and a Low task whose chunk nobody
// has asked for, an idle downloader joins the High task's chunk.
TEST_F(ResourceControl, AnIdleDownloaderJoinsTheHighTasksChunkBeforeALowTasksNewOne) {
  Build({{"high.bin", PatternBytes(1000, 1), "g"},
         {"pad.bin", PatternBytes(2 * _CHUNK_SIZE - 1000, 2), "g"},
         {"low.bin", PatternBytes(1000, 3), "g"}});
  FaultServer server;
  ASSERT_TRUE(server.Start([&](const SeenRequest&, int index) {
    FaultReply reply = FaultServer::Serve(mPack);
    if (index == 0) { // the first downloader's request hangs for a while
      reply.stallAfter = 0;
      reply.stallMs = 1500;
    }
    return reply;
  }));
  std::string packUrl = server.Url("/pack.zod?0");
  mDownloader->CreateWebDownloader(W(packUrl));
  mDownloader->CreateFullTask();
  IDownloadTask* high = mDownloader->CreateTaskBare(_PRIORITY_HIGH, 1);
  high->Suspend();
  high->Add(u"high.bin", nullptr);
  IDownloadTask* low = mDownloader->CreateTaskBare(_PRIORITY_LOW, 1);
  low->Suspend();
  low->Add(u"low.bin", nullptr);
  high->Resume();
  ASSERT_TRUE(WaitFor([&] { return server.RequestCount() == 1; }, 5));
  low->Resume();
  mDownloader->CreateWebDownloader(W(packUrl));
  ASSERT_TRUE(Complete(high));
  ASSERT_TRUE(Complete(low));
  std::vector<SeenRequest> seen = server.Requests();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0].Header("range"), "bytes=0-65535");
  EXPECT_EQ(seen[1].Header("range"), "bytes=0-65535") << "the second downloader took the Low chunk first";
  EXPECT_EQ(seen[2].Header("range"), "bytes=131072-132071"); // the pack ends there
  EXPECT_TRUE(Stored("low.bin") == mItems[2].bytes);
  mDownloader->DeleteTask(high);
  mDownloader->DeleteTask(low);
}

} // namespace
} // namespace Zolva::Test
