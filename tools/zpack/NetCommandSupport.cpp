/*
 * Backs the shared helpers of the transfer commands. A SIGINT or SIGTERM handler only sets a flag
 * that Interrupted polls, so the command can stop its workers itself. Hooks keep the engine's
 * trace and error text under a mutex instead of printing it. QuietEngineOutput must run before
 * worker threads log, so that LastEngineLine and BadChecksumLines have something to report.
 * TakeValues splits the options first, and ReadGiveUpRules then reads the values it collected.
 */
#include "NetCommands.h"

#include "Common/Output.h"
#include "Common/WString.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#ifdef _WIN32
#include <io.h>
#define ZPACK_NET_ISATTY _isatty
#define ZPACK_NET_FILENO _fileno
#else
#include <unistd.h>
#define ZPACK_NET_ISATTY isatty
#define ZPACK_NET_FILENO fileno
#endif

namespace ZPack {

namespace {
volatile std::sig_atomic_t gInterrupted = 0;
void OnInterrupt(int) { gInterrupted = 1; }

std::mutex gLineLock;
std::u16string gLine;
std::u16string gLast;
std::atomic<int> gBadChecksums{0};

// Text builds up across calls until lineEnd arrives. Only then is the whole line checked for the
// checksum marker and kept as the last line. Worker threads call this, hence the lock.
int KeepLine(const char16_t* text, void*, bool lineEnd) {
  std::lock_guard<std::mutex> guard(gLineLock);
  gLine += text;
  if (lineEnd) {
    if (gLine.find(u"[DL] Bad checksum") != std::u16string::npos) ++gBadChecksums;
    gLast = gLine;
    gLine.clear();
  }
  return 0;
}
} // namespace

std::string ValueOptions::Last(const std::string& name) const {
  std::string value;
  for (const auto& entry : values)
    if (entry.first == name) value = entry.second;
  return value;
}

bool ValueOptions::Has(const std::string& name) const {
  for (const auto& entry : values)
    if (entry.first == name) return true;
  return false;
}

ValueOptions TakeValues(const Arguments& arguments, const std::vector<std::string>& names) {
  ValueOptions options;
  bool ended = false;
  // After a "--" every argument goes to rest unchanged, and the "--" itself is passed on for the
  // later parser. A known name given as the final argument stops the loop with a problem.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    bool known = false;
    for (const std::string& name : names) known = known || name == argument;
    if (!ended && argument == "--") {
      ended = true;
      options.rest.push_back(argument);
    } else if (!ended && known) {
      if (i + 1 >= arguments.size()) {
        options.problem = argument + " needs a value";
        return options;
      }
      options.values.push_back({argument, arguments[++i]});
    } else {
      options.rest.push_back(argument);
    }
  }
  return options;
}

void InstallInterruptFlag() {
  std::signal(SIGINT, OnInterrupt);
#ifdef SIGTERM
  std::signal(SIGTERM, OnInterrupt);
#endif
}

bool Interrupted() { return gInterrupted != 0; }

void QuietEngineOutput() {
  Zolva::OutputSettings& settings = Zolva::GetOutputSettings();
  settings.traceHook = KeepLine;
  settings.traceUser = nullptr;
  settings.errorHook = KeepLine;
  settings.errorUser = nullptr;
  Zolva::gOutputTimestamp = false;
}

int BadChecksumLines() { return gBadChecksums.load(); }

std::string LastEngineLine() {
  std::lock_guard<std::mutex> guard(gLineLock);
  return Zolva::WString(gLast.c_str()).ToUtf8();
}

StatusLine::StatusLine() : mTerminal(ZPACK_NET_ISATTY(ZPACK_NET_FILENO(stderr)) != 0) {}

StatusLine::~StatusLine() { Finish(); }

void StatusLine::Show(const std::string& text) {
  if (!mTerminal) return;
  std::string line = text;
  // Pads with spaces to the previous text's width so a shorter line covers the longer one drawn
  // before it. For example, if the width was 20 and the text is 12 characters, 8 spaces are
  // appended and the width becomes 12.
  if (line.size() < mWidth) line.append(mWidth - line.size(), ' ');
  mWidth = text.size();
  std::fprintf(stderr, "\r%s", line.c_str());
  std::fflush(stderr);
  mShown = true;
}

void StatusLine::Finish() {
  if (mShown) std::fprintf(stderr, "\n");
  mShown = false;
}

bool ReadGiveUpRules(const ValueOptions& options, GiveUpRules& rules, std::string& problem) {
  auto number = [&](const char* name, long& value) {
    if (!options.Has(name)) return true;
    const std::string text = options.Last(name);
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    // Refuses empty text, trailing characters, or values outside 1 to 86400. An absent option
    // keeps the default, and a repeated one uses its last value.
    if (end == text.c_str() || *end != 0 || value < 1 || value > 86400) {
      problem = std::string(name) + " takes a number from 1 to 86400";
      return false;
    }
    return true;
  };
  return number("--retries", rules.retries) && number("--stall-timeout", rules.stallSeconds);
}

StallWatch::StallWatch(long seconds) : mSeconds(double(seconds)), mSince(std::chrono::steady_clock::now()) {}

bool StallWatch::Stalled(double received) {
  const auto now = std::chrono::steady_clock::now();
  // The window restarts whenever at least kStallBytes more than the mark have arrived. With a 30 s
  // limit, mark 0 and 1500 bytes received, the mark moves to 1500 and the clock resets. Still 2000
  // bytes 30 s later returns true.
  if (received - mMark >= GiveUpRules::kStallBytes) {
    mMark = received;
    mSince = now;
    return false;
  }
  return std::chrono::duration<double>(now - mSince).count() >= mSeconds;
}

std::string ByteText(double bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB"};
  int unit = 0;
  // Stops at GiB, so larger sizes read as many GiB. For example, 1536 gives "1.5 KiB" and 500
  // gives "500 B".
  while (bytes >= 1024.0 && unit < 3) {
    bytes /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

} // namespace ZPack
