#include <windows.h>
#include "Platform/LogSinks.h"
#include <clocale>
#include <cstdio>
#include <cwchar>

namespace Zolva::LogSinks {

LocalTime Now() {
  SYSTEMTIME time;
  ::GetLocalTime(&time);
  return {time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond};
}

void WriteDebugger(const char16_t* text) { ::OutputDebugStringW(reinterpret_cast<LPCWSTR>(text)); }

const char16_t* DebuggerLineEnd() { return u"\r\n"; }

void WriteStandardOutput(const char16_t* text, bool lineEnd) {
  // The user's character type, so wide text is converted for the console's code page.
  std::setlocale(LC_CTYPE, "");
  std::wprintf(L"%ls", reinterpret_cast<const wchar_t*>(text));
  if (lineEnd) std::wprintf(L"\n");
  std::fflush(nullptr);
}

bool IsDebuggerAttached() { return ::IsDebuggerPresent() != 0; }

int ProcessId() { return int(::GetCurrentProcessId()); }

} // namespace Zolva::LogSinks
