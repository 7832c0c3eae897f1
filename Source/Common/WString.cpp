/*
 * Implements WString, an owned, 0-terminated UTF-16 buffer with a length and a capacity that
 * counts the terminator. Capacity 0 marks the shared static empty text, which is never freed or
 * written. Growth allocates exactly what is needed. Edits move text in place when there is room,
 * and they copy the source aside first when it may lie inside this string. An allocation failure
 * or an oversized request leaves the string unchanged. The file also holds the raw-buffer helpers
 * and comparisons, where ordering without case uses a wider letter folding than the ASCII-only
 * folding used for searching and trimming.
 */
#include "Common/WString.h"
#include "Common/Memory.h"
#include "Common/StringEncoding.h"

#include <cstring>

namespace Zolva {

namespace {

// Every empty string points here; it is never written (the terminator is already 0).
char16_t sEmptyText[1] = {0};

// Only ASCII A to Z are folded, adding 32: "Q" becomes "q".
inline char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

inline bool SameUnit(char16_t a, char16_t b, bool caseSensitive) {
  return caseSensitive ? a == b : FoldAscii(a) == FoldAscii(b);
}

// Length up to the first 0, but never looking past limit units (limit < 0: unbounded).
_dword BoundedLength(const char16_t* text, int limit) {
  if (text == nullptr) return 0;
  _dword n = 0;
  if (limit < 0) {
    while (text[n] != 0) ++n;
  } else {
    while (n < _dword(limit) && text[n] != 0) ++n;
  }
  return n;
}

bool InSet(char16_t c, const char16_t* set, bool caseSensitive) {
  // A null set matches nothing, so trimming with null removes nothing.
  if (set == nullptr) return false;
  for (; *set != 0; ++set)
    if (SameUnit(c, *set, caseSensitive)) return true;
  return false;
}

// Simple lower-case mapping shared by every platform for the case-ignoring order: ASCII,
// Latin-1, Latin Extended-A, Greek, Cyrillic and the full-width Latin letters. Scripts without
// case and the rarer cased blocks compare as they are.
char16_t FoldForOrder(char16_t c) {
  if (c < 0x80) return FoldAscii(c);
  // Latin-1 capitals map 0x20 higher, except the multiplication sign 0xD7: 0xC9 becomes 0xE9.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 0x20);
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) return u'i'; // capital I with dot above
    if (c == 0x178) return 0xFF; // capital Y with diaeresis
    // In Latin Extended-A, most pairs put the capital at the even code and the lower case one
    // above it (0x100 gives 0x101). In the two listed ranges the capital is odd instead (0x139
    // gives 0x13A).
    bool oddLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c; // no capital pair
    if (oddLower) return (c & 1) ? char16_t(c + 1) : c;
    return (c & 1) ? c : char16_t(c + 1);
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return char16_t(c + 0x20); // Greek
  if (c >= 0x410 && c <= 0x42F) return char16_t(c + 0x20); // Cyrillic А–Я
  // 0x400 to 0x40F map 0x50 higher, into 0x450 to 0x45F.
  if (c >= 0x400 && c <= 0x40F) return char16_t(c + 0x50); // Cyrillic Ѐ–Џ
  if (c >= 0xFF21 && c <= 0xFF3A) return char16_t(c + 0x20); // full-width A–Z
  return c;
}

} // namespace

// ---- construction and assignment --------------------------------------------------------

WString::WString() noexcept : mBuffer(sEmptyText), mLength(0), mCapacity(0) {}

WString::WString(const char16_t* text, int count) : WString() { Assign(text, count); }

WString::WString(const WString& other) : WString() { Assign(other.mBuffer, int(other.mLength)); }

// The source is left as the shared empty text, so its destructor frees nothing.
WString::WString(WString&& other) noexcept
    : mBuffer(other.mBuffer), mLength(other.mLength), mCapacity(other.mCapacity) {
  other.mBuffer = sEmptyText;
  other.mLength = 0;
  other.mCapacity = 0;
}

WString::~WString() {
  if (mCapacity != 0) Free(mBuffer);
}

WString& WString::operator=(const WString& other) {
  if (this != &other) Assign(other.mBuffer, int(other.mLength));
  return *this;
}

WString& WString::operator=(WString&& other) noexcept {
  if (this != &other) {
    // The old buffer is released only when it was allocated, never the shared empty text.
    if (mCapacity != 0) Free(mBuffer);
    mBuffer = other.mBuffer;
    mLength = other.mLength;
    mCapacity = other.mCapacity;
    other.mBuffer = sEmptyText;
    other.mLength = 0;
    other.mCapacity = 0;
  }
  return *this;
}

WString& WString::operator=(const char16_t* text) { return Assign(text); }

WString& WString::Assign(const char16_t* text, int count) {
  // A negative count means up to the first 0. An empty result releases any buffer and returns to
  // the shared empty text.
  _dword n = BoundedLength(text, count);
  if (n == 0) {
    if (mCapacity != 0) Free(mBuffer);
    mBuffer = sEmptyText;
    mLength = 0;
    mCapacity = 0;
    return *this;
  }
  if (n >= 0x3FFFFFFF) return *this; // would not fit any allocation
  // The shared empty text has capacity 0, so it always takes this branch and is never written.
  if (n >= mCapacity) {
    // Exact growth; the source may live in the old buffer, so copy before releasing it.
    auto* fresh = static_cast<char16_t*>(Allocate((n + 1) * sizeof(char16_t)));
    if (fresh == nullptr) return *this;
    std::memcpy(fresh, text, n * sizeof(char16_t));
    fresh[n] = 0;
    if (mCapacity != 0) Free(mBuffer);
    mBuffer = fresh;
    mCapacity = n + 1;
  } else {
    // memmove because text may be a part of this string, as when assigning a substring of itself.
    std::memmove(mBuffer, text, n * sizeof(char16_t));
    mBuffer[n] = 0;
  }
  mLength = n;
  return *this;
}

WString& WString::Insert(_dword position, const char16_t* text, int count) {
  // A position past the end changes nothing.
  if (position > mLength) return *this;
  _dword n = BoundedLength(text, count);
  if (n == 0) return *this;
  _dword total = mLength + n;
  // total < mLength catches wrap-around of the sum.
  if (total < mLength || total >= 0x3FFFFFFF) return *this; // would not fit any allocation
  if (total + 1 > mCapacity) {
    auto* fresh = static_cast<char16_t*>(Allocate((total + 1) * sizeof(char16_t)));
    if (fresh == nullptr) return *this;
    // All three copies read from the old buffer before it is freed, so an aliased text is safe on
    // this path too.
    std::memcpy(fresh, mBuffer, position * sizeof(char16_t));
    std::memcpy(fresh + position, text, n * sizeof(char16_t));
    std::memcpy(fresh + position + n, mBuffer + position, (mLength - position) * sizeof(char16_t));
    fresh[total] = 0;
    if (mCapacity != 0) Free(mBuffer);
    mBuffer = fresh;
    mCapacity = total + 1;
    mLength = total;
    return *this;
  }
  // Room in place; the inserted text may be part of this string, so copy it out first.
  bool aliased = text >= mBuffer && text < mBuffer + mCapacity;
  char16_t local[256];
  char16_t* source = const_cast<char16_t*>(text);
  if (aliased) {
    // Up to 256 units are copied to the stack, and longer text to a temporary allocation that is
    // freed at the end.
    source = n <= 256 ? local : static_cast<char16_t*>(Allocate(n * sizeof(char16_t)));
    if (source == nullptr) return *this;
    std::memcpy(source, text, n * sizeof(char16_t));
  }
  // The tail is shifted right first, opening a gap of n units at position.
  std::memmove(mBuffer + position + n, mBuffer + position, (mLength - position) * sizeof(char16_t));
  std::memcpy(mBuffer + position, source, n * sizeof(char16_t));
  mLength = total;
  mBuffer[mLength] = 0;
  if (aliased && source != local) Free(source);
  return *this;
}

WString& WString::InsertChar(_dword position, char16_t c) {
  char16_t text[2] = {c, 0};
  return Insert(position, text, 1);
}

WString& WString::Append(const char16_t* text) { return Insert(mLength, text, -1); }

WString& WString::Append(const WString& other) {
  if (&other == this) {
    // The copy supplies the text while this string's buffer is being grown or shifted: "ab"
    // appended to itself gives "abab".
    WString copy(other);
    return Insert(mLength, copy.mBuffer, int(copy.mLength));
  }
  return Insert(mLength, other.mBuffer, int(other.mLength));
}

WString& WString::AppendChar(char16_t c) { return InsertChar(mLength, c); }

WString& WString::Remove(_dword start, int count) {
  if (start >= mLength) return *this;
  _dword rest = mLength - start;
  // A negative count, or one past the end, removes the rest: with length 10, start 7 and count 5,
  // three units go.
  _dword n = (count < 0 || _dword(count) >= rest) ? rest : _dword(count);
  if (n == 0) return *this;
  std::memmove(mBuffer + start, mBuffer + start + n, (rest - n) * sizeof(char16_t));
  mLength -= n;
  mBuffer[mLength] = 0;
  return *this;
}

// ---- trimming and replacing -----------------------------------------------------------

WString& WString::TrimLeft(const char16_t* characters, bool caseSensitive) {
  _dword n = 0;
  while (n < mLength && InSet(mBuffer[n], characters, caseSensitive)) ++n;
  return Remove(0, int(n));
}

WString& WString::TrimRight(const char16_t* characters, bool caseSensitive) {
  _dword n = mLength;
  while (n > 0 && InSet(mBuffer[n - 1], characters, caseSensitive)) --n;
  return Remove(n, -1);
}

WString& WString::Trim(const char16_t* characters) {
  // Trimming the right first means the left trim moves fewer units.
  TrimRight(characters);
  return TrimLeft(characters);
}

WString& WString::TrimLeftChar(char16_t c, bool caseSensitive) {
  _dword n = 0;
  while (n < mLength && SameUnit(mBuffer[n], c, caseSensitive)) ++n;
  return Remove(0, int(n));
}

WString& WString::TrimRightChar(char16_t c, bool caseSensitive) {
  _dword n = mLength;
  while (n > 0 && SameUnit(mBuffer[n - 1], c, caseSensitive)) --n;
  return Remove(n, -1);
}

WString& WString::ReplaceChar(char16_t from, char16_t to, bool caseSensitive) {
  if (from == 0 || to == 0) return *this; // a 0 would silently shorten the text
  for (_dword i = 0; i < mLength; ++i)
    if (SameUnit(mBuffer[i], from, caseSensitive)) mBuffer[i] = to;
  return *this;
}

WString& WString::Replace(const char16_t* find, const char16_t* with, bool caseSensitive) {
  _dword findLength = WideLength(find);
  if (findLength == 0 || findLength > mLength) return *this;
  _dword withLength = WideLength(with);
  // Build into a fresh string: the replacement may be longer, shorter or alias this text.
  WString result;
  // The replacement is copied because with may point into this text, whose buffer the final move
  // assignment frees.
  WString replacement(with, int(withLength));
  _dword i = 0, copiedFrom = 0;
  bool changed = false;
  // Matches do not overlap and are taken left to right: "aaa" with "aa" replaced by "b" becomes
  // "ba".
  while (i + findLength <= mLength) {
    _dword k = 0;
    while (k < findLength && SameUnit(mBuffer[i + k], find[k], caseSensitive)) ++k;
    if (k == findLength) {
      result.Insert(result.mLength, mBuffer + copiedFrom, int(i - copiedFrom));
      result.Append(replacement);
      i += findLength;
      copiedFrom = i;
      changed = true;
    } else {
      ++i;
    }
  }
  // Without a match the string is left untouched and result is simply discarded.
  if (!changed) return *this;
  result.Insert(result.mLength, mBuffer + copiedFrom, int(mLength - copiedFrom));
  return *this = static_cast<WString&&>(result);
}

WString& WString::ToLower() {
  // Only ASCII letters change here, unlike the wider folding used when comparing without case.
  for (_dword i = 0; i < mLength; ++i) mBuffer[i] = FoldAscii(mBuffer[i]);
  return *this;
}

// ---- queries --------------------------------------------------------------------------

int WString::Compare(const char16_t* other, bool caseSensitive) const {
  // The case-ignoring comparison folds with FoldForOrder, so Equals can match letters that Find
  // and StartsWith, which fold only ASCII, do not.
  return WideCompare(mBuffer, other, caseSensitive);
}

bool WString::Equals(const char16_t* other, bool caseSensitive) const { return Compare(other, caseSensitive) == 0; }

bool WString::Differs(const char16_t* other, bool caseSensitive) const { return Compare(other, caseSensitive) != 0; }

int WString::Find(const char16_t* text, bool caseSensitive) const {
  _dword n = WideLength(text);
  // An empty needle, or one longer than the text, is never found. Otherwise each start position is
  // tried in turn and the first match is returned.
  if (n == 0 || n > mLength) return -1;
  for (_dword i = 0; i + n <= mLength; ++i) {
    _dword k = 0;
    while (k < n && SameUnit(mBuffer[i + k], text[k], caseSensitive)) ++k;
    if (k == n) return int(i);
  }
  return -1;
}

int WString::FindChar(char16_t c, bool caseSensitive) const {
  if (c == 0) return -1;
  for (_dword i = 0; i < mLength; ++i)
    if (SameUnit(mBuffer[i], c, caseSensitive)) return int(i);
  return -1;
}

int WString::FindLastChar(char16_t c, bool caseSensitive) const {
  if (c == 0) return -1;
  for (_dword i = mLength; i > 0; --i)
    if (SameUnit(mBuffer[i - 1], c, caseSensitive)) return int(i - 1);
  return -1;
}

bool WString::StartsWith(const char16_t* prefix, bool caseSensitive) const {
  _dword n = WideLength(prefix);
  // An empty prefix gives false.
  if (n == 0 || n > mLength) return false;
  for (_dword i = 0; i < n; ++i)
    if (!SameUnit(mBuffer[i], prefix[i], caseSensitive)) return false;
  return true;
}

// On an empty string this compares the terminator, so it is true only for c == 0.
bool WString::FirstCharIs(char16_t c, bool caseSensitive) const { return SameUnit(mBuffer[0], c, caseSensitive); }

WString WString::Substring(_dword start, int count) const {
  if (start >= mLength) return WString();
  _dword rest = mLength - start;
  // count is clipped to what remains after start.
  _dword n = (count < 0 || _dword(count) > rest) ? rest : _dword(count);
  return WString(mBuffer + start, int(n));
}

// ---- UTF-8 edges ----------------------------------------------------------------------

WString WString::FromUtf8(const char* text, int count) {
  // A null text gives an empty string rather than being passed on.
  if (text == nullptr) return WString();
  return Utf8ToWideString(text, count);
}

std::string WString::ToUtf8() const { return WideToUtf8String(mBuffer, int(mLength)); }

// ---- raw buffers ----------------------------------------------------------------------

_dword WideLength(const char16_t* text) { return BoundedLength(text, -1); }

// dest must hold n + 1 units. The copy uses memmove, so it tolerates overlap, and a null src
// writes just the terminator.
char16_t* WideCopy(char16_t* dest, const char16_t* src, int count) {
  if (dest == nullptr) return dest;
  _dword n = BoundedLength(src, count);
  if (n != 0) std::memmove(dest, src, n * sizeof(char16_t));
  dest[n] = 0;
  return dest;
}

char16_t* WideAppend(char16_t* dest, const char16_t* src) {
  if (dest == nullptr) return dest;
  WideCopy(dest + WideLength(dest), src, -1);
  return dest;
}

char16_t* WideToLower(char16_t* text) {
  // A null text gives the shared empty text rather than null.
  if (text == nullptr) return sEmptyText;
  for (char16_t* p = text; *p != 0; ++p) *p = FoldAscii(*p);
  return text;
}

int WideCompare(const char16_t* a, const char16_t* b, bool caseSensitive) {
  if (!caseSensitive) return WideCompareNoCase(a, b);
  if (a == nullptr) a = sEmptyText;
  if (b == nullptr) b = sEmptyText;
  while (*a != 0 && *a == *b) ++a, ++b;
  if (*a == *b) return 0;
  return *a < *b ? -1 : 1;
}

int WideCompareNoCase(const char16_t* a, const char16_t* b) {
  if (a == nullptr) a = sEmptyText;
  if (b == nullptr) b = sEmptyText;
  for (;; ++a, ++b) {
    int fa = FoldForOrder(*a), fb = FoldForOrder(*b);
    // Returns the difference of the folded units rather than -1 or 1: "A" against "c" gives 'a' -
    // 'c', that is -2.
    if (fa != fb || fa == 0) return fa - fb;
  }
}

char* NarrowCopy(char* dest, const char* src, int count) {
  if (dest == nullptr) return dest;
  _dword n = 0;
  if (src != nullptr)
    while ((count < 0 || n < _dword(count)) && src[n] != 0) ++n;
  if (n != 0) std::memmove(dest, src, n);
  dest[n] = 0;
  return dest;
}

int NarrowCompare(const char* a, const char* b, bool caseSensitive) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  for (;; ++a, ++b) {
    // Bytes compare as unsigned, so bytes above 0x7F sort after ASCII. Only ASCII letters are
    // folded.
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (!caseSensitive) {
      if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
      if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
    }
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

} // namespace Zolva
