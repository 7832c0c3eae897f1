/*
 * Supplies the POSIX ends of the log channels. Standard error stands in for the debugger channel
 * and standard output takes plain output. Local time comes from localtime_r. A debugger counts as
 * attached when /proc/self/status names a tracer.
 */
#include "Platform/LogSinks.h"
#include "Platform/posix/PosixText.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace Zolva::LogSinks {

LocalTime Now() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  // tm_year counts years since 1900 and tm_mon counts months from 0, so both are shifted to
  // calendar values.
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

void WriteDebugger(const char16_t* text) {
  std::string bytes = Posix::ToUtf8(text);
  // One write per piece, as the debugger channel receives them.
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}

const char16_t* DebuggerLineEnd() { return u"\n"; }

void WriteStandardOutput(const char16_t* text, bool lineEnd) {
  std::string bytes = Posix::ToUtf8(text);
  if (lineEnd) bytes += '\n';
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  // fflush(nullptr) flushes every open output stream, so text written earlier to stderr also
  // reaches its end.
  std::fflush(nullptr);
}

bool IsDebuggerAttached() {
  // A tracer (gdb, strace) shows as a non-zero TracerPid.
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return false;
  char line[256];
  bool traced = false;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      // atoi skips the blank after the colon; a tracer pid of 0 means no tracer, and only the
      // first matching line is read.
      traced = std::atoi(line + 10) != 0;
      break;
    }
  }
  std::fclose(status);
  return traced;
}

int ProcessId() { return int(::getpid()); }

} // namespace Zolva::LogSinks
