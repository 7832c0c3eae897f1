#pragma once
// The HTTP transfer operations every download goes through: fetchUrl (into a memory block) and
// fetchUrlRange (to a callback), synchronous on the caller's thread or asynchronous on a worker
// that retries once a second and resumes after the bytes it already holds; and reusable
// handles that carry extra headers and remember redirects. Only http and https are spoken,
// also for redirect targets, so a server cannot make the program read local files.
#include "Common/MemoryBlock.h"
#include "Storage/WorkerThread.h"

#include <atomic>

namespace Zolva {

// A libcurl easy handle with its state attached; opaque to callers.
using WebHandle = void;

// (data, length, offset of data[0] within this attempt's delivery, context1, context2)
using WebDataCallback = void (*)(const void* data, _dword length, _dword offset, void* context1, void* context2);

// Time-out values of fetchUrl / fetchUrlRange.
inline constexpr _dword kWebAsync = 0; // on a worker of its own, retried until done
inline constexpr _dword kWebNoTimeout = 0xFFFFFFFFu; // synchronous, no time-out

// The transfer's time limits. Tests shorten them; the program keeps the defaults.
struct WebTimings {
  long lowSpeedSeconds = 10; // below 1 byte/s for this long: the attempt fails (a stall)
  _dword retryDelayMs = 1000; // pause of an asynchronous fetch between attempts
  long connectTimeoutMs = 5000;
};
WebTimings& GetWebTimings();

// What a watching tool shows besides the progress value; written by the transfer thread.
struct WebTransferStats {
  std::atomic<_int64> received{0}; // bytes of the resource held so far (resume base included)
  std::atomic<_int64> total{-1}; // the resource's size when the server said so
  std::atomic<int> status{0}; // HTTP status of the last finished attempt (0: none)
  std::atomic<int> attempts{0}; // finished attempts
  std::atomic<int> error{0}; // transfer error of the last finished attempt (0: none)
};

// For a transfer error that no retry can mend (a refused scheme, a malformed URL, a redirect
// loop, a reply that is not HTTP): its description; otherwise null.
const char* PermanentWebFailure(int error);

// *progress becomes exactly 1.0 when the body has arrived with a status outside 400-599.
// Asynchronous (timeoutMs 0): returns the worker, which the caller stops and deletes (this
// cancels the transfer) before it touches the sink. Otherwise returns null after one attempt.
WorkerThread* fetchUrl(const char16_t* url, MemoryBlock* sink, _dword timeoutMs, _int64 rangeBegin, _int64 rangeEnd,
                       WebHandle* handle, const char16_t* cookie, float* progress, WebTransferStats* stats = nullptr);
// Receives a resource's bytes in arrival order as they come, for bodies too large to hold in
// memory. Called on the transfer thread.
class WebStreamSink {
public:
  virtual ~WebStreamSink() = default;
  // False fails the attempt (it is retried like any other failure).
  virtual bool Append(const void* data, _dword length) = 0;
  // Bytes held; the next attempt resumes after them.
  virtual _int64 Size() = 0;
  // The server cannot resume: drop everything held so that the next attempt starts over.
  virtual bool Restart() = 0;
};

// fetchUrl of the whole resource, with the bytes going to the sink instead of a memory block.
WorkerThread* fetchUrlStream(const char16_t* url, WebStreamSink* sink, _dword timeoutMs, WebHandle* handle,
                             const char16_t* cookie, float* progress, WebTransferStats* stats = nullptr);
// The bytes reach dataCallback instead; only bytes of a successful (2xx; 206 when a range was
// asked for) reply are delivered.
WorkerThread* fetchUrlRange(const char16_t* url, WebDataCallback dataCallback, void* context1, void* context2,
                            _dword timeoutMs, _int64 rangeBegin, _int64 rangeEnd, WebHandle* handle,
                            const char16_t* cookie, float* progress);

WebHandle* createWebHandle();
// Appends one "Name: value" line to the handle's extra headers (applied on its next transfer).
void addWebHeader(WebHandle* handle, const char16_t* line);
void releaseWebHandle(WebHandle* handle);
// Transfers on the handle whose request names no worker abort when this worker stops.
void setWebHandleWorker(WebHandle* handle, WorkerThread* worker);
// The newest recorded target of a requested URL (the URL itself when none); for tests and tools.
WString resolveWebRedirect(WebHandle* handle, const char16_t* url);

// The progress value as the transfer thread last wrote it.
float readWebProgress(const float* progress);

} // namespace Zolva
