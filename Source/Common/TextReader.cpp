/*
 * Reads words, lines or the rest of a byte buffer held by MemoryBlock, decoding each piece into
 * UTF-16. Each public read first runs DetectEncoding, which fixes the encoding and puts the cursor
 * past any byte-order mark. Skip then moves the shared cursor over separators, Take finds the end
 * of a token, and Decode converts that byte range. Offsets advance in steps of UnitBytes, so a
 * UTF-16 position stays on a whole unit.
 */
#include "Common/TextReader.h"
#include "Common/StringEncoding.h"

namespace Zolva {

// The default delimiters are comma, semicolon, bar, tab and space.
TextReader::TextReader() : mDelimiters(u",;|\t ") {}

// Resetting the encoding makes the next read detect it again for the new content.
bool TextReader::Load(const void* data, _dword size, bool copy) {
  mEncoding = kEncodingUnknown;
  mBomLength = 0;
  return Assign(data, size, copy);
}

int TextReader::DetectEncoding() {
  if (mEncoding != kEncodingUnknown) return mEncoding;
  const _byte* d = mData;
  // Fewer than two bytes cannot show a mark or UTF-16, so they are read as ANSI.
  if (mData == nullptr || mSize < 2) {
    mEncoding = kEncodingAnsi;
  } else if (d[0] == 0xFF && d[1] == 0xFE) {
    mEncoding = kEncodingUtf16;
    mBomLength = 2;
  } else if (mSize >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) {
    mEncoding = kEncodingUtf8;
    mBomLength = 3;
  } else if (d[0] != 0 && d[1] == 0) {
    mEncoding = kEncodingUtf16;
  } else {
    mEncoding = kEncodingAnsi;
  }
  // The cursor moves past the mark when it is unset or still inside the mark, so mark bytes are
  // never decoded.
  if (mData != nullptr && (mCursor == nullptr || mCursor < mData + mBomLength)) mCursor = mData + mBomLength;
  return mEncoding;
}

_dword TextReader::Offset() const {
  if (mData == nullptr || mCursor == nullptr) return 0;
  _dword offset = _dword(mCursor - mData);
  return offset > mSize ? mSize : offset;
}

// A UTF-16 unit is read byte by byte: the buffer need not be aligned, and its order is LE.
char16_t TextReader::UnitAt(_dword offset) const {
  if (mEncoding == kEncodingUtf16) return char16_t(mData[offset] | (mData[offset + 1] << 8));
  return mData[offset];
}

bool TextReader::IsDelimiter(char16_t c) const {
  // c != 0 keeps a 0 unit from ever counting as a delimiter.
  if (mEncoding != kEncodingUtf16 && c >= 0x80) return false;
  return c != 0 && mDelimiters.FindChar(c) >= 0;
}

bool TextReader::Skip(bool passLineEnds) {
  DetectEncoding();
  if (mData == nullptr) return false;
  const _dword step = UnitBytes();
  _dword offset = Offset();
  // Only whole units are tested, so a trailing odd byte in UTF-16 is never read.
  while (offset + step <= mSize) {
    char16_t c = UnitAt(offset);
    bool lineEnd = c == u'\r' || c == u'\n';
    if (lineEnd && !passLineEnds) break;
    if (!lineEnd && !IsDelimiter(c)) break;
    offset += step;
    // With mStopAtLineEnd set, the skip passes at most one LF, so an empty line stops the next
    // read there.
    if (c == u'\n' && mStopAtLineEnd) break;
  }
  mCursor = mData + offset;
  // True while at least one whole unit remains after the separators.
  return offset + step <= mSize;
}

void TextReader::Take(WString& out, bool stopAtDelimiters) {
  const _dword step = UnitBytes();
  _dword from = Offset(), to = from;
  while (to + step <= mSize) {
    char16_t c = UnitAt(to);
    if (c == u'\r' || c == u'\n' || (stopAtDelimiters && IsDelimiter(c))) break;
    to += step;
  }
  out = Decode(from, to);
  mCursor = mData + to;
}

WString TextReader::Decode(_dword from, _dword to) const {
  if (to <= from) return WString();
  const char* bytes = reinterpret_cast<const char*>(mData + from);
  int count = int(to - from);
  if (mEncoding == kEncodingUtf8) return Utf8ToWideString(bytes, count);
  if (mEncoding == kEncodingAnsi) return AnsiToWideString(bytes, count);
  WString text;
  char16_t chunk[256];
  _dword filled = 0;
  // The units are gathered in 256-unit chunks, so the text is extended once per chunk.
  for (_dword offset = from; offset + 2 <= to; offset += 2) {
    chunk[filled++] = UnitAt(offset);
    if (chunk[filled - 1] == 0) break; // text ends at a 0 unit, like every assignment
    if (filled == 256) {
      text.Insert(text.Length(), chunk, 256);
      filled = 0;
    }
  }
  if (filled != 0) text.Insert(text.Length(), chunk, int(filled));
  return text;
}

bool TextReader::ReadWord(WString& word) {
  word = WString();
  if (!Skip(true)) return false;
  Take(word, true);
  return true;
}

bool TextReader::ReadWordOnLine(WString& word) {
  word = WString();
  if (!Skip(false)) return false;
  Take(word, true);
  return !word.IsEmpty();
}

bool TextReader::ReadLine(WString& line) {
  line = WString();
  if (!Skip(true)) return false;
  Take(line, false);
  return true;
}

bool TextReader::ReadRest(WString& rest) {
  DetectEncoding();
  rest = WString();
  if (mData == nullptr) return false;
  _dword from = Offset();
  // Drops a trailing odd byte in UTF-16: 7 bytes read from offset 2 gives to = 6.
  _dword to = mSize - (mSize - from) % UnitBytes();
  rest = Decode(from, to);
  mCursor = mData + mSize;
  return to > from;
}

bool TextReader::AtEnd() {
  DetectEncoding();
  if (mData == nullptr) return true;
  const _dword step = UnitBytes();
  // Looks ahead without moving the cursor.
  for (_dword offset = Offset(); offset + step <= mSize; offset += step) {
    char16_t c = UnitAt(offset);
    if (c != u'\r' && c != u'\n' && !IsDelimiter(c)) return false;
  }
  return true;
}

} // namespace Zolva
