#pragma once
// Shared parts of the transfer commands (fetch, download): option values, Ctrl-C, a quiet and
// thread-safe home for the engine's log lines, and the terminal status line.
#include "Command.h"

#include <atomic>
#include <string>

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

// "12.3 MiB" style.
std::string ByteText(double bytes);

} // namespace ZPack
