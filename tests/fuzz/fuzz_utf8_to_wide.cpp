// fuzz-reaches: Utf8ToWide( WideToUtf8(
// UTF-8 decoding of outside bytes, and the UTF-16 → UTF-8 → UTF-16 round trip.
// Checks: no overrun at any buffer size, a cut result is a prefix of the whole one (and never
// ends inside a surrogate pair), and conversion of any UTF-16 text is lossless.
#include "Common/Memory.h"
#include "Common/StringEncoding.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Zolva;
using namespace Zolva::StringEncoding;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void DecodeBytes(const char* text, int count) {
  _dword wholeLength = 0;
  char16_t* whole = Utf8ToWide(text, count, nullptr, 0, &wholeLength);
  Check(whole != nullptr);
  Check(whole[wholeLength] == 0);

  for (_dword size : {0u, 1u, 2u, 3u, 7u, wholeLength, wholeLength + 1}) {
    std::vector<char16_t> out(size + 1, u'#');
    _dword length = 0;
    bool cut = false;
    Utf8ToWide(text, count, out.data(), size, &length, &cut);
    Check(out[size] == u'#'); // nothing written past the buffer
    Check(length < size || (size == 0 && length == 0));
    Check(size == 0 || out[length] == 0);
    Check(std::memcmp(out.data(), whole, length * sizeof(char16_t)) == 0);
    Check(cut == (length < wholeLength));
    if (cut)
      Check(length == 0 || !(out[length - 1] >= 0xD800 && out[length - 1] <= 0xDBFF && whole[length] >= 0xDC00 &&
                             whole[length] <= 0xDFFF));
  }

  // What was decoded encodes and decodes to itself.
  _dword utf8Length = 0;
  char* utf8 = WideToUtf8(whole, int(wholeLength), nullptr, 0, &utf8Length);
  Check(utf8 != nullptr);
  _dword againLength = 0;
  char16_t* again = Utf8ToWide(utf8, int(utf8Length), nullptr, 0, &againLength);
  Check(again != nullptr);
  // A decoded 0 unit (from an over-long C0 80) ends the text on the way back; compare to it.
  _dword expected = 0;
  while (expected < wholeLength && whole[expected] != 0) ++expected;
  Check(againLength == expected);
  Check(std::memcmp(again, whole, expected * sizeof(char16_t)) == 0);
  Free(again);
  Free(utf8);
  Free(whole);
}

void RoundTripUnits(const std::uint8_t* data, std::size_t size) {
  std::vector<char16_t> units;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    char16_t u = char16_t(data[i] | (data[i + 1] << 8));
    if (u == 0) break;
    units.push_back(u);
  }
  units.push_back(0);
  _dword utf8Length = 0;
  char* utf8 = WideToUtf8(units.data(), -1, nullptr, 0, &utf8Length);
  Check(utf8 != nullptr);
  _dword backLength = 0;
  char16_t* back = Utf8ToWide(utf8, int(utf8Length), nullptr, 0, &backLength);
  Check(back != nullptr);
  Check(backLength == units.size() - 1);
  Check(std::memcmp(back, units.data(), backLength * sizeof(char16_t)) == 0);

  for (_dword bytes : {0u, 1u, 4u, 5u, utf8Length}) {
    std::vector<char> out(bytes + 1, '#');
    _dword length = 0;
    bool cut = false;
    WideToUtf8(units.data(), -1, out.data(), bytes, &length, &cut);
    Check(out[bytes] == '#');
    Check(bytes == 0 || out[length] == 0);
    Check(std::memcmp(out.data(), utf8, length) == 0);
    Check(cut == (length < utf8Length));
  }
  Free(back);
  Free(utf8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);
  DecodeBytes(text.data(), -1);
  DecodeBytes(text.data(), int(size / 2));
  RoundTripUnits(data, size);
  return 0;
}
