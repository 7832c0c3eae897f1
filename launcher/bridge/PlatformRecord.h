#pragma once
// The record a game event is sent to the platform in. Little-endian, at the start of a
// zero-filled buffer of kPlatformRecordBufferSize bytes:
//   0  4   type, always 3
//   4  4   size after these 8 bytes: name bytes + text bytes + 12
//   8  4   second number
//  12  4   first number
//  16  2   n1, name bytes (UTF-8, at most 63, no terminator), then the name
//  18+n1 2 n2, text bytes (UTF-8, at most 2047, no terminator), then the text
#include "Common/Types.h"

#include <string>

namespace Zolva {

constexpr _dword kPlatformRecordBufferSize = 65540;
constexpr _dword kPlatformNameBytes = 63;
constexpr _dword kPlatformTextBytes = 2047;

// UTF-8 of text, cut at the last whole character within maxBytes.
std::string Utf8WithinBytes(const char16_t* text, _dword maxBytes);

// Builds the record into buffer (kPlatformRecordBufferSize bytes, zero-filled first) and
// returns the size the platform is told: 2 * (n1 + n2 + 12) + 8. That is more than the record
// holds; the platform reads it from the zero-filled buffer and depends on the figure.
_dword BuildPlatformRecord(_dword first, _dword second, const char16_t* name, const char16_t* text, _byte* buffer);

} // namespace Zolva
