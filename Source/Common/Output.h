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
extern bool gOutputEnabled; // the resource manager turns it off around one load attempt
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
// userValue is the File* the text goes to (UTF-16LE); null or closed files are skipped.
int FileOutput(const char16_t* text, void* userValue, bool lineEnd);
void CloseLogFiles();

void ReportAssertFailure(const char16_t* expression, const char16_t* file, int line);

// The start-up choice of sink, made after the data directory became current: log files when
// the first line of "mc.cfg" contains "mclog" and no debugger is attached, standard output
// instead when the environment variable "[ZOLVA-DEBUG]" is "YES"; otherwise nothing changes.
enum class LogSinkChoice { Debugger, Console, Files };
LogSinkChoice ChooseLogSink();

// Whether the first line of a text file (leading line breaks, blanks, tabs, commas, semicolons
// and bars skipped) contains word, case-sensitively. False when the file cannot be read.
bool ConfigFirstLineContains(const char16_t* path, const char16_t* word);

} // namespace Zolva
