#include "tests/unit/Ui/gtk/XServer.h"

#include <gtk/gtk.h>

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ZolvaTest {

namespace {

pid_t gServer = -1;

void StopServer() {
  if (gServer > 0) {
    kill(gServer, SIGTERM);
    waitpid(gServer, nullptr, 0);
    gServer = -1;
  }
}

// The display number Xvfb chose, or -1 when it did not come up within a few seconds.
int StartXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(fds[0]);
    // The server goes with the test even when the test is killed and atexit never runs.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  gServer = child;
  std::atexit(StopServer);
  std::string number;
  pollfd readable{fds[0], POLLIN, 0};
  char c = 0;
  while (poll(&readable, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  return number.empty() ? -1 : std::atoi(number.c_str());
}

std::string OpenDisplay() {
  const int display = StartXvfb();
  if (display >= 0)
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
  else if (std::getenv("DISPLAY") == nullptr)
    return "no display: Xvfb could not be started (Debian: xvfb) and DISPLAY is not set";
  setenv("GDK_BACKEND", "x11", 1);
  if (!gtk_init_check(nullptr, nullptr))
    return std::string("GTK cannot open display ") + (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
  return "";
}

} // namespace

const std::string& GtkDisplayProblem() {
  static const std::string problem = OpenDisplay();
  return problem;
}

} // namespace ZolvaTest
