#pragma once
// Shared parts of the transfer commands (fetch, download): option values, Ctrl-C, a quiet and
// thread-safe home for the engine's log lines, and the terminal status line.
#include "Command.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace ZPack {

int RunFetch(const Arguments& arguments);
int RunDownload(const Arguments& arguments);
const Command& FetchCommand();
const Command& DownloadCommand();

// "--name value" options (repeatable ones collect every value) and the rest.
struct ValueOptions {
  std::vector<std::pair<std::string, std::string>> values;
  Arguments rest;
  std::string problem;
  std::string Last(const std::string& name) const;
  bool Has(const std::string& name) const;
};
ValueOptions TakeValues(const Arguments& arguments, const std::vector<std::string>& names);

// Ctrl-C sets the flag (once installed) instead of ending the process, so that workers are
// stopped cleanly.
void InstallInterruptFlag();
bool Interrupted();

// The engine's lines arrive from worker threads: they are kept (the last failure line is
// quoted in error messages) but not printed.
void QuietEngineOutput();
std::string LastEngineLine();
// "[DL] Bad checksum" lines seen so far (each one means a resource is fetched again).
int BadChecksumLines();

// A status line redrawn in place on a terminal; nothing when stderr is not one.
class StatusLine {
public:
  StatusLine();
  ~StatusLine();
  void Show(const std::string& text);
  void Finish();

private:
  bool mTerminal;
  bool mShown = false;
  std::size_t mWidth = 0;
};

// When the command-line tool gives up (the engine itself retries without end, as the game
// needs): after this many failed attempts or re-fetches, or when less than kStallBytes arrive
// within the stall time.
struct GiveUpRules {
  static constexpr long kDefaultRetries = 5;
  static constexpr long kDefaultStallSeconds = 30;
  static constexpr double kStallBytes = 1024;
  long retries = kDefaultRetries;
  long stallSeconds = kDefaultStallSeconds;
};
// The option names, for TakeValues, and their --help lines.
inline const std::vector<std::string> kGiveUpOptions = {"--retries", "--stall-timeout"};
#define ZPACK_GIVE_UP_HELP                                                            \
  "  --retries N         give up after N failed attempts or re-fetches (default 5)\n" \
  "  --stall-timeout S   give up when less than 1 KiB arrives within S seconds (default 30)\n"
// Reads the options; false with a problem text when a value is not a positive number.
bool ReadGiveUpRules(const ValueOptions& options, GiveUpRules& rules, std::string& problem);

// Watches the bytes received: true once less than kStallBytes arrived within the stall time.
class StallWatch {
public:
  explicit StallWatch(long seconds);
  bool Stalled(double received);

private:
  double mSeconds;
  double mMark = 0;
  std::chrono::steady_clock::time_point mSince;
};

// "12.3 MiB" style.
std::string ByteText(double bytes);

} // namespace ZPack
