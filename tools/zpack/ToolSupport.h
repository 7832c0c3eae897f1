#pragma once
// What every command needs: error lines, the engine's own failure message, UTF-8 <-> UTF-16
// paths, and an output file that only appears under its name once it is complete.
#include "Common/WString.h"
#include "Platform/File.h"
#include <string>

namespace ZPack {

// Collects the engine's log lines instead of letting them reach the terminal, so that a
// failure is reported as one line that can quote the engine's reason.
void CaptureEngineOutput();
void ClearEngineMessage();

// Prints "zpack <command>: <subject>: <problem>" (plus the engine's last message, if any, in
// parentheses) to stderr and returns kExitFailure.
int Fail(const char* command, const std::string& subject, const std::string& problem);

Zolva::WString Wide(const std::string& utf8);

// Written under a temporary name beside the final path and renamed over it by Commit; anything
// that does not reach Commit (an error, an early return) removes the temporary file.
class PendingOutput {
public:
  PendingOutput() = default;
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  ~PendingOutput();

  bool Create(const std::string& finalPath);
  bool Write(const void* data, Zolva::_dword length);
  bool Commit();

private:
  void Discard();

  Zolva::File mFile;
  Zolva::WString mTemporary;
  Zolva::WString mFinal;
};

} // namespace ZPack
