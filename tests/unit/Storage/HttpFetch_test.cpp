// fetchUrl / fetchUrlStream / fetchUrlRange and web handles against nginx (whole files, ranges, keep-alive)
// and against the fault-injecting server (drops, stalls, redirects, error codes, headers).
#include "FaultServer.h"
#include "NetTestSupport.h"
#include "NginxServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>

namespace Zolva::Test {
namespace {

class NginxFetch : public ::testing::Test {
protected:
  void SetUp() override {
    // Tests are skipped, not failed, when NginxServer names a reason it cannot run.
    std::string why = NginxServer::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(mNginx.Start());
  }
  NginxServer mNginx;
};

TEST_F(NginxFetch, SynchronousFetchFillsTheSinkAndReportsOne) {
  struct Case {
    const char* name;
    std::size_t size;
  };
  // Sizes are 0, 1000 and 3 MiB + 17. The seed is the size, so each file has its own pattern.
  for (const Case& c : {Case{"empty.bin", 0}, Case{"small.bin", 1000}, Case{"big.bin", 3 * 1024 * 1024 + 17}}) {
    std::string body = PatternBytes(c.size, unsigned(c.size));
    mNginx.Put(c.name, body);
    MemoryBlock sink;
    // "stale" is placed in the sink first to show that the fetch replaces what the sink held
    // before.
    sink.Assign("stale", 5, true);
    float progress = -1.0f;
    EXPECT_EQ(fetchUrl(W(mNginx.Url(std::string("/") + c.name)), &sink, kWebNoTimeout, 0, -1, nullptr, u"", &progress),
              nullptr);
    EXPECT_EQ(progress, 1.0f) << c.name;
    EXPECT_TRUE(Bytes(sink) == body) << c.name;
  }
}

TEST_F(NginxFetch, MissingFileReportsZeroAndKeepsNoErrorPage) {
  MemoryBlock sink;
  float progress = 0.5f;
  // A 404 leaves progress at 0.0, and the server's error page is not kept in the sink.
  fetchUrl(W(mNginx.Url("/missing.bin")), &sink, 5000, 0, -1, nullptr, u"", &progress);
  EXPECT_EQ(progress, 0.0f);
  EXPECT_EQ(sink.Size(), 0u);
}

struct Delivery {
  std::string bytes;
  std::vector<_dword> offsets;
};
// Records each delivered piece and the offset that came with it, so the test can rebuild the range
// and check where the first piece landed.
void Collect(const void* data, _dword length, _dword offset, void* context1, void*) {
  Delivery* d = static_cast<Delivery*>(context1);
  d->offsets.push_back(offset);
  d->bytes.append(static_cast<const char*>(data), length);
}

TEST_F(NginxFetch, RangeFetchDeliversExactlyTheRange) {
  std::string body = PatternBytes(300000);
  mNginx.Put("pack.bin", body);
  struct Case {
    int begin;
    int end;
  };
  // End is exclusive: {299999, 300000} asks for the single last byte, and {0, 1} for the first.
  for (const Case& c : {Case{0, 1}, Case{65536, 131072}, Case{299999, 300000}, Case{1000, 250000}}) {
    Delivery d;
    float progress = 0.0f;
    fetchUrlRange(W(mNginx.Url("/pack.bin")), Collect, &d, nullptr, kWebNoTimeout, c.begin, c.end, nullptr, u"",
                  &progress);
    EXPECT_EQ(progress, 1.0f);
    EXPECT_TRUE(d.bytes == body.substr(std::size_t(c.begin), std::size_t(c.end - c.begin))) << c.begin;
    ASSERT_FALSE(d.offsets.empty());
    // The first offset is 0, so offsets count from the start of the range, not from the start of
    // the file.
    EXPECT_EQ(d.offsets.front(), 0u);
  }
}

TEST_F(NginxFetch, HandleIsReusedAcrossManyFetchesWithoutLeaks) {
  // Also the leak check: ASan reports anything the thousand transfers leave behind.
  mNginx.Put("a.txt", "alpha");
  WebHandle* handle = createWebHandle();
  ASSERT_NE(handle, nullptr);
  int good = 0;
  // The first 500 fetches share one handle. The next 500 pass nullptr and so use no shared handle.
  for (int i = 0; i < 500; ++i) {
    MemoryBlock sink;
    float progress = 0.0f;
    fetchUrl(W(mNginx.Url("/a.txt")), &sink, kWebNoTimeout, 0, -1, handle, u"", &progress);
    good += progress == 1.0f && Bytes(sink) == "alpha";
  }
  releaseWebHandle(handle);
  for (int i = 0; i < 500; ++i) {
    MemoryBlock sink;
    float progress = 0.0f;
    fetchUrl(W(mNginx.Url("/a.txt")), &sink, kWebNoTimeout, 0, -1, nullptr, u"", &progress);
    good += progress == 1.0f && Bytes(sink) == "alpha";
  }
  EXPECT_EQ(good, 1000);
}

TEST_F(NginxFetch, AsynchronousFetchCompletesOnItsWorker) {
  std::string body = PatternBytes(2 * 1024 * 1024);
  mNginx.Put("async.bin", body);
  MemoryBlock sink;
  float progress = 0.0f;
  // With kWebAsync the call returns a WorkerThread that the caller owns, and the fetch goes on in
  // the background.
  std::unique_ptr<WorkerThread> worker(
      fetchUrl(W(mNginx.Url("/async.bin")), &sink, kWebAsync, 0, -1, nullptr, u"", &progress));
  ASSERT_NE(worker, nullptr);
  // The progress value is read through readWebProgress while the worker may still be writing it.
  EXPECT_TRUE(WaitFor([&] { return readWebProgress(&progress) == 1.0f; }, 20));
  worker->Stop();
  EXPECT_TRUE(Bytes(sink) == body);
}

// ---- the fault-injecting server ---------------------------------------------------------

TEST(FaultFetch, AsynchronousFetchResumesAfterADroppedConnection) {
  FastTimings timings;
  std::string body = PatternBytes(200000);
  FaultServer server;
  ASSERT_TRUE(server.Start([&](const SeenRequest&, int index) {
    FaultReply reply = FaultServer::Serve(body);
    // Only the first response is cut short, so the retry must ask for the rest with a Range
    // header.
    if (index == 0) reply.dropAfter = 100000; // half the body, then the connection ends
    return reply;
  }));
  MemoryBlock sink;
  float progress = 0.0f;
  std::unique_ptr<WorkerThread> worker(fetchUrl(W(server.Url("/f")), &sink, kWebAsync, 0, -1, nullptr, u"", &progress));
  EXPECT_TRUE(WaitFor([&] { return readWebProgress(&progress) == 1.0f; }, 10));
  worker->Stop();
  EXPECT_TRUE(Bytes(sink) == body);
  std::vector<SeenRequest> seen = server.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Header("range"), "");
  // The second request starts at byte 100000, where the dropped connection ended.
  EXPECT_EQ(seen[1].Header("range"), "bytes=100000-");
}

TEST(FaultFetch, ServerThatCannotResumeMakesTheNextAttemptStartOver) {
  FastTimings timings;
  std::string body = PatternBytes(50000);
  FaultServer server;
  ASSERT_TRUE(server.Start([&](const SeenRequest&, int index) {
    FaultReply reply = FaultServer::Serve(body);
    // Each reply is the whole body with status 200, whatever Range is asked for.
    reply.honourRange = false; // always the whole body with 200
    if (index == 0) reply.dropAfter = 20000;
    return reply;
  }));
  MemoryBlock sink;
  float progress = 0.0f;
  std::unique_ptr<WorkerThread> worker(fetchUrl(W(server.Url("/f")), &sink, kWebAsync, 0, -1, nullptr, u"", &progress));
  EXPECT_TRUE(WaitFor([&] { return readWebProgress(&progress) == 1.0f; }, 10));
  worker->Stop();
  EXPECT_TRUE(Bytes(sink) == body); // never the first 20000 bytes twice
}

// A stream sink in memory that counts the starts-over the transfer asks for.
class StringStream : public WebStreamSink {
public:
  bool Append(const void* data, _dword length) override {
    text.append(static_cast<const char*>(data), length);
    return true;
  }
  _int64 Size() override { return _int64(text.size()); }
  // Restart empties the text, so bytes from before a start-over are not kept.
  bool Restart() override {
    text.clear();
    ++restarts;
    return true;
  }
  std::string text;
  int restarts = 0;
};

TEST(FaultFetch, StreamedFetchResumesRestartsAndKeepsOnlyTheResource) {
  FastTimings timings;
  std::string body = PatternBytes(200000);
  struct Case {
    const char* name;
    std::function<FaultReply(const SeenRequest&, int)> handler;
    std::string expected;
    int restarts;
    std::string secondRange; // the Range header of the second request
  };
  const Case cases[] = {
      {"dropped then resumed",
       [&](const SeenRequest&, int index) {
         FaultReply reply = FaultServer::Serve(body);
         if (index == 0) reply.dropAfter = 100000;
         return reply;
       },
       body, 0, "bytes=100000-"},
      {"server that cannot resume",
       [&](const SeenRequest&, int index) {
         FaultReply reply = FaultServer::Serve(body);
         reply.honourRange = false;
         if (index == 0) reply.dropAfter = 20000;
         return reply;
       },
       body, 1, "bytes=20000-"},
      {"redirect body is not the resource",
       [&](const SeenRequest& request, int) {
         // Any other path gets a 302 with the body "moved", and that body must not reach the
         // stream.
         if (request.path == "/end") return FaultServer::Serve(body);
         FaultReply reply = FaultServer::Serve("moved");
         reply.status = 302;
         reply.headers = {{"Location", "/end"}};
         return reply;
       },
       body, 0, ""},
  };
  for (const Case& c : cases) {
    FaultServer server;
    ASSERT_TRUE(server.Start(c.handler));
    StringStream stream;
    float progress = 0.0f;
    std::unique_ptr<WorkerThread> worker(
        fetchUrlStream(W(server.Url("/f")), &stream, kWebAsync, nullptr, u"", &progress));
    EXPECT_TRUE(WaitFor([&] { return readWebProgress(&progress) == 1.0f; }, 10)) << c.name;
    worker->Stop();
    // The message shows the size rather than the text, since the texts are 200000 bytes long.
    EXPECT_TRUE(stream.text == c.expected) << c.name << ": " << stream.text.size() << " bytes";
    EXPECT_EQ(stream.restarts, c.restarts) << c.name;
    std::vector<SeenRequest> seen = server.Requests();
    ASSERT_GE(seen.size(), 2u) << c.name;
    EXPECT_EQ(seen[1].Header("range"), c.secondRange) << c.name;
  }
}

TEST(FaultFetch, StreamedFetchOfAnErrorPageDeliversNothing) {
  FaultServer server;
  ASSERT_TRUE(server.Start([](const SeenRequest&, int) {
    FaultReply reply = FaultServer::Serve("<html>error</html>");
    reply.status = 404;
    return reply;
  }));
  StringStream stream;
  float progress = 0.5f;
  // kWebNoTimeout makes this a synchronous call with no worker.
  fetchUrlStream(W(server.Url("/x")), &stream, kWebNoTimeout, nullptr, u"", &progress);
  EXPECT_EQ(progress, 0.0f);
  EXPECT_EQ(stream.text, "");
}

TEST(FaultFetch, ErrorCodesReportZeroAndAsynchronousFetchRetriesUntilStopped) {
  FastTimings timings(1, 100);
  for (int status : {404, 500}) {
    FaultServer server;
    ASSERT_TRUE(server.Start([&](const SeenRequest&, int) {
      FaultReply reply = FaultServer::Serve("<html>error</html>");
      reply.status = status;
      return reply;
    }));
    MemoryBlock sink;
    float progress = 0.5f;
    fetchUrl(W(server.Url("/x")), &sink, kWebNoTimeout, 0, -1, nullptr, u"", &progress);
    // An error status leaves progress at 0.0 and the sink empty.
    EXPECT_EQ(progress, 0.0f) << status;
    EXPECT_EQ(sink.Size(), 0u) << status;

    std::unique_ptr<WorkerThread> worker(
        fetchUrl(W(server.Url("/x")), &sink, kWebAsync, 0, -1, nullptr, u"", &progress));
    // At least 4 requests show that the asynchronous fetch keeps retrying after each error, until
    // it is stopped.
    EXPECT_TRUE(WaitFor([&] { return server.RequestCount() >= 4; }, 5)) << status;
    Stopwatch watch;
    worker->Stop();
    // Stop must return within a second even while the worker is between retries.
    EXPECT_LT(watch.Seconds(), 1.0);
    EXPECT_NE(readWebProgress(&progress), 1.0f);
    EXPECT_EQ(sink.Size(), 0u) << "an error page must not become the resume base";
  }
}

// Serves `body` and sends nothing for `stallMs` after `after` bytes: on every request, or only
// on the first (so a retry gets the rest).
FaultServer::Handler Stalling(const std::string& body, long long after, int stallMs, bool firstOnly = false) {
  // The lambda captures by value, so the handler still holds the body after the caller's arguments
  // are gone.
  return [=](const SeenRequest&, int index) {
    FaultReply reply = FaultServer::Serve(body);
    if (!firstOnly || index == 0) {
      reply.stallAfter = after;
      reply.stallMs = stallMs;
    }
    return reply;
  };
}

TEST(FaultFetch, StopAbortsAStalledTransferPromptly) {
  // The stall lasts 60000 ms, far longer than the test allows, so only Stop can end the transfer
  // in time.
  FastTimings timings(30, 1000); // the stall rule must not be what ends it
  FaultServer server;
  ASSERT_TRUE(server.Start(Stalling(PatternBytes(100000), 1000, 60000)));
  LogCapture log;
  MemoryBlock sink;
  float progress = 0.0f;
  std::unique_ptr<WorkerThread> worker(fetchUrl(W(server.Url("/s")), &sink, kWebAsync, 0, -1, nullptr, u"", &progress));
  ASSERT_TRUE(WaitFor([&] { return server.RequestCount() == 1; }, 5));
  // The first bytes have arrived: the transfer now sits in the stall.
  ASSERT_TRUE(WaitFor([&] { return readWebProgress(&progress) > 0.0f; }, 5));
  Stopwatch watch;
  worker->Stop();
  double seconds = watch.Seconds();
  EXPECT_LT(seconds, 1.2) << "Stop took " << seconds << " s";
  // Exactly one abort message must be logged for the stopped worker.
  EXPECT_EQ(log.CountStartingWith("[WS] Web download aborted at thread 0x"), 1) << log.All();
  EXPECT_GT(readWebProgress(&progress), 0.0f);
  // Progress between 0 and 1 shows the 1000 bytes already received were counted but the transfer
  // did not finish.
  EXPECT_LT(readWebProgress(&progress), 1.0f);
}

TEST(FaultFetch, StalledTransferFailsAndTheRetryResumes) {
  FastTimings timings(1, 100); // 1 byte/s over 1 s instead of 10 s
  std::string body = PatternBytes(80000);
  FaultServer server;
  ASSERT_TRUE(server.Start(Stalling(body, 30000, 20000, true)));
  // Synchronous: one attempt that ends by the stall rule, progress below 1.
  MemoryBlock sink;
  float progress = 0.0f;
  Stopwatch watch;
  fetchUrl(W(server.Url("/s")), &sink, kWebNoTimeout, 0, -1, nullptr, u"", &progress);
  // libcurl averages the speed over a few seconds, so a burst delays the verdict somewhat.
  EXPECT_LT(watch.Seconds(), 12.0);
  EXPECT_LT(progress, 1.0f);
  EXPECT_EQ(sink.Size(), 30000u); // what arrived is kept as the resume base

  // Asynchronous: the stall fails the first attempt, the second resumes after 30000 bytes.
  FaultServer second;
  ASSERT_TRUE(second.Start(Stalling(body, 30000, 20000, true)));
  // The sink still holds the 30000 bytes from the synchronous attempt when the asynchronous fetch
  // starts.
  std::unique_ptr<WorkerThread> worker(fetchUrl(W(second.Url("/s")), &sink, kWebAsync, 0, -1, nullptr, u"", &progress));
  EXPECT_TRUE(WaitFor([&] { return readWebProgress(&progress) == 1.0f; }, 10));
  worker->Stop();
  EXPECT_TRUE(Bytes(sink) == body);
  ASSERT_EQ(second.RequestCount(), 2);
  // The second request asks for the rest of the body, starting at byte 30000.
  EXPECT_EQ(second.Requests()[1].Header("range"), "bytes=30000-");
}

TEST(FaultFetch, SynchronousTimeOutEndsTheAttempt) {
  FaultServer server;
  ASSERT_TRUE(server.Start(Stalling(PatternBytes(5000), 10, 20000)));
  MemoryBlock sink;
  float progress = 0.0f;
  Stopwatch watch;
  // The timeout argument 1000 must end the attempt; the server stalls 20000 ms after 10 bytes.
  fetchUrl(W(server.Url("/t")), &sink, 1000, 0, -1, nullptr, u"", &progress);
  EXPECT_LT(watch.Seconds(), 4.0);
  EXPECT_LT(progress, 1.0f);
}

// A chain /r0 -> /r1 -> ... -> /r<hops>, which serves "end".
FaultServer::Handler Chain(int hops, int status) {
  return [hops, status](const SeenRequest& request, int) {
    // Skips "/r" and parses the hop number: "/r3" gives 3.
    int at = std::atoi(request.path.c_str() + 2);
    if (at >= hops) return FaultServer::Serve("end");
    FaultReply reply = FaultServer::Serve("moved " + std::to_string(at));
    reply.status = status;
    reply.headers.push_back({"Location", "/r" + std::to_string(at + 1)});
    return reply;
  };
}

// A longer chain (a loop, most often) fails: its last redirect is never taken for the resource.
TEST(FaultFetch, RedirectChainsAreFollowedUpToEightHopsPerRequestedUrl) {
  struct Case {
    int hops;
    int status;
    std::string body;
    bool complete;
    int requests;
  };
  for (const Case& c : {Case{1, 301, "end", true, 2}, Case{3, 302, "end", true, 4}, Case{8, 303, "end", true, 9},
                        Case{9, 301, "", false, 9}, Case{20, 302, "", false, 9}}) {
    FaultServer server;
    ASSERT_TRUE(server.Start(Chain(c.hops, c.status)));
    MemoryBlock sink;
    float progress = 0.0f;
    WebTransferStats stats;
    fetchUrl(W(server.Url("/r0")), &sink, kWebNoTimeout, 0, -1, nullptr, u"", &progress, &stats);
    EXPECT_EQ(Bytes(sink), c.body) << c.hops;
    EXPECT_EQ(progress == 1.0f, c.complete) << c.hops;
    EXPECT_EQ(server.RequestCount(), c.requests) << c.hops;
    EXPECT_EQ(PermanentWebFailure(stats.error.load()) != nullptr, !c.complete) << c.hops;
  }
}

TEST(FaultFetch, HandleRemembersRedirectsForLaterRequests) {
  FaultServer server;
  ASSERT_TRUE(server.Start([](const SeenRequest& request, int) {
    if (request.path == "/old") {
      FaultReply reply = FaultServer::Serve("");
      reply.status = 302;
      reply.headers.push_back({"Location", "/new"});
      return reply;
    }
    return FaultServer::Serve("content of " + request.path);
  }));
  WebHandle* handle = createWebHandle();
  for (int i = 0; i < 3; ++i) {
    MemoryBlock sink;
    float progress = 0.0f;
    // The handle remembers that /old leads to /new, so later fetches through it go straight to
    // /new.
    fetchUrl(W(server.Url("/old")), &sink, kWebNoTimeout, 0, -1, handle, u"", &progress);
    EXPECT_EQ(Bytes(sink), "content of /new");
  }
  EXPECT_EQ(resolveWebRedirect(handle, W(server.Url("/old"))), W(server.Url("/new")));
  releaseWebHandle(handle);
  std::vector<SeenRequest> seen = server.Requests();
  // Four requests in all: /old once, then /new for each of the three fetches.
  ASSERT_EQ(seen.size(), 4u); // /old once, then straight to /new
  EXPECT_EQ(seen[0].path, "/old");
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].path, "/new");
}

TEST(FaultFetch, RedirectsToOtherSchemesAreRefused) {
  std::filesystem::path secret = std::filesystem::temp_directory_path() / "zolva-net-secret.txt";
  std::ofstream(secret) << "LOCAL-SECRET";
  // A file URL has three slashes before a POSIX path and before a drive letter alike.
  std::string path = std::filesystem::absolute(secret).generic_string();
  // generic_string gives forward slashes; a drive-letter path needs the third slash added.
  std::string fileUrl = path.starts_with("/") ? "file://" + path : "file:///" + path;
  for (const std::string& target : {fileUrl, std::string("ftp://127.0.0.1/x"), std::string("gopher://127.0.0.1/x")}) {
    FaultServer server;
    ASSERT_TRUE(server.Start([&](const SeenRequest&, int) {
      FaultReply reply = FaultServer::Serve("redirect page");
      reply.status = 302;
      reply.headers.push_back({"Location", target});
      return reply;
    }));
    MemoryBlock sink;
    float progress = 0.0f;
    WebTransferStats stats;
    fetchUrl(W(server.Url("/go")), &sink, kWebNoTimeout, 0, -1, nullptr, u"", &progress, &stats);
    // A refused redirect leaves the sink empty: the page that carried the redirect is not stored.
    EXPECT_EQ(Bytes(sink), "") << target << ": the refused redirect's page is not the resource";
    EXPECT_NE(PermanentWebFailure(stats.error.load()), nullptr) << target;
    EXPECT_NE(progress, 1.0f) << target;
    // Only the first request reaches the server, because the redirect target is never fetched.
    EXPECT_EQ(server.RequestCount(), 1) << target;
    // Asked for directly, other schemes are refused as well.
    fetchUrl(W(target), &sink, kWebNoTimeout, 0, -1, nullptr, u"", &progress);
    EXPECT_EQ(Bytes(sink).find("LOCAL-SECRET"), std::string::npos) << target;
    EXPECT_NE(progress, 1.0f) << target;
  }
  std::filesystem::remove(secret);
}

TEST(FaultFetch, HostCookieAndExtraHeadersReachTheServer) {
  FaultServer server;
  ASSERT_TRUE(server.Start([](const SeenRequest&, int) { return FaultServer::Serve("ok"); }));
  WebHandle* handle = createWebHandle();
  addWebHeader(handle, u"X-Zolva: first");
  addWebHeader(handle, u"");
  MemoryBlock sink;
  float progress = 0.0f;
  // The cookie text is used only for this request, so the second request carries no cookie.
  fetchUrl(W(server.Url("/h")), &sink, kWebNoTimeout, 0, -1, handle, u"session=abc; token=\r\nX-Injected: 1",
           &progress);
  addWebHeader(handle, u"X-Later: second");
  fetchUrl(W(server.Url("/h")), &sink, kWebNoTimeout, 0, -1, handle, u"", &progress);
  releaseWebHandle(handle);
  std::vector<SeenRequest> seen = server.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Header("host"), "127.0.0.1:" + std::to_string(server.Port()));
  // The CR and LF are dropped from the cookie text, so "X-Injected: 1" stays inside the cookie
  // value and does not become a header of its own.
  EXPECT_EQ(seen[0].Header("cookie"), "session=abc; token=X-Injected: 1");
  EXPECT_EQ(seen[0].Header("x-injected"), "");
  EXPECT_EQ(seen[0].Header("x-zolva"), "first");
  // The user agent sent is fixed and does not depend on the handle.
  EXPECT_EQ(seen[0].Header("user-agent"), "libcurl-agent/1.0");
  EXPECT_EQ(seen[1].Header("cookie"), "");
  EXPECT_EQ(seen[1].Header("x-later"), "second");
}

TEST(FaultFetch, RangeIgnoredByTheServerDeliversNothing) {
  FaultServer server;
  ASSERT_TRUE(server.Start([](const SeenRequest&, int) {
    FaultReply reply = FaultServer::Serve(PatternBytes(10000));
    reply.honourRange = false;
    return reply;
  }));
  Delivery d;
  // The server answers 200 with the whole file instead of the range, and in that case nothing may
  // be delivered to the callback.
  fetchUrlRange(W(server.Url("/p")), Collect, &d, nullptr, kWebNoTimeout, 100, 200, nullptr, u"", nullptr);
  EXPECT_TRUE(d.bytes.empty()) << "the whole file must not land at the range's place";
}

TEST(FaultFetch, LongTextsAreCutTo1023Bytes) {
  FaultServer server;
  ASSERT_TRUE(server.Start([](const SeenRequest&, int) { return FaultServer::Serve("ok"); }));
  // 3000 UTF-16 units of cookie text must reach the server cut to exactly 1023 bytes.
  std::u16string cookie(3000, u'c');
  MemoryBlock sink;
  fetchUrl(W(server.Url("/c")), &sink, kWebNoTimeout, 0, -1, nullptr, cookie.c_str(), nullptr);
  ASSERT_EQ(server.RequestCount(), 1);
  EXPECT_EQ(server.Requests()[0].Header("cookie").size(), 1023u);
}

} // namespace
} // namespace Zolva::Test
