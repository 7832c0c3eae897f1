#pragma once
// Conversions between UTF-16 and UTF-8 or the system's ANSI code page.
//
// Every converter reads `str` up to `count` units (count < 0: up to the terminator; a 0 inside
// the first count units ends the input too). With an output buffer of `outputSize` units it
// writes what fits, always terminated, and sets *cut when input was left over; with a null
// output it allocates exactly enough with Zolva::Allocate (the caller frees with Zolva::Free).
// *length receives the units written, terminator excluded. A null `str` returns null.
//
// UTF-8 is lossless: a surrogate pair becomes one four-byte sequence and back; a lone
// surrogate is written as its own three-byte sequence; bytes that start no valid sequence are
// skipped. A surrogate pair is never cut in half.
#include "Common/WString.h"

#include <string>

namespace Zolva::StringEncoding {

char* WideToUtf8(const char16_t* str, int count, char* output, _dword outputSize, _dword* length = nullptr,
                 bool* cut = nullptr);
char16_t* Utf8ToWide(const char* str, int count, char16_t* output, _dword outputSize, _dword* length = nullptr,
                     bool* cut = nullptr);

// The ANSI code page is the system's legacy narrow encoding on Windows; on other systems the
// narrow encoding of file names and processes is UTF-8, so the same rules as above apply.
char* WideToAnsi(const char16_t* str, int count, char* output, _dword outputSize, _dword* length = nullptr,
                 bool* cut = nullptr);
char16_t* AnsiToWide(const char* str, int count, char16_t* output, _dword outputSize, _dword* length = nullptr,
                     bool* cut = nullptr);

} // namespace Zolva::StringEncoding

namespace Zolva {

// Convenience forms for the edges; a null input gives an empty result.
WString Utf8ToWideString(const char* text, int count = -1);
std::string WideToUtf8String(const char16_t* text, int count = -1);
WString AnsiToWideString(const char* text, int count = -1);
std::string WideToAnsiString(const char16_t* text, int count = -1);

} // namespace Zolva
