/*
 * Converts text between UTF-16 and either UTF-8 or the system code page. Each converter counts
 * what it produces and writes at most a limit of output units, reporting a cut when input is left
 * over; with no output buffer the converter only counts. Run wraps each converter in the same
 * frame: it measures and allocates an exact, terminated result when no buffer is given, and
 * otherwise fills the caller's buffer with one unit kept for the terminator. The string helpers at
 * the end take the allocating path, copy the result into a string and free it.
 */
#include "Common/StringEncoding.h"
#include "Common/Assert.h"
#include "Common/Memory.h"
#include "Platform/AnsiCodePage.h"

#include <cstring>

namespace Zolva::StringEncoding {

namespace {

// Passed as the limit in the counting pass so that no character is ever found not to fit.
constexpr _dword kUnbounded = 0xFFFFFFFFu;

template <typename Unit>
_dword InputLength(const Unit* text, int count) {
  _dword n = 0;
  // A negative count reads up to the terminator; otherwise the text ends at count units or at an
  // earlier zero, whichever comes first.
  if (count < 0) {
    while (text[n] != 0) ++n;
  } else {
    while (n < _dword(count) && text[n] != 0) ++n;
  }
  return n;
}

inline bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Encodes n units, writing at most limit bytes (out may be null to count only).
// Returns true when input was left over because the next character did not fit.
bool EncodeUtf8(const char16_t* in, _dword n, char* out, _dword limit, _dword& written) {
  _dword w = 0, i = 0;
  while (i < n) {
    char32_t u = in[i];
    _dword units = 1, bytes;
    // A pair is combined only when a low surrogate follows inside the n units; any other surrogate
    // is encoded on its own as three bytes.
    if (IsHigh(in[i]) && i + 1 < n && IsLow(in[i + 1])) {
      u = 0x10000 + ((char32_t(in[i]) - 0xD800) << 10) + (char32_t(in[i + 1]) - 0xDC00);
      units = 2;
      bytes = 4;
    } else {
      // For example U+00E9 takes 2 bytes (C3 A9) and U+20AC takes 3.
      bytes = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    }
    // w never exceeds limit, so limit - w cannot wrap; the check stops before a character that
    // does not fit, so a character is never split.
    if (bytes > limit - w) {
      written = w;
      return true;
    }
    if (out != nullptr) {
      unsigned char* o = reinterpret_cast<unsigned char*>(out + w);
      switch (bytes) {
        case 1:
          o[0] = static_cast<unsigned char>(u);
          break;
        case 2:
          o[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
          o[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
          break;
        case 3:
          o[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
          o[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
          o[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
          break;
        default:
          o[0] = static_cast<unsigned char>(0xF0 | (u >> 18));
          o[1] = static_cast<unsigned char>(0x80 | ((u >> 12) & 0x3F));
          o[2] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
          o[3] = static_cast<unsigned char>(0x80 | (u & 0x3F));
          break;
      }
    }
    w += bytes;
    i += units;
  }
  written = w;
  return false;
}

// Decodes n bytes, writing at most limit units (out may be null to count only). A lead byte
// whose continuation bytes are missing or wrong, and every stray byte, is skipped on its own so
// the bytes after it still decode.
bool DecodeUtf8(const char* text, _dword n, char16_t* out, _dword limit, _dword& written) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
  _dword w = 0, i = 0;
  while (i < n) {
    unsigned char b0 = in[i];
    char32_t cp;
    _dword bytes;
    if (b0 < 0x80) {
      cp = b0;
      bytes = 1;
    } else if ((b0 & 0xE0) == 0xC0 && i + 1 < n && IsContinuation(in[i + 1])) {
      cp = (char32_t(b0 & 0x1F) << 6) | (in[i + 1] & 0x3F);
      bytes = 2;
    } else if ((b0 & 0xF0) == 0xE0 && i + 2 < n && IsContinuation(in[i + 1]) && IsContinuation(in[i + 2])) {
      cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F);
      bytes = 3;
    } else if ((b0 & 0xF8) == 0xF0 && i + 3 < n && IsContinuation(in[i + 1]) && IsContinuation(in[i + 2]) &&
               IsContinuation(in[i + 3])) {
      cp = (char32_t(b0 & 0x07) << 18) | (char32_t(in[i + 1] & 0x3F) << 12) | (char32_t(in[i + 2] & 0x3F) << 6) |
           (in[i + 3] & 0x3F);
      bytes = 4;
      // Only four-byte sequences are range-checked; a rejected one skips just its lead byte, and
      // its continuation bytes are then skipped one at a time as strays.
      if (cp < 0x10000 || cp > 0x10FFFF) { // over-long or beyond UTF-16: not a character
        ++i;
        continue;
      }
    } else {
      ++i; // stray continuation, bad lead, or a sequence cut by the end of the input
      continue;
    }
    // Code points from U+10000 up become a surrogate pair, so the output can need two units where
    // the input had four bytes.
    _dword units = cp >= 0x10000 ? 2 : 1;
    if (units > limit - w) {
      // Surrogates from separate sequences pair up in the output too; keep such a pair whole.
      if (units == 1 && IsLow(char16_t(cp)) && w > 0 && out != nullptr && IsHigh(out[w - 1])) --w;
      written = w;
      return true;
    }
    if (out != nullptr) {
      if (units == 2) {
        out[w] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
        out[w + 1] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        out[w] = char16_t(cp);
      }
    }
    w += units;
    i += bytes;
  }
  written = w;
  return false;
}

void Report(_dword* length, bool* cut, _dword produced, bool wasCut) {
  if (length != nullptr) *length = produced;
  if (cut != nullptr) *cut = wasCut;
}

// Shared frame of the four converters: measure and allocate for a null output, otherwise
// convert into the caller's buffer, keeping one unit for the terminator.
template <typename In, typename Out, typename Convert>
Out* Run(const In* str, int count, Out* output, _dword outputSize, _dword* length, bool* cut, Convert convert) {
  // Zeroing length and cut first means every early return leaves them defined.
  Report(length, cut, 0, false);
  if (!ZOLVA_ASSERT(str != _null)) return nullptr;
  _dword n = InputLength(str, count);
  _dword produced = 0;
  if (output == nullptr) {
    convert(str, n, nullptr, kUnbounded, produced);
    // Keeps (produced + 1) * sizeof(Out) within the largest size Allocate accepts; past that, the
    // result is null rather than a failed or wrapped allocation.
    if (produced >= 0x7FFFFFFEu / sizeof(Out)) return nullptr;
    output = static_cast<Out*>(Allocate((produced + 1) * sizeof(Out)));
    if (output == nullptr) return nullptr;
    // The second pass uses the measured count as its limit, so it writes exactly produced units
    // and stops short of the terminator slot.
    convert(str, n, output, produced, produced);
    output[produced] = 0;
    Report(length, cut, produced, false);
    return output;
  }
  if (outputSize == 0) { // no room even for the terminator: cut if anything would come out
    // With no room even for the terminator nothing is written to output; cut is true only when the
    // text would have produced something.
    Report(length, cut, 0, convert(str, n, nullptr, 0, produced));
    return output;
  }
  // For example, with outputSize 4 and the wide text "aé€" (1 + 2 + 3 UTF-8 bytes), the limit is
  // 3: "aé" fills 3 bytes, "€" does not fit, so length is 3, cut is true and output[3] gets the
  // terminator.
  bool wasCut = convert(str, n, output, outputSize - 1, produced);
  output[produced] = 0;
  Report(length, cut, produced, wasCut);
  return output;
}

// The system code page converts whole texts; fit the result by whole characters.
bool EncodeAnsi(const char16_t* in, _dword n, char* out, _dword limit, _dword& written) {
  if (AnsiCodePage::IsUtf8()) return EncodeUtf8(in, n, out, limit, written);
  written = 0;
  _dword needed = AnsiCodePage::FromWide(in, n, nullptr, 0);
  // A zero count is returned as an empty, uncut result.
  if (needed == 0) return false;
  if (out == nullptr) {
    written = needed;
    return false;
  }
  if (needed <= limit) {
    written = AnsiCodePage::FromWide(in, n, out, limit);
    return false;
  }
  char* whole = static_cast<char*>(Allocate(needed));
  // If the temporary buffer cannot be allocated, the result is reported as cut with nothing
  // written.
  if (whole == nullptr) return true;
  AnsiCodePage::FromWide(in, n, whole, needed);
  _dword w = 0;
  for (;;) {
    _dword step = AnsiCodePage::CharBytes(whole + w, needed - w);
    // The walk adds whole characters while they still fit, so a multi-byte character is never
    // split at the limit.
    if (step == 0 || w + step > limit) break;
    w += step;
  }
  std::memcpy(out, whole, w);
  Free(whole);
  written = w;
  return true;
}

bool DecodeAnsi(const char* in, _dword n, char16_t* out, _dword limit, _dword& written) {
  if (AnsiCodePage::IsUtf8()) return DecodeUtf8(in, n, out, limit, written);
  written = 0;
  _dword needed = AnsiCodePage::ToWide(in, n, nullptr, 0);
  // A zero count is returned as an empty, uncut result.
  if (needed == 0) return false;
  if (out == nullptr) {
    written = needed;
    return false;
  }
  if (needed <= limit) {
    written = AnsiCodePage::ToWide(in, n, out, limit);
    return false;
  }
  auto* whole = static_cast<char16_t*>(Allocate(needed * sizeof(char16_t)));
  if (whole == nullptr) return true;
  AnsiCodePage::ToWide(in, n, whole, needed);
  _dword w = limit;
  // Here needed > limit, so whole[w] still lies inside the converted text; if the unit at the cut
  // is the low half of a pair, its high half is dropped too.
  if (w > 0 && IsHigh(whole[w - 1]) && IsLow(whole[w])) --w; // keep pairs whole
  std::memcpy(out, whole, w * sizeof(char16_t));
  Free(whole);
  written = w;
  return true;
}

} // namespace

char* WideToUtf8(const char16_t* str, int count, char* output, _dword outputSize, _dword* length, bool* cut) {
  return Run(str, count, output, outputSize, length, cut, EncodeUtf8);
}

char16_t* Utf8ToWide(const char* str, int count, char16_t* output, _dword outputSize, _dword* length, bool* cut) {
  return Run(str, count, output, outputSize, length, cut, DecodeUtf8);
}

char* WideToAnsi(const char16_t* str, int count, char* output, _dword outputSize, _dword* length, bool* cut) {
  return Run(str, count, output, outputSize, length, cut, EncodeAnsi);
}

char16_t* AnsiToWide(const char* str, int count, char16_t* output, _dword outputSize, _dword* length, bool* cut) {
  return Run(str, count, output, outputSize, length, cut, DecodeAnsi);
}

} // namespace Zolva::StringEncoding

namespace Zolva {

namespace {

template <typename In, typename Out, typename Convert>
bool ConvertWhole(const In* text, int count, Convert convert, Out*& result, _dword& length) {
  result = nullptr;
  length = 0;
  if (text == nullptr) return false;
  // A null output buffer sends Run down its allocating path, and the caller must Free the result;
  // cut is not needed because that path never cuts.
  result = convert(text, count, nullptr, 0, &length, nullptr);
  return result != nullptr;
}

} // namespace

WString Utf8ToWideString(const char* text, int count) {
  char16_t* result;
  _dword length;
  if (!ConvertWhole(text, count, StringEncoding::Utf8ToWide, result, length)) return WString();
  // The length comes from the converter rather than from the terminator, so the copy covers
  // exactly the converted units.
  WString out(result, int(length));
  Free(result);
  return out;
}

std::string WideToUtf8String(const char16_t* text, int count) {
  char* result;
  _dword length;
  if (!ConvertWhole(text, count, StringEncoding::WideToUtf8, result, length)) return {};
  // The copy is taken before Free; an empty or failed conversion gives an empty string.
  std::string out(result, length);
  Free(result);
  return out;
}

WString AnsiToWideString(const char* text, int count) {
  char16_t* result;
  _dword length;
  if (!ConvertWhole(text, count, StringEncoding::AnsiToWide, result, length)) return WString();
  WString out(result, int(length));
  Free(result);
  return out;
}

std::string WideToAnsiString(const char16_t* text, int count) {
  char* result;
  _dword length;
  if (!ConvertWhole(text, count, StringEncoding::WideToAnsi, result, length)) return {};
  std::string out(result, length);
  Free(result);
  return out;
}

} // namespace Zolva
