#pragma once
// The system's narrow ("ANSI") code page, used at process creation and a few system calls.
#include "Common/Types.h"

namespace Zolva::AnsiCodePage {

// True when the narrow code page is UTF-8: always outside Windows (file names, arguments and
// environment are UTF-8 there), and on Windows when the system code page is 65001.
bool IsUtf8();

// Whole conversions of exactly count units (0 units inside are converted like any other).
// Return the units the result needs; the result is written only when it fits in outSize.
// 0 on failure. Only used when IsUtf8() is false.
_dword FromWide(const char16_t* text, _dword count, char* out, _dword outSize);
_dword ToWide(const char* text, _dword count, char16_t* out, _dword outSize);

// Bytes of the character that starts at text (a double-byte lead byte takes two), at most
// remaining, so a cut never splits a character.
_dword CharBytes(const char* text, _dword remaining);

} // namespace Zolva::AnsiCodePage
