#pragma once
// The two process-wide output channels (trace, error), their sinks and the assertion report.
#include "Common/Types.h"
#include <cstdarg>

namespace Zolva {

using OutputFunc = int (*)(const char16_t* text, void* userValue, bool lineEnd);

struct OutputSettings {
  OutputFunc traceHook = nullptr;
  void* traceUser = nullptr;
  OutputFunc errorHook = nullptr;
  void* errorUser = nullptr;
  void (*closeHook)() = nullptr;
};

OutputSettings& GetOutputSettings();
extern bool gOutputEnabled;    // the resource manager turns it off around one load attempt
extern bool gOutputTimestamp;
extern bool gOutputLineEnd;

int OutputTrace(const char16_t* format, ...);
int OutputError(const char16_t* format, ...);
int OutputTraceV(const char16_t* format, va_list args);
int OutputErrorV(const char16_t* format, va_list args);
bool IsErrorSameAsTrace();

// A failure: to trace, and to error unless both channels share one sink.
void OutputFailure(const char16_t* format, ...);

void CreateLogFiles(const char16_t* prefix);
int ConsoleOutput(const char16_t* text, void* userValue, bool lineEnd);
int FileOutput(const char16_t* text, void* userValue, bool lineEnd);
void CloseLogFiles();

void ReportAssertFailure(const char16_t* expression, const char16_t* file, int line);

} // namespace Zolva
