#include "FaultServer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using SocketHandle = SOCKET;
static void CloseSocket(SocketHandle s) { closesocket(s); }
static const SocketHandle kNoSocket = INVALID_SOCKET;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
using SocketHandle = int;
static void CloseSocket(SocketHandle s) { close(s); }
static const SocketHandle kNoSocket = -1;
#endif

namespace Zolva::Test {

namespace {

void NetworkInit() {
#ifdef _WIN32
  // The function-local static runs WSAStartup once per process, however many servers start; its
  // result is not checked.
  static bool done = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)done;
#endif
}

bool SendAll(SocketHandle s, const char* data, std::size_t length) {
#ifdef MSG_NOSIGNAL
  const int flags = MSG_NOSIGNAL; // a client that hung up must fail the send, not kill the test
#else
  const int flags = 0;
#endif
  while (length > 0) {
    // send takes an int length, so each call is capped at 64 KiB; a partial send advances data and
    // the loop sends the rest.
    int sent = send(s, data, int(std::min<std::size_t>(length, 65536)), flags);
    if (sent <= 0) return false;
    data += sent;
    length -= std::size_t(sent);
  }
  return true;
}

// Waits up to 100 ms for the socket to have something to read (or be closed). A blocked recv
// or accept is not woken by another thread's shutdown under every socket layer (Wine's is one),
// so the server's threads look at their stop flag between short waits instead.
bool Readable(SocketHandle s) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval wait{0, 100 * 1000};
  // select's first argument is the highest descriptor plus one; Winsock ignores it.
  return select(int(s) + 1, &set, nullptr, nullptr, &wait) > 0;
}

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      // Any code not listed, such as the 416 built by the range path, gets this generic reason
      // phrase.
      return "Status";
  }
}

} // namespace

std::string PatternBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  // The seed is mixed into the starting state, then each byte takes bits 16 to 23 of a linear
  // congruential step, so one seed always reproduces the same bytes.
  unsigned state = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = char(state >> 16);
  }
  return bytes;
}

bool FaultServer::Start(Handler handler) {
  NetworkInit();
  mHandler = std::move(handler);
  SocketHandle s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == kNoSocket) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back for mPort.
  address.sin_port = 0;
  socklen_t size = sizeof(address);
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(s, 64) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    CloseSocket(s);
    return false;
  }
  mPort = ntohs(address.sin_port);
  mListen = std::intptr_t(s);
  // Cleared before the accept thread starts, because an earlier Stop leaves it true.
  mStopping = false;
  mAcceptThread = std::thread(&FaultServer::AcceptLoop, this);
  return true;
}

void FaultServer::Stop() {
  // Not started, or already stopped: the destructor's call after an explicit Stop does nothing.
  if (!mAcceptThread.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(mLock);
    mStopping = true;
    // Ends any connection thread stalled in Wait.
    mWake.notify_all();
    // Done under mLock because connection threads close and remove their sockets under the same
    // lock, so no handle is shut down after it was closed. 2 shuts both directions.
    for (std::intptr_t s : mSockets) shutdown(SocketHandle(s), 2);
  }
  shutdown(SocketHandle(mListen), 2);
  mAcceptThread.join();
  CloseSocket(SocketHandle(mListen)); // only now: the accept thread no longer looks at it
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> guard(mLock);
    // The accept thread is joined, so no threads are added now; joining happens outside the lock
    // because exiting connection threads take mLock.
    threads.swap(mThreads);
  }
  for (std::thread& t : threads) t.join();
}

std::string FaultServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(mPort) + path;
}

std::vector<SeenRequest> FaultServer::Requests() {
  std::lock_guard<std::mutex> guard(mLock);
  return mSeen;
}

int FaultServer::RequestCount() {
  std::lock_guard<std::mutex> guard(mLock);
  return int(mSeen.size());
}

bool FaultServer::Wait(int ms) {
  std::unique_lock<std::mutex> lock(mLock);
  // The predicate makes this true only when mStopping is set. With stallMs 500 and no Stop, it
  // times out and Wait returns true after 500 ms.
  return !mWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return mStopping.load(); });
}

void FaultServer::AcceptLoop() {
  for (;;) {
    if (mStopping) return;
    // Readable waits at most 100 ms, so the stop flag is checked at least that often.
    if (!Readable(SocketHandle(mListen))) continue;
    SocketHandle client = accept(SocketHandle(mListen), nullptr, nullptr);
    if (client == kNoSocket) {
      if (mStopping) return;
      continue;
    }
    std::lock_guard<std::mutex> guard(mLock);
    // Rechecked under the lock: Stop may have shut down mSockets after accept returned, and a
    // socket added now would never be shut down.
    if (mStopping) {
      CloseSocket(client);
      return;
    }
    mSockets.push_back(std::intptr_t(client));
    mThreads.emplace_back(&FaultServer::ServeConnection, this, std::intptr_t(client));
  }
}

void FaultServer::ServeConnection(std::intptr_t socketValue) {
  SocketHandle s = SocketHandle(socketValue);
  std::string buffer;
  char chunk[4096];
  bool open = true;
  while (open && !mStopping) {
    std::size_t end;
    // Reads until a full head is buffered; bytes past it stay in buffer as the start of the next
    // keep-alive request.
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (mStopping) {
        open = false;
        break;
      }
      if (!Readable(s)) continue;
      int got = recv(s, chunk, sizeof(chunk), 0);
      if (got <= 0) {
        open = false;
        break;
      }
      buffer.append(chunk, std::size_t(got));
    }
    if (!open) break;
    std::string head = buffer.substr(0, end);
    buffer.erase(0, end + 4);

    SeenRequest request;
    std::size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    // For "GET /a b HTTP/1.1", sp1 is the first space and sp2 the last, so path is "/a b".
    std::size_t sp1 = requestLine.find(' '), sp2 = requestLine.rfind(' ');
    request.method = requestLine.substr(0, sp1);
    request.path = sp1 == std::string::npos ? std::string() : requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t at = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (at < head.size()) {
      std::size_t next = head.find("\r\n", at);
      if (next == std::string::npos) next = head.size();
      std::string line = head.substr(at, next - at);
      std::size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        // A repeated header keeps only its last value; only leading spaces are trimmed.
        request.headers[Lower(line.substr(0, colon))] = value;
      }
      at = next + 2;
    }
    int index;
    {
      std::lock_guard<std::mutex> guard(mLock);
      // The index is the request's position in mSeen, so numbering follows the order in which
      // heads complete across all connections.
      index = int(mSeen.size());
      mSeen.push_back(request);
    }

    FaultReply reply = mHandler(request, index);
    if (!reply.raw.empty()) {
      SendAll(s, reply.raw.data(), reply.raw.size());
      break;
    }
    std::string body = reply.body;
    int status = reply.status;
    std::string extra;
    std::string range = request.Header("range");
    // With a 1000-byte body, "bytes=100-" gives 206 with bytes 100-999/1000 and 900 bytes.
    // "bytes=100-5000" clamps last to 999. "bytes=2000-" gives 416 and an empty body.
    if (reply.honourRange && status == 200 && range.rfind("bytes=", 0) == 0) {
      long long total = (long long)body.size();
      long long first = std::atoll(range.c_str() + 6);
      std::size_t dash = range.find('-');
      long long last = total - 1;
      if (dash != std::string::npos && dash + 1 < range.size())
        last = std::min(total - 1, std::atoll(range.c_str() + dash + 1));
      if (first >= total || last < first) {
        status = 416;
        extra = "Content-Range: bytes */" + std::to_string(total) + "\r\n";
        body.clear();
      } else {
        status = 206;
        extra = "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                std::to_string(total) + "\r\n";
        body = body.substr(std::size_t(first), std::size_t(last - first + 1));
      }
    }
    // Shortening happens before Content-Length is computed, so the client sees a complete reply of
    // only sendLength bytes.
    if (reply.sendLength >= 0 && (long long)body.size() > reply.sendLength) body.resize(std::size_t(reply.sendLength));
    std::string response = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    response += "Content-Length: " + std::to_string(body.size()) + "\r\n" + extra;
    for (auto& header : reply.headers) response += header.first + ": " + header.second + "\r\n";
    response += "\r\n";
    if (!SendAll(s, response.data(), response.size())) break;

    long long limit = (long long)body.size();
    // Content-Length still names the full body. With 1000 bytes and dropAfter 300, 300 bytes are
    // sent and the connection closes at the break below.
    if (reply.dropAfter >= 0) limit = std::min(limit, reply.dropAfter);
    long long sent = 0;
    // The stall applies only when it falls before the byte limit; a Stop during the wait ends the
    // connection instead of sending the rest.
    if (reply.stallAfter >= 0 && reply.stallAfter < limit) {
      if (!SendAll(s, body.data(), std::size_t(reply.stallAfter))) break;
      sent = reply.stallAfter;
      if (!Wait(reply.stallMs)) break;
    }
    if (!SendAll(s, body.data() + sent, std::size_t(limit - sent))) break;
    if (reply.dropAfter >= 0) break; // the connection ends the reply
  }
  shutdown(s, 2);
  {
    std::lock_guard<std::mutex> guard(mLock);
    mSockets.erase(std::remove(mSockets.begin(), mSockets.end(), socketValue), mSockets.end());
    // Closed under mLock so Stop's shutdown loop never touches a closed handle.
    CloseSocket(s);
  }
}

} // namespace Zolva::Test
