/*
 * Encodes text as length-bounded UTF-8 and lays out the platform record described in the header.
 * Every multi-byte number is written little-endian, byte by byte, so the layout does not depend on
 * the host's byte order.
 */
#include "launcher/bridge/PlatformRecord.h"

#include "Common/StringEncoding.h"

#include <cstring>
#include <vector>

namespace Zolva {

namespace {
void Put32(_byte* at, _dword value) {
  for (int i = 0; i < 4; ++i) at[i] = _byte(value >> (8 * i));
}
void Put16(_byte* at, _word value) {
  at[0] = _byte(value);
  at[1] = _byte(value >> 8);
}
} // namespace

std::string Utf8WithinBytes(const char16_t* text, _dword maxBytes) {
  if (text == nullptr) return std::string();
  // The encoder writes whole sequences only and always terminates.
  std::vector<char> out(maxBytes + 1);
  _dword length = 0;
  // The -1 lets the encoder find the terminator itself; the extra byte gives room for that
  // terminator after maxBytes of text.
  StringEncoding::WideToUtf8(text, -1, out.data(), maxBytes + 1, &length);
  return std::string(out.data(), length);
}

_dword BuildPlatformRecord(_dword first, _dword second, const char16_t* name, const char16_t* text, _byte* buffer) {
  std::memset(buffer, 0, kPlatformRecordBufferSize);
  std::string nameBytes = Utf8WithinBytes(name, kPlatformNameBytes);
  std::string textBytes = Utf8WithinBytes(text, kPlatformTextBytes);
  _dword n1 = _dword(nameBytes.size());
  _dword n2 = _dword(textBytes.size());
  Put32(buffer + 0, 3);
  Put32(buffer + 4, n1 + n2 + 12);
  Put32(buffer + 8, second);
  Put32(buffer + 12, first);
  Put16(buffer + 16, _word(n1));
  std::memcpy(buffer + 18, nameBytes.data(), n1);
  Put16(buffer + 18 + n1, _word(n2));
  std::memcpy(buffer + 20 + n1, textBytes.data(), n2);
  // Example: a 2-byte name and a 5-byte text give a size field of 19 at offset 4 and a returned
  // size of 46.
  return 2 * (n1 + n2 + 12) + 8;
}

} // namespace Zolva
