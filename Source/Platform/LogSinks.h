#pragma once
// The operating-system ends of the output channels (Common/Output.cpp): the debugger channel
// used when no hook is installed, the process's standard output, the local time for the stamp.
#include "Common/Types.h"

namespace Zolva::LogSinks {

// Between the folder and the name of a log file.
#ifdef ZOLVA_WINDOWS
inline constexpr const char16_t* kPathSeparator = u"\\";
#else
inline constexpr const char16_t* kPathSeparator = u"/";
#endif

struct LocalTime {
  int year, month, day, hour, minute, second;
};
LocalTime Now();

// Windows: OutputDebugStringW. Elsewhere there is no debugger channel, so the text goes to
// standard error.
void WriteDebugger(const char16_t* text);
// What ends a line on that channel: "\r\n" for the Windows debugger, "\n" on standard error.
const char16_t* DebuggerLineEnd();

// Writes text (and "\n" when lineEnd is set) to standard output, then flushes every C stream.
void WriteStandardOutput(const char16_t* text, bool lineEnd);

bool IsDebuggerAttached();
int ProcessId();

} // namespace Zolva::LogSinks
