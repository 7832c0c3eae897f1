#include "Platform/posix/Spawn.h"

#include "Common/StringFormatter.h"
#include "Platform/posix/PosixText.h"

#include <cerrno>
#include <csignal>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Zolva::Posix {

namespace {

void ReapInBackground(pid_t child) {
  try {
    std::thread([child] {
      int status = 0;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
  } catch (...) {
    // Without a thread the child stays a zombie until this process ends; it still runs.
  }
}

} // namespace

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::vector<std::string> SplitToUtf8(const char16_t* commandLine) {
  Array<WString> tokens;
  StringFormatter::SplitCommandLine(commandLine, tokens);
  std::vector<std::string> result;
  for (const WString& token : tokens) result.push_back(ToUtf8(token));
  return result;
}

bool SpawnDetached(const std::vector<std::string>& arguments, const std::string& directory) {
  if (arguments.empty() || arguments[0].empty()) return false;

  // A relative program path names a file seen from this process's directory, not from the
  // child's new one.
  std::string program = arguments[0];
  if (!directory.empty() && program[0] != '/' && program.find('/') != std::string::npos) {
    std::string current = CurrentDirectory();
    if (current.empty()) return false;
    program = current + "/" + program;
  }

  std::vector<char*> argv;
  argv.push_back(program.data());
  for (std::size_t i = 1; i < arguments.size(); ++i) argv.push_back(const_cast<char*>(arguments[i].c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);

  bool ready = true;
  if (!directory.empty()) ready = posix_spawn_file_actions_addchdir_np(&actions, directory.c_str()) == 0;
  // Nothing this process has open leaks into the child.
  ready = ready && posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;

  // The child starts as its own session with no blocked signals and default handlers, not
  // tied to this process's terminal or signal set-up.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  ready =
      ready && posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
      posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID) == 0;

  pid_t child = -1;
  int error = ready ? posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), environ) : EINVAL;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  ReapInBackground(child);
  return true;
}

} // namespace Zolva::Posix
