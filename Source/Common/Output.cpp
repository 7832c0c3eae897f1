// The trace and error channels, the ready-made sinks and the assertion report. Printing takes
// no lock: hooks are installed at start-up before other threads exist, and every piece (stamp,
// text, line end) is one write, so lines of different threads may interleave between pieces.
#include "Common/Output.h"
#include "Common/Assert.h"
#include "Common/MemoryBlock.h"
#include "Common/StringFormatter.h"
#include "Common/TextReader.h"
#include "Common/WString.h"
#include "Platform/Environment.h"
#include "Platform/File.h"
#include "Platform/LogSinks.h"
#include <bit>
#include <new>

namespace Zolva {

using StringFormatter::Format;
using StringFormatter::FormatTo;
using StringFormatter::FormatToV;

namespace {

// This is the size of each formatted message and assertion report buffer in units, the terminator
// included; longer texts are cut.
constexpr _dword kMessageLength = 8192;

OutputSettings gSettings; // constant-initialised: empty before any constructor runs

// The log files live as long as the process; they are never destroyed, so a late message from
// another static destructor still finds a valid (if closed) object.
File& TraceFile() {
  // The File objects are leaked on purpose, so no static destructor runs for them.
  static File* file = new File;
  return *file;
}

File& ErrorFile() {
  static File* file = new File;
  return *file;
}

int Emit(OutputFunc hook, void* user, const char16_t* message) {
  char16_t stamp[32];
  // With a four-digit year the stamp "YYYY/MM/DD-hh:mm:ss " takes 20 units plus its terminator,
  // which fits the 32-unit buffer; the stamp is only read under the same flag.
  if (gOutputTimestamp) {
    LogSinks::LocalTime now = LogSinks::Now();
    FormatTo(stamp, 32, u"%.4d/%.2d/%.2d-%.2d:%.2d:%.2d ", now.year, now.month, now.day, now.hour, now.minute,
             now.second);
  }
  if (hook != nullptr) {
    // The stamp is sent without a line end, so the hook joins it to the message that follows.
    if (gOutputTimestamp) hook(stamp, user, false);
    return hook(message, user, gOutputLineEnd);
  }
  if (gOutputTimestamp) LogSinks::WriteDebugger(stamp);
  LogSinks::WriteDebugger(message);
  if (gOutputLineEnd) LogSinks::WriteDebugger(LogSinks::DebuggerLineEnd());
  return 0;
}

int Print(OutputFunc hook, void* user, const char16_t* format, va_list args) {
  if (!gOutputEnabled) return 0;
  char16_t message[kMessageLength];
  message[0] = 0;
  FormatToV(message, kMessageLength, format, args);
  // Terminates the last unit whatever the formatter left there on a cut, so Emit always gets a
  // terminated text.
  message[kMessageLength - 1] = 0;
  return Emit(hook, user, message);
}

// Closes the file a channel writes to (when it is one of ours) and opens a fresh one there.
void OpenChannelFile(File& file, const WString& path, OutputFunc& hook, void*& user) {
  // Detaching the channel first means that if Create fails, a channel still set to FileOutput gets
  // a null file and writes nothing, rather than writing to a closed file.
  if (user == &file) user = nullptr;
  file.Close();
  if (!file.Create(path)) return;
  // FF FE is the UTF-16 little-endian byte order mark, which matches what WriteUtf16Le writes.
  static const _byte kByteOrderMark[2] = {0xFF, 0xFE};
  file.Write(kByteOrderMark, sizeof kByteOrderMark);
  hook = FileOutput;
  user = &file;
}

void WriteUtf16Le(File& file, const char16_t* text, _dword length) {
  if constexpr (std::endian::native == std::endian::little) {
    file.Write(text, length * 2);
  } else {
    // On a big-endian machine each unit is swapped into 256-unit chunks; a 512-byte buffer holds
    // one chunk.
    _byte bytes[512];
    while (length > 0) {
      _dword count = length < 256 ? length : 256;
      for (_dword i = 0; i < count; ++i) {
        bytes[2 * i] = _byte(text[i]);
        bytes[2 * i + 1] = _byte(text[i] >> 8);
      }
      file.Write(bytes, count * 2);
      text += count;
      length -= count;
    }
  }
}

} // namespace

bool gOutputEnabled = true;
bool gOutputTimestamp = true;
bool gOutputLineEnd = true;

OutputSettings& GetOutputSettings() { return gSettings; }

int OutputTraceV(const char16_t* format, va_list args) {
  return Print(gSettings.traceHook, gSettings.traceUser, format, args);
}

int OutputErrorV(const char16_t* format, va_list args) {
  return Print(gSettings.errorHook, gSettings.errorUser, format, args);
}

int OutputTrace(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int result = OutputTraceV(format, args);
  va_end(args);
  return result;
}

int OutputError(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int result = OutputErrorV(format, args);
  va_end(args);
  return result;
}

bool IsErrorSameAsTrace() {
  // Two channels count as the same only when both the hook and its user value match, for example
  // both FileOutput with the same File.
  return gSettings.errorHook == gSettings.traceHook && gSettings.errorUser == gSettings.traceUser;
}

void OutputFailure(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // A va_list is used up by the first formatter, so the error channel gets its own copy.
  va_copy(again, args);
  OutputTraceV(format, args);
  if (!IsErrorSameAsTrace()) OutputErrorV(format, again);
  va_end(again);
  va_end(args);
}

void CreateLogFiles(const char16_t* prefix) {
  if (prefix == nullptr) prefix = u"";
  WString directory = GetCurrentDir();
  WString base = StringFormatter::GetFileName(GetModulePath(), false, false);
  const char16_t* separator = *prefix != 0 ? u"-" : u"";
  const char16_t* slash = LogSinks::kPathSeparator;
  // With base "app" and prefix "mc42", the trace path is "<dir><sep>app-mc42-[Trace].log"; an
  // empty prefix drops the second dash, giving "app-[Trace].log".
  WString tracePath = Format(u"%ls%ls%ls-%ls%ls[Trace].log", directory.CStr(), slash, base.CStr(), prefix, separator);
  WString errorPath = Format(u"%ls%ls%ls-%ls%ls[Error].log", directory.CStr(), slash, base.CStr(), prefix, separator);
  OpenChannelFile(TraceFile(), tracePath, gSettings.traceHook, gSettings.traceUser);
  OpenChannelFile(ErrorFile(), errorPath, gSettings.errorHook, gSettings.errorUser);
  // The close hook is set only here, so closing the files is left to whoever runs it.
  gSettings.closeHook = CloseLogFiles;
}

int ConsoleOutput(const char16_t* text, void*, bool lineEnd) {
  LogSinks::WriteStandardOutput(text != nullptr ? text : u"", lineEnd);
  return 0;
}

int FileOutput(const char16_t* text, void* userValue, bool lineEnd) {
  File* file = static_cast<File*>(userValue);
  // A null or unopened file is skipped without an error, and the result is 0 either way.
  if (file == nullptr || !file->IsOpen()) return 0;
  _dword length = WideLength(text);
  if (length > 0) WriteUtf16Le(*file, text, length);
  // A line end is written as CR LF in UTF-16LE, four bytes.
  if (lineEnd) WriteUtf16Le(*file, u"\r\n", 2);
  return 0;
}

void CloseLogFiles() {
  TraceFile().Close();
  ErrorFile().Close();
}

void ReportAssertFailure(const char16_t* expression, const char16_t* file, int line) {
  char16_t report[kMessageLength];
  FormatTo(report, kMessageLength, u"Build Date : %ls\r\nAssertion Failed : %ls\r\n%ls:%d", ZOLVA_WIDEN(__DATE__),
           expression != nullptr ? expression : u"", file != nullptr ? file : u"", line);
  // The finished report goes through "%ls", so percent signs in the expression or file name are
  // printed as they are and never read as format directives.
  OutputError(u"%ls", report);
}

bool ConfigFirstLineContains(const char16_t* path, const char16_t* word) {
  MemoryBlock content;
  if (!ReadFileToBlock(content, path)) return false;
  TextReader reader;
  if (!reader.Load(content.Data(), content.Size(), false)) return false;
  WString line;
  if (!reader.ReadLine(line)) return false;
  return line.Find(word) >= 0;
}

LogSinkChoice ChooseLogSink() {
  // The checks run in a fixed order: without "mclog" in the config, or with a debugger attached,
  // the settings are left alone and debugger output stays.
  if (!ConfigFirstLineContains(u"mc.cfg", u"mclog")) return LogSinkChoice::Debugger;
  if (LogSinks::IsDebuggerAttached()) return LogSinkChoice::Debugger;
  WString value;
  if (GetEnvText(u"[ZOLVA-DEBUG]", value) && value.Equals(u"YES")) {
    gSettings.traceHook = ConsoleOutput;
    gSettings.traceUser = nullptr;
    gSettings.errorHook = ConsoleOutput;
    gSettings.errorUser = nullptr;
    return LogSinkChoice::Console;
  }
  // The process id goes into the prefix, so with id 42 the files are named "...-mc42-[Trace].log"
  // and "...-mc42-[Error].log", one pair per process.
  CreateLogFiles(Format(u"mc%d", LogSinks::ProcessId()));
  return LogSinkChoice::Files;
}

} // namespace Zolva
