/*
 * Runs nginx as a throwaway HTTP origin for tests. The constructor makes a uniquely named
 * temporary folder with www and temp below it, and Put writes the files to serve. Start writes a
 * configuration, spawns nginx on a free loopback port and waits until that port accepts
 * connections. Stop sends SIGTERM and reaps the process, and the destructor stops it and deletes
 * the folder. mPort stays 0 until Start picks a port, so Url has no usable address before then. On
 * Windows, Start returns false.
 */
#include "NginxServer.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <thread>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace Zolva::Test {

namespace {
#ifndef _WIN32
const char* kNginx = "/usr/sbin/nginx";

// A successful connect is taken as nginx being ready. The socket is closed whichever way the
// connect went.
bool CanConnect(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(std::uint16_t(port));
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(s);
  return ok;
}
#endif
} // namespace

// Binding to port 0 lets the system choose a free port, which getsockname reads back. The socket
// is closed so nginx can bind the port, and another process may take it first; Start retries for
// that case. Returns 0 if either call fails.
int FreeLoopbackPort() {
#ifdef _WIN32
  return 0;
#else
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(s);
  return port;
#endif
}

std::string NginxServer::Unavailable() {
#ifdef _WIN32
  return "nginx is not run on Windows";
#else
  if (access(kNginx, X_OK) != 0) return "nginx is not installed (scripts/test.sh installs it)";
  return std::string();
#endif
}

NginxServer::NginxServer() {
  std::random_device device;
  // create_directories returns false when the folder already exists, so the loop only ends with a
  // folder it made itself.
  for (;;) {
    mRoot = std::filesystem::temp_directory_path() / ("zolva-nginx-" + std::to_string(device()));
    if (std::filesystem::create_directories(mRoot)) break;
  }
  mWww = mRoot / "www";
  std::filesystem::create_directories(mWww);
  std::filesystem::create_directories(mRoot / "temp");
}

NginxServer::~NginxServer() {
  Stop();
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(mRoot, ignored);
}

std::string NginxServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(mPort) + path;
}

void NginxServer::Put(const std::string& path, const std::string& bytes) const {
  std::filesystem::path file = mWww / path;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

bool NginxServer::Start() {
#ifdef _WIN32
  return false;
#else
  // Makes up to five attempts, each with a fresh port, and stops as soon as one succeeds.
  for (int tries = 0; tries < 5 && mPid < 0; ++tries) {
    mPort = FreeLoopbackPort();
    std::string r = mRoot.string();
    std::ofstream conf(mRoot / "nginx.conf");
    // With daemon and master_process off, the spawned process is the server itself, so its pid is
    // what Stop signals. Logs, pid and temp paths all live under the root.
    conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << r << "/nginx.pid;\nerror_log " << r << "/error.log;\n"
         << "events { worker_connections 256; }\n"
         << "http {\n  access_log off;\n  default_type application/octet-stream;\n"
         << "  client_body_temp_path " << r << "/temp/body;\n  proxy_temp_path " << r << "/temp/proxy;\n"
         << "  fastcgi_temp_path " << r << "/temp/fastcgi;\n  uwsgi_temp_path " << r << "/temp/uwsgi;\n"
         << "  scgi_temp_path " << r << "/temp/scgi;\n  keepalive_requests 100000;\n"
         << "  server {\n    listen 127.0.0.1:" << mPort << ";\n    root " << mWww.string() << ";\n  }\n}\n";
    conf.close();
    std::string confPath = (mRoot / "nginx.conf").string();
    std::string errorPath = (mRoot / "error.log").string();
    const char* argv[] = {kNginx, "-p", r.c_str(), "-e", errorPath.c_str(), "-c", confPath.c_str(), nullptr};
    pid_t pid = -1;
    // A spawn failure ends Start at once, without further attempts.
    if (posix_spawn(&pid, kNginx, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
    // Polls up to 100 times at 50 ms, about five seconds in all.
    for (int wait = 0; wait < 100; ++wait) {
      if (CanConnect(mPort)) {
        mPid = pid;
        return true;
      }
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) break; // it ended: the port was taken, retry
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A server that never accepted a connection is killed and reaped before the next attempt.
    if (mPid < 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  return mPid >= 0;
#endif
}

void NginxServer::Stop() {
#ifndef _WIN32
  // Returns at once when no server runs, so the destructor may call Stop after a failed or missing
  // Start.
  if (mPid < 0) return;
  kill(pid_t(mPid), SIGTERM);
  waitpid(pid_t(mPid), nullptr, 0);
  mPid = -1;
#endif
}

} // namespace Zolva::Test
