#pragma once
// nginx as the real origin of the tests: a configuration generated into a temporary folder,
// listening on 127.0.0.1 at a free port, serving the folder www/ beneath it. Runs as the
// current user in the foreground and is ended by Stop. Not available on Windows.
#include <filesystem>
#include <string>

namespace Zolva::Test {

class NginxServer {
public:
  NginxServer();
  ~NginxServer();

  // Why the tests must skip, or empty when nginx can run here.
  static std::string Unavailable();

  bool Start();
  void Stop();
  int Port() const { return mPort; }
  std::string Url(const std::string& path) const;
  const std::filesystem::path& Www() const { return mWww; }
  // Writes a file below www/.
  void Put(const std::string& path, const std::string& bytes) const;

private:
  std::filesystem::path mRoot;
  std::filesystem::path mWww;
  int mPort = 0;
  long mPid = -1;
};

// A free TCP port on 127.0.0.1 (bound and released).
int FreeLoopbackPort();

} // namespace Zolva::Test
