/*
 * Converts between UTF-16 text and UTF-8 bytes for the POSIX calls. Encode walks the UTF-16 text,
 * joining a high surrogate and a following low surrogate into one code point, and for paths it
 * turns backslashes into slashes. AppendCodePoint then writes the one- to four-byte UTF-8 form.
 * FromUtf8 goes the other way: it replaces a bad lead byte, a bad continuation byte or a truncated
 * tail with U+FFFD, and it splits code points above U+FFFF back into surrogate pairs.
 */
#include "Platform/posix/PosixText.h"
#include <cstring>

namespace Zolva::Posix {

namespace {

void AppendCodePoint(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::string Encode(const char16_t* text, bool path) {
  std::string out;
  if (text == nullptr) return out;
  for (const char16_t* p = text; *p != 0; ++p) {
    char32_t c = *p;
    // p[1] is read only after a high surrogate; at the end of the text it is the terminator, which
    // fails the low-surrogate test. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
      ++p;
    } else if (path && c == u'\\') {
      c = u'/';
    }
    // A lone surrogate is kept as its three-byte form so the text survives a round trip.
    AppendCodePoint(out, c);
  }
  return out;
}

} // namespace

std::string ToUtf8(const char16_t* text) { return Encode(text, false); }

std::string ToNativePath(const char16_t* path) { return Encode(path, true); }

WString FromUtf8(const char* text, std::size_t length) {
  std::u16string out;
  out.reserve(length);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p + length;
  while (p < end) {
    unsigned char b = *p;
    char32_t c;
    int extra;
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      out += u'\xFFFD';
      ++p;
      continue;
    }
    // When fewer than extra bytes remain, one U+FFFD is added and decoding stops.
    if (end - p <= extra) {
      out += u'\xFFFD';
      break;
    }
    bool valid = true;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      c = (c << 6) | (p[i] & 0x3F);
    }
    if (!valid) {
      out += u'\xFFFD';
      // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh as a
      // new lead.
      ++p;
      continue;
    }
    p += extra + 1;
    // 0x1F600 less 0x10000 is 0xF600, which splits into 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200
    // = 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out += char16_t(c);
    }
  }
  return WString(out.c_str(), int(out.size()));
}

WString FromUtf8(const std::string& text) { return FromUtf8(text.data(), text.size()); }

} // namespace Zolva::Posix
