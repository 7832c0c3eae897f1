// zpack fetch: one asynchronous fetchUrlStream into a file, with a progress line on a terminal.
// The worker retries failed attempts once a second (resuming); Ctrl-C stops it cleanly.
#include "NetCommands.h"
#include "OutputFile.h"
#include "ToolSupport.h"

#include "Storage/HttpFetch.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace ZPack {

using namespace Zolva;

namespace {

const Command kCommands[] = {
    {"fetch", "URL OUT [--header \"Name: value\"]... [--cookie TEXT] [--retries N] [--stall-timeout S]",
     "download one URL (http or https) into a file",
     "  --header \"Name: value\"   an extra request header (repeatable)\n"
     "  --cookie TEXT            sent as the Cookie header; never printed\n" ZPACK_GIVE_UP_HELP
     "\nOUT appears only once the body is complete; a device or pipe (such as /dev/null) is\n"
     "written as it stands.\n"
     "Failed attempts are retried once a second, resuming after the bytes already received;\n"
     "an HTTP error status (400-599), a malformed URL, a redirect to another scheme, a\n"
     "redirect loop or a reply that is not HTTP ends the command at once. Ctrl-C stops the\n"
     "transfer. A password in the URL is never printed.\n"
     "Exit status 0 only when the whole body arrived with a status outside 400-599.\n",
     RunFetch},
    {"download",
     "--manifest M.zoc --pack URL [--into DIR | --into-pack PACK.zod] [--group G | --needed | --all] "
     "[--connections N] [--password P] [--pack-password P] [--retries N] [--stall-timeout S]",
     "fetch and verify the resources a manifest lists from a pack on a web server",
     "  --manifest M.zoc    the manifest (binary or text) that places every resource in the pack\n"
     "  --pack URL          the pack file on the server (http or https)\n"
     "  --into DIR          store the resources as files in this folder (default: the current one)\n"
     "  --into-pack P.zod   store them in this hashed pack (made when missing)\n"
     "  --group G           only the resources of group G (also those of group \"needed\")\n"
     "  --needed            only the resources of group \"needed\"\n"
     "  --all               every resource (the default)\n"
     "  --connections N     parallel connections to the pack (1 to 16, default 2)\n"
     "  --password P        the password of the pack given with --into-pack\n"
     "  --pack-password P   the password the pack on the server is scrambled with (default: none)\n" ZPACK_GIVE_UP_HELP
     "\nEvery resource is checked against the manifest's digest and fetched again when it does\n"
     "not match. Resources already present are checked too: a damaged copy is fetched again; a\n"
     "copy stored expanded in a folder cannot be compared and is kept. A manifest name that\n"
     "would leave the destination (an absolute path, a drive, \"..\") is refused. A resource\n"
     "stored expanded or unscrambled carries the digest of what is stored, so the pack passes\n"
     "'zpack pack verify' with the same --password. Exit status 0 when all are stored.\n",
     RunDownload},
};

bool IsWebUrl(const std::string& url) {
  auto starts = [&](const char* prefix) {
    std::size_t n = std::char_traits<char>::length(prefix);
    if (url.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

// The body goes straight into OUT as it arrives, so a large file costs no memory. A regular
// file is written under a temporary name and renamed into place only when complete, so a
// failure never leaves a partial OUT; anything else (a device, a FIFO) is written in place. A
// failed write sticks: no later attempt may resume after bytes that never arrived, and the
// command gives up instead of retrying.
//
// The transfer hands over at most 16 KiB at a time; the bytes are gathered into batches of
// 1 MiB so that the system is called once per batch instead of once per piece. A slow body is
// still passed on at least every 200 ms, so a reader on a pipe is not kept waiting.
class FileSink : public WebStreamSink {
public:
  explicit FileSink(const std::string& path) : mPath(path) { mBatch.reserve(kBatchBytes); }

  bool Open() { return mOutput.Create(mPath); }
  bool Append(const void* data, _dword length) override {
    if (mFailed.load()) return false;
    const _byte* bytes = static_cast<const _byte*>(data);
    if (mBatch.size() + length > kBatchBytes && !Flush()) return false;
    if (length >= kBatchBytes) {
      if (!Put(bytes, length)) return false;
    } else {
      mBatch.insert(mBatch.end(), bytes, bytes + length);
    }
    mSize.fetch_add(length);
    if (mBatch.size() >= kBatchBytes || std::chrono::steady_clock::now() - mFlushed >= kBatchAge) return Flush();
    return true;
  }
  _int64 Size() override { return mSize.load(); }
  bool Restart() override {
    mBatch.clear();
    mSize.store(0);
    // Bytes already passed to a device or pipe cannot be taken back.
    if (mOutput.IsDirect() && mPassedOn > 0) mRewindFailed.store(true);
    if (mFailed.load() || mRewindFailed.load() || (!mOutput.IsDirect() && !mOutput.Restart())) {
      mFailed.store(true);
      return false;
    }
    mPassedOn = 0;
    return true;
  }
  bool Failed() const { return mFailed.load(); }
  // The server could not resume after a drop, and OUT cannot start over.
  bool RewindFailed() const { return mRewindFailed.load(); }
  // Only once the transfer thread has stopped.
  bool Commit() { return !mFailed.load() && Flush() && mOutput.Commit(); }

private:
  static constexpr std::size_t kBatchBytes = 1 << 20;
  static constexpr std::chrono::milliseconds kBatchAge{200};

  bool Put(const _byte* data, _dword length) {
    if (!mOutput.Write(data, length)) {
      mFailed.store(true);
      return false;
    }
    mPassedOn += length;
    return true;
  }
  bool Flush() {
    mFlushed = std::chrono::steady_clock::now();
    if (mBatch.empty()) return !mFailed.load();
    bool written = Put(mBatch.data(), _dword(mBatch.size()));
    mBatch.clear();
    return written;
  }

  std::string mPath;
  OutputFile mOutput;
  std::vector<_byte> mBatch;
  _int64 mPassedOn = 0; // bytes handed to OUT
  std::chrono::steady_clock::time_point mFlushed = std::chrono::steady_clock::now();
  std::atomic<_int64> mSize{0};
  std::atomic<bool> mFailed{false};
  std::atomic<bool> mRewindFailed{false};
};

} // namespace

const Command& FetchCommand() { return kCommands[0]; }
const Command& DownloadCommand() { return kCommands[1]; }

CommandGroup NetCommands() { return CommandGroup{kCommands, sizeof(kCommands) / sizeof(kCommands[0])}; }

bool IsWebUrlText(const std::string& url) { return IsWebUrl(url); }

int RunFetch(const Arguments& arguments) {
  const Command& command = FetchCommand();
  std::vector<std::string> names = {"--header", "--cookie"};
  names.insert(names.end(), kGiveUpOptions.begin(), kGiveUpOptions.end());
  ValueOptions options = TakeValues(arguments, names);
  if (!options.problem.empty()) return UsageError(command, options.problem.c_str());
  GiveUpRules rules;
  if (!ReadGiveUpRules(options, rules, options.problem)) return UsageError(command, options.problem.c_str());
  ParsedArguments parsed = ParseArguments(options.rest, {});
  if (!parsed.unknownFlag.empty()) return UsageError(command, ("unknown option " + parsed.unknownFlag).c_str());
  if (parsed.positionals.size() != 2) return UsageError(command, "needs a URL and an output file");
  const std::string& url = parsed.positionals[0];
  const std::string& out = parsed.positionals[1];
  if (!IsWebUrl(url)) return UsageError(command, "only http:// and https:// URLs are fetched");
  for (const auto& entry : options.values)
    if (entry.first == "--header" && entry.second.find(':') == std::string::npos)
      return UsageError(command, "a header is \"Name: value\"");

  QuietEngineOutput();
  // Opened before Ctrl-C is caught: a FIFO waits here for its reader, and Ctrl-C must still end
  // that wait (nothing has been written yet).
  FileSink sink(out);
  if (!sink.Open()) return Fail("fetch", out, "cannot write the file");
  InstallInterruptFlag();
  WebHandle* handle = createWebHandle();
  if (handle == nullptr) return Fail("fetch", RedactUrl(url), "the transfer library is not available");
  for (const auto& entry : options.values)
    if (entry.first == "--header") addWebHeader(handle, Wide(entry.second));
  float progress = 0.0f;
  WebTransferStats stats;
  auto start = std::chrono::steady_clock::now();
  std::unique_ptr<WorkerThread> worker(
      fetchUrlStream(Wide(url), &sink, kWebAsync, handle, Wide(options.Last("--cookie")), &progress, &stats));
  if (!worker) {
    releaseWebHandle(handle);
    return Fail("fetch", RedactUrl(url), "cannot start the transfer thread");
  }

  StatusLine status;
  std::string failure;
  int shownAttempts = 0;
  StallWatch stall(rules.stallSeconds);
  for (;;) {
    if (readWebProgress(&progress) == 1.0f) break;
    int code = stats.status.load();
    if (stats.attempts.load() > 0 && code >= 400 && code <= 599) {
      failure = "the server answered HTTP " + std::to_string(code);
      break;
    }
    if (stats.attempts.load() > 0) {
      if (const char* permanent = PermanentWebFailure(stats.error.load())) {
        failure = permanent;
        break;
      }
    }
    if (stats.attempts.load() > rules.retries) {
      failure = "gave up after " + std::to_string(stats.attempts.load()) + " failed attempts";
      break;
    }
    if (stall.Stalled(double(stats.received.load()))) {
      failure = "gave up: less than 1 KiB arrived in " + std::to_string(rules.stallSeconds) + " s";
      break;
    }
    if (sink.RewindFailed()) {
      failure = "the server cannot resume and the output cannot start over";
      break;
    }
    if (sink.Failed()) {
      failure = "cannot write the file";
      break;
    }
    if (Interrupted()) {
      failure = "interrupted";
      break;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double received = double(stats.received.load());
    double total = double(stats.total.load());
    std::string line = ByteText(received);
    if (total > 0) {
      char percent[16];
      std::snprintf(percent, sizeof percent, "%5.1f%%", 100.0 * received / total);
      line += " / " + ByteText(total) + "  " + percent;
    }
    if (seconds > 0) line += "  " + ByteText(received / seconds) + "/s";
    int attempts = stats.attempts.load();
    if (attempts > 0) line += "  (retrying, " + std::to_string(attempts) + " failed)";
    shownAttempts = attempts;
    status.Show(line);
    for (int i = 0; i < 10 && readWebProgress(&progress) != 1.0f && !Interrupted(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  worker->Stop(); // the sink may be committed only after this
  worker.reset();
  releaseWebHandle(handle);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (failure.empty()) {
    status.Show(ByteText(double(sink.Size())) + "  100.0%  " +
                ByteText(seconds > 0 ? double(sink.Size()) / seconds : 0.0) + "/s");
  }
  status.Finish();
  (void)shownAttempts;
  if (!failure.empty()) {
    ClearEngineMessage();
    return Fail("fetch", sink.Failed() && !sink.RewindFailed() ? out : RedactUrl(url), failure);
  }
  if (!sink.Commit()) return Fail("fetch", out, "cannot write the file");
  return kExitOk;
}

} // namespace ZPack
