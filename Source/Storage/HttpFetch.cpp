#include "Storage/HttpFetch.h"

#include "Common/Output.h"
#include "Common/StringEncoding.h"
#include "Common/StringFormatter.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace Zolva {

namespace {

// Texts reach libcurl as UTF-8 of at most 1023 bytes, cut at a character boundary. Line breaks
// are dropped so that a cookie or header text cannot add header lines of its own.
std::string CurlText(const char16_t* text) {
  std::string utf8 = WideToUtf8String(text != nullptr ? text : u"");
  utf8.erase(std::remove_if(utf8.begin(), utf8.end(), [](char c) { return c == '\r' || c == '\n'; }), utf8.end());
  if (utf8.size() > 1023) {
    std::size_t cut = 1023;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
    utf8.resize(cut);
  }
  return utf8;
}

bool IsWebScheme(const WString& url) { return url.StartsWith(u"http://", false) || url.StartsWith(u"https://", false); }

struct RedirectEntry {
  WString requestUrl;
  std::vector<WString> targets; // oldest first
};

constexpr std::size_t kMaxRedirectTargets = 8;
constexpr std::size_t kPieceSize = 1 << 20;
// Receive buffer of a stream's transfers. On loopback, 512 MiB into /dev/null took 0.63 s with
// 16 KiB, 0.41 s with 512 KiB and 0.37 s with 2 MiB (fewer, larger reads); the sink still gets
// the bytes in pieces of at most 16 KiB. libcurl caps the value at its own maximum (512 KiB
// before 7.88).
constexpr long kStreamBufferSize = 2 * 1024 * 1024;

struct WebHandleState {
  std::vector<RedirectEntry> redirects;
  curl_slist* headers = nullptr;
  bool headersApplied = false;
  WorkerThread* worker = nullptr;

  // False when the requested URL already has the most targets allowed.
  bool Record(const WString& requestUrl, const WString& target) {
    for (RedirectEntry& entry : redirects) {
      if (!entry.requestUrl.Equals(requestUrl)) continue;
      if (entry.targets.size() >= kMaxRedirectTargets) return false;
      entry.targets.push_back(target);
      return true;
    }
    redirects.push_back(RedirectEntry{requestUrl, {target}});
    return true;
  }

  WString Resolve(const WString& url) const {
    for (const RedirectEntry& entry : redirects)
      if (entry.requestUrl.Equals(url)) return entry.targets.empty() ? url : entry.targets.back();
    return url;
  }
};

WebHandleState* StateOf(CURL* handle) {
  char* state = nullptr;
  curl_easy_getinfo(handle, CURLINFO_PRIVATE, &state);
  return reinterpret_cast<WebHandleState*>(state);
}

struct WebRequest {
  WString url;
  MemoryBlock* sink = nullptr;
  WebStreamSink* stream = nullptr;
  WString cookie;
  WebDataCallback dataCallback = nullptr;
  void* context1 = nullptr;
  void* context2 = nullptr;
  WorkerThread* worker = nullptr;
  _dword timeoutMs = 0;
  float* progress = nullptr;
  WebTransferStats* stats = nullptr;
  _int64 received = 0; // bytes of the resource held (resume base)
  _dword delivered = 0;
  _int64 rangeBegin = 0; // 64-bit: packs grow past 2 GiB
  _int64 rangeEnd = -1;
  CURL* handle = nullptr;
  // Received bytes in arrival order, gathered into buffers of at least kPieceSize so that a
  // large body costs few allocations. A stream keeps only a redirect's body here, which is the
  // resource only when the redirect is not followed.
  std::vector<std::vector<_byte>> pieces;

  // Per attempt: the handle in use, whether a range was asked for, and whether the reply's
  // bytes are the resource's (-1 until the first bytes arrive).
  CURL* active = nullptr;
  bool rangeAsked = false;
  int keep = -1;
};

void StoreProgress(float* progress, float value) {
  if (progress != nullptr) std::atomic_ref<float>(*progress).store(value);
}

bool IsErrorCode(long code) { return code >= 400 && code <= 599; }

bool IsRedirectCode(long code) { return code == 301 || code == 302 || code == 303; }

bool IsRedirectReply(WebRequest* request) {
  long code = 0;
  curl_easy_getinfo(request->active, CURLINFO_RESPONSE_CODE, &code);
  return IsRedirectCode(code);
}

// Whether this attempt's reply carries the resource's bytes. A range asked for must come back
// as 206: a server that ignores it sends the whole file, which must not land at the range's
// place. Error pages never become resource bytes.
bool ReplyIsResource(WebRequest* request) {
  long code = 0;
  curl_easy_getinfo(request->active, CURLINFO_RESPONSE_CODE, &code);
  if (request->sink == nullptr && request->stream == nullptr)
    return code >= 200 && code <= 299 && (!request->rangeAsked || code == 206);
  return !IsErrorCode(code) && (!request->rangeAsked || code != 200);
}

size_t SinkWriter(char* data, size_t size, size_t count, void* user) {
  WebRequest* request = static_cast<WebRequest*>(user);
  size_t length = size * count;
  if (request->keep < 0) request->keep = ReplyIsResource(request) ? 1 : 0;
  if (request->keep == 0 || length == 0) return length;
  if (request->stream != nullptr && !IsRedirectReply(request)) {
    if (!request->stream->Append(data, _dword(length))) return 0; // fail the attempt
    request->delivered += _dword(length);
  } else if (request->sink != nullptr || request->stream != nullptr) {
    try {
      if (request->pieces.empty() || request->pieces.back().capacity() - request->pieces.back().size() < length) {
        request->pieces.emplace_back();
        request->pieces.back().reserve(std::max(kPieceSize, length));
      }
      request->pieces.back().insert(request->pieces.back().end(), data, data + length);
    } catch (const std::bad_alloc&) {
      return 0; // out of memory: fail the attempt
    }
  } else if (request->dataCallback != nullptr) {
    request->dataCallback(data, _dword(length), request->delivered, request->context1, request->context2);
    request->delivered += _dword(length);
  }
  return length;
}

int ProgressFunction(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  WebRequest* request = static_cast<WebRequest*>(user);
  if (total != 0 && request->progress != nullptr) {
    double value = double(request->received + now) / double(request->received + total);
    StoreProgress(request->progress, float(std::min(value, 0.9999)));
  }
  if (request->stats != nullptr) {
    request->stats->received.store(_int64(request->received) + now);
    if (total != 0) request->stats->total.store(_int64(request->received) + total);
  }
  if (request->worker != nullptr && request->worker->IsStopping()) {
    OutputTrace(u"[WS] Web download aborted at thread 0x%p",
                reinterpret_cast<void*>(static_cast<std::uintptr_t>(request->worker->GetThreadId())));
    return 42;
  }
  return 0;
}

WString EndpointText(CURL* handle, CURLINFO ipInfo, CURLINFO portInfo) {
  char* ip = nullptr;
  long port = 0;
  if (curl_easy_getinfo(handle, ipInfo, &ip) != CURLE_OK || ip == nullptr || *ip == 0) return WString(u"NA");
  curl_easy_getinfo(handle, portInfo, &port);
  return StringFormatter::Format(u"%ls:%d", Utf8ToWideString(ip).CStr(), int(port));
}

CURLcode RunAttempt(WebRequest* request, CURL* handle, long& code) {
  WebHandleState* state = StateOf(handle);
  WString url = request->url;
  if (state != nullptr) {
    if (state->headers != nullptr && !state->headersApplied) {
      curl_easy_setopt(handle, CURLOPT_HTTPHEADER, state->headers);
      state->headersApplied = true;
    }
    url = state->Resolve(request->url);
    if (request->worker == nullptr) request->worker = state->worker;
  }
  curl_easy_setopt(handle, CURLOPT_URL, CurlText(url).c_str());
  std::string cookie = CurlText(request->cookie);
  curl_easy_setopt(handle, CURLOPT_COOKIE, cookie.empty() ? nullptr : cookie.c_str());
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, request);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, SinkWriter);
  // A stream takes large bodies: bigger reads mean fewer calls into the system.
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE,
                   request->stream != nullptr ? kStreamBufferSize : long(CURL_MAX_WRITE_SIZE));
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, GetWebTimings().lowSpeedSeconds);
  if (request->progress != nullptr || request->worker != nullptr || request->stats != nullptr) {
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, ProgressFunction);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, request);
  } else {
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
  }

  // A reused handle keeps the previous transfer's range options: clear them first.
  curl_easy_setopt(handle, CURLOPT_RESUME_FROM_LARGE, curl_off_t(0));
  curl_easy_setopt(handle, CURLOPT_RANGE, nullptr);
  request->rangeAsked = false;
  request->delivered = 0;
  request->keep = -1;
  request->active = handle;
  _int64 start = _int64(request->rangeBegin) + request->received;
  if (start != 0 || request->rangeEnd != -1) {
    if (request->rangeEnd == -1) {
      curl_easy_setopt(handle, CURLOPT_RESUME_FROM_LARGE, curl_off_t(start));
      request->rangeAsked = true;
    } else if (start < request->rangeEnd) {
      std::string range =
          StringFormatter::Format(u"%lld-%lld", (long long)start, (long long)(request->rangeEnd - 1)).ToUtf8();
      curl_easy_setopt(handle, CURLOPT_RANGE, range.c_str());
      request->rangeAsked = true;
    }
  }
  long timeoutSeconds = 0;
  if (request->timeoutMs != kWebAsync && request->timeoutMs != kWebNoTimeout)
    timeoutSeconds = std::max<long>(long(request->timeoutMs / 1000), 1L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, timeoutSeconds);

  CURLcode result = curl_easy_perform(handle);
  code = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
  return result;
}

// Appends this attempt's pieces to the sink, growing it once.
void JoinPieces(WebRequest* request) {
  if (request->stream != nullptr) {
    for (std::vector<_byte>& piece : request->pieces)
      if (!piece.empty() && !request->stream->Append(piece.data(), _dword(piece.size()))) break;
    request->pieces.clear();
    request->received = request->stream->Size();
    return;
  }
  if (request->sink == nullptr) {
    request->pieces.clear();
    return;
  }
  _qword total = 0;
  for (const std::vector<_byte>& piece : request->pieces) total += piece.size();
  MemoryBlock& sink = *request->sink;
  _dword base = sink.Size();
  if (total > 0 && total + base <= 0xFFFFFFFFull && sink.ResizeKeep(_dword(base + total))) {
    _byte* at = sink.Data() + base;
    for (std::vector<_byte>& piece : request->pieces) {
      std::copy(piece.begin(), piece.end(), at);
      at += piece.size();
      std::vector<_byte>().swap(piece); // give the memory back as the sink fills
    }
  }
  request->pieces.clear();
  request->received = sink.Size();
}

bool performWebRequest(WebRequest* request) {
  if (request == nullptr) return true;
  CURL* handle = static_cast<CURL*>(request->handle);
  bool ownHandle = false;
  if (handle == nullptr) {
    handle = static_cast<CURL*>(createWebHandle());
    if (handle == nullptr) return false;
    ownHandle = true;
  }

  long code = 0;
  CURLcode result = RunAttempt(request, handle, code);
  bool refused = false;
  CURLcode failure = result;
  while (result == CURLE_OK && IsRedirectCode(code)) {
    char* location = nullptr;
    curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
    if (location == nullptr || *location == 0) break;
    WString target = Utf8ToWideString(location);
    if (!IsWebScheme(target)) {
      // Only http and https are followed: another scheme could read local files.
      refused = true;
      failure = CURLE_UNSUPPORTED_PROTOCOL;
      break;
    }
    WebHandleState* state = StateOf(handle);
    if (state == nullptr) break; // the final reply
    if (!state->Record(request->url, target)) {
      // A chain this long (a loop, most often): its last redirect is not the resource.
      refused = true;
      failure = CURLE_TOO_MANY_REDIRECTS;
      break;
    }
    // The redirect's own body is not the resource; bytes already in the sink still are, so
    // the follow-up resumes after them.
    request->pieces.clear();
    result = RunAttempt(request, handle, code);
    failure = result;
  }
  if (refused) request->pieces.clear();

  if (result == CURLE_RANGE_ERROR && (request->sink != nullptr || request->stream != nullptr)) {
    // The server cannot resume: start over with the whole resource on the next attempt.
    request->pieces.clear();
    if (request->sink != nullptr) request->sink->Reset();
    if (request->stream != nullptr) request->stream->Restart();
    request->received = 0;
  } else {
    JoinPieces(request);
  }
  bool success = result == CURLE_OK && !refused;
  if (request->stats != nullptr) {
    request->stats->received.store(request->received);
    request->stats->status.store(int(code));
    request->stats->error.store(int(failure));
    request->stats->attempts.fetch_add(1);
  }
  if (success) StoreProgress(request->progress, IsErrorCode(code) ? 0.0f : 1.0f);

  if (ownHandle) {
    OutputTrace(u"[WS] Web download finish : %ls <-> %ls (%d)",
                EndpointText(handle, CURLINFO_LOCAL_IP, CURLINFO_LOCAL_PORT).CStr(),
                EndpointText(handle, CURLINFO_PRIMARY_IP, CURLINFO_PRIMARY_PORT).CStr(), int(code));
    releaseWebHandle(handle);
  }
  return success && !IsErrorCode(code);
}

bool RetryJob(WorkerThread* worker, void* user, int) {
  WebRequest* request = static_cast<WebRequest*>(user);
  request->worker = worker;
  while (!worker->IsStopping()) {
    if (performWebRequest(request)) break;
    worker->Sleep(GetWebTimings().retryDelayMs);
  }
  delete request;
  return false;
}

void DropRequest(void* user) { delete static_cast<WebRequest*>(user); }

// The part of a request every front fills the same way; the fronts add where the bytes go.
WebRequest* NewRequest(const char16_t* url, _dword timeoutMs, WebHandle* handle, const char16_t* cookie,
                       float* progress, WebTransferStats* stats) {
  WebRequest* request = new WebRequest();
  request->url = url != nullptr ? url : u"";
  request->timeoutMs = timeoutMs;
  request->handle = handle;
  request->cookie = cookie != nullptr ? cookie : u"";
  request->progress = progress;
  request->stats = stats;
  return request;
}

WorkerThread* Dispatch(WebRequest* request) {
  StoreProgress(request->progress, 0.0f);
  if (request->timeoutMs != kWebAsync) {
    performWebRequest(request);
    delete request;
    return nullptr;
  }
  return spawnWorker(RetryJob, request, DropRequest);
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

const char* PermanentWebFailure(int error) {
  switch (error) {
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "the URL, a redirect or the reply uses a scheme or protocol that is not http or https";
    case CURLE_URL_MALFORMAT:
      return "the URL is malformed";
    case CURLE_TOO_MANY_REDIRECTS:
      return "too many redirects (a redirect loop?)";
    case CURLE_WEIRD_SERVER_REPLY:
      return "the server's reply is not HTTP";
    default:
      return nullptr;
  }
}

WebTimings& GetWebTimings() {
  static WebTimings timings;
  return timings;
}

WorkerThread* fetchUrl(const char16_t* url, MemoryBlock* sink, _dword timeoutMs, _int64 rangeBegin, _int64 rangeEnd,
                       WebHandle* handle, const char16_t* cookie, float* progress, WebTransferStats* stats) {
  WebRequest* request = NewRequest(url, timeoutMs, handle, cookie, progress, stats);
  request->sink = sink;
  if (sink != nullptr) sink->Reset();
  request->rangeBegin = rangeBegin;
  request->rangeEnd = rangeEnd;
  return Dispatch(request);
}

WorkerThread* fetchUrlStream(const char16_t* url, WebStreamSink* sink, _dword timeoutMs, WebHandle* handle,
                             const char16_t* cookie, float* progress, WebTransferStats* stats) {
  WebRequest* request = NewRequest(url, timeoutMs, handle, cookie, progress, stats);
  request->stream = sink;
  request->received = sink != nullptr ? sink->Size() : 0;
  return Dispatch(request);
}

WorkerThread* fetchUrlRange(const char16_t* url, WebDataCallback dataCallback, void* context1, void* context2,
                            _dword timeoutMs, _int64 rangeBegin, _int64 rangeEnd, WebHandle* handle,
                            const char16_t* cookie, float* progress) {
  WebRequest* request = NewRequest(url, timeoutMs, handle, cookie, progress, nullptr);
  request->dataCallback = dataCallback;
  request->context1 = context1;
  request->context2 = context2;
  request->rangeBegin = rangeBegin;
  request->rangeEnd = rangeEnd;
  return Dispatch(request);
}

WebHandle* createWebHandle() {
  GlobalInit();
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return nullptr;
  WebHandleState* state = new WebHandleState();
  state->headers = curl_slist_append(nullptr, "Accept: */*");
  state->headers = curl_slist_append(state->headers, "Connection: Keep-Alive");
  curl_easy_setopt(handle, CURLOPT_PRIVATE, state);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, GetWebTimings().connectTimeoutMs);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, "libcurl-agent/1.0");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // Redirects are followed by hand (with the handle's memory), and only to http and https.
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  return handle;
}

void addWebHeader(WebHandle* handle, const char16_t* line) {
  if (handle == nullptr || line == nullptr || *line == 0) return;
  WebHandleState* state = StateOf(static_cast<CURL*>(handle));
  if (state == nullptr) return;
  std::string text = CurlText(line);
  if (text.empty()) return;
  curl_slist* list = curl_slist_append(state->headers, text.c_str());
  if (list == nullptr) return;
  state->headers = list;
  state->headersApplied = false;
}

void releaseWebHandle(WebHandle* handle) {
  if (handle == nullptr) return;
  CURL* curl = static_cast<CURL*>(handle);
  WebHandleState* state = StateOf(curl);
  curl_easy_cleanup(curl); // before the header list it may still point to
  if (state != nullptr) {
    curl_slist_free_all(state->headers);
    delete state;
  }
}

void setWebHandleWorker(WebHandle* handle, WorkerThread* worker) {
  if (handle == nullptr) return;
  if (WebHandleState* state = StateOf(static_cast<CURL*>(handle))) state->worker = worker;
}

WString resolveWebRedirect(WebHandle* handle, const char16_t* url) {
  WString text(url != nullptr ? url : u"");
  if (handle == nullptr) return text;
  WebHandleState* state = StateOf(static_cast<CURL*>(handle));
  return state != nullptr ? state->Resolve(text) : text;
}

float readWebProgress(const float* progress) {
  if (progress == nullptr) return 0.0f;
  return std::atomic_ref<float>(*const_cast<float*>(progress)).load();
}

} // namespace Zolva
