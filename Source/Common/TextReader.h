#pragma once
// TextReader: walks a byte buffer word by word or line by line. The encoding is detected from
// the content before the first read: a UTF-16LE or UTF-8 byte-order mark, UTF-16LE text without
// a mark (first byte set, second byte 0), otherwise the ANSI code page.
//
// Separators are CR, LF and the delimiter set. In the one-byte encodings only ASCII delimiters
// apply (a byte at or above 0x80 is part of a multi-byte character, never a separator).
#include "Common/MemoryBlock.h"

namespace Zolva {

class TextReader : public MemoryBlock {
public:
  enum Encoding { kEncodingUnknown = -1, kEncodingAnsi = 0, kEncodingUtf16 = 1, kEncodingUtf8 = 2 };

  TextReader();

  // Takes new content (copied, or viewed when copy is false) and forgets the old encoding.
  bool Load(const void* data, _dword size, bool copy = true);

  void SetDelimiters(const char16_t* delimiters) { mDelimiters = delimiters; }
  const WString& GetDelimiters() const { return mDelimiters; }
  void SetStopAtLineEnd(bool stop) { mStopAtLineEnd = stop; }
  bool GetStopAtLineEnd() const { return mStopAtLineEnd; }

  // Runs once; every read calls it.
  int DetectEncoding();
  int GetEncoding() const { return mEncoding; }
  _dword GetBomLength() const { return mBomLength; }

  // Skips separators, then takes the text up to the next separator. False at the end of the
  // buffer (word becomes empty). With stop-at-line-end set the skip ends after one LF, so an
  // empty line reads as an empty word.
  bool ReadWord(WString& word);
  // As ReadWord, but the skip stays on the current line: false (word empty) when this line
  // holds no further word, so a loop over it ends at the line end.
  bool ReadWordOnLine(WString& word);
  // Skips as ReadWord does, then takes the text up to the next CR or LF, delimiters included.
  bool ReadLine(WString& line);
  // Everything from the cursor to the end; false when nothing is left.
  bool ReadRest(WString& rest);
  // True when nothing but CR, LF and delimiters remains.
  bool AtEnd();

private:
  _dword UnitBytes() const { return mEncoding == kEncodingUtf16 ? 2 : 1; }
  _dword Offset() const;
  char16_t UnitAt(_dword offset) const;
  bool IsDelimiter(char16_t c) const;
  // Moves the cursor past separators; returns false at the end of the buffer.
  bool Skip(bool passLineEnds);
  // Takes units up to the next CR/LF (and delimiter, unless delimiters are kept).
  void Take(WString& out, bool stopAtDelimiters);
  WString Decode(_dword from, _dword to) const;

  int mEncoding = kEncodingUnknown;
  _dword mBomLength = 0;
  bool mStopAtLineEnd = false;
  WString mDelimiters;
};

} // namespace Zolva
