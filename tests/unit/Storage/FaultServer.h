#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the faults a real server will not produce on
// request: replies cut off after N body bytes, stalls, redirect chains, error codes, and a
// record of every request (path, Host, Cookie, Range) it received. One thread per connection;
// keep-alive is honoured.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Zolva::Test {

struct SeenRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers; // names lower-cased
  std::string Header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct FaultReply {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers; // e.g. {"Location", "/next"}
  bool honourRange = true; // answer "Range: bytes=a-b" with 206
  long long dropAfter = -1; // close the connection after this many body bytes
  long long stallAfter = -1; // after this many body bytes, send nothing for stallMs
  int stallMs = 0;
  long long sendLength = -1; // a complete reply of only this many bytes (a short range)
  std::string raw; // when set: these bytes instead of an HTTP reply, then the connection ends
};

class FaultServer {
public:
  using Handler = std::function<FaultReply(const SeenRequest& request, int index)>;

  FaultServer() = default;
  ~FaultServer() { Stop(); }

  // index: the request's number (0 first) across all connections.
  bool Start(Handler handler);
  void Stop();
  int Port() const { return mPort; }
  std::string Url(const std::string& path) const;
  std::vector<SeenRequest> Requests();
  int RequestCount();

  // Content served from a table of paths, with every fault off.
  static FaultReply Serve(const std::string& body) {
    FaultReply reply;
    reply.body = body;
    return reply;
  }

private:
  void AcceptLoop();
  void ServeConnection(std::intptr_t socket);
  bool Wait(int ms); // false when stopping

  Handler mHandler;
  std::intptr_t mListen = -1;
  int mPort = 0;
  std::atomic<bool> mStopping{false};
  std::thread mAcceptThread;
  std::mutex mLock;
  std::condition_variable mWake;
  std::vector<std::thread> mThreads;
  std::vector<std::intptr_t> mSockets;
  std::vector<SeenRequest> mSeen;
};

// A test file body: every byte differs from its neighbours, so misplaced bytes show.
std::string PatternBytes(std::size_t size, unsigned seed = 1);

} // namespace Zolva::Test
