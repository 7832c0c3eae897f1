#pragma once
// WString: the owned, always-terminated UTF-16 string used for all text.
// An empty string points at one shared static empty buffer and owns nothing; growth is exact.
#include "Common/Types.h"
#include <string>

namespace Zolva {

class WString {
public:
  WString() noexcept;
  WString(const char16_t* text, int count = -1);
  WString(const WString& other);
  WString(WString&& other) noexcept;
  ~WString();

  WString& operator=(const WString& other);
  WString& operator=(WString&& other) noexcept;
  WString& operator=(const char16_t* text);

  // count -1: up to the terminator. The length is recomputed by scanning for the first 0.
  WString& Assign(const char16_t* text, int count = -1);
  WString& Insert(_dword position, const char16_t* text, int count = -1);
  WString& InsertChar(_dword position, char16_t c);
  WString& Append(const char16_t* text);
  WString& Append(const WString& other);
  WString& AppendChar(char16_t c);
  WString& Remove(_dword start, int count = -1);

  WString& TrimLeft(const char16_t* characters, bool caseSensitive = true);
  WString& TrimRight(const char16_t* characters, bool caseSensitive = true);
  WString& Trim(const char16_t* characters);
  WString& TrimLeftChar(char16_t c, bool caseSensitive = true);
  WString& TrimRightChar(char16_t c, bool caseSensitive = true);
  WString& ReplaceChar(char16_t from, char16_t to, bool caseSensitive = true);
  WString& Replace(const char16_t* find, const char16_t* with, bool caseSensitive = true);
  WString& ToLower();

  // Case-sensitive: -1, 0 or 1 by code unit; case ignored: the C runtime's wcsicmp result.
  int Compare(const char16_t* other, bool caseSensitive = true) const;
  bool Equals(const char16_t* other, bool caseSensitive = true) const;
  bool Differs(const char16_t* other, bool caseSensitive = true) const;
  int Find(const char16_t* text, bool caseSensitive = true) const;
  int FindChar(char16_t c, bool caseSensitive = true) const;
  int FindLastChar(char16_t c, bool caseSensitive = true) const;
  bool StartsWith(const char16_t* prefix, bool caseSensitive = true) const;
  bool FirstCharIs(char16_t c, bool caseSensitive = true) const;
  WString Substring(_dword start, int count = -1) const;

  const char16_t* CStr() const noexcept { return mBuffer; }
  operator const char16_t*() const noexcept { return mBuffer; }
  _dword Length() const noexcept { return mLength; }
  _dword Capacity() const noexcept { return mCapacity; }
  bool IsEmpty() const noexcept { return mLength == 0; }
  char16_t operator[](_dword index) const noexcept { return index < mLength ? mBuffer[index] : u'\0'; }

  WString& operator+=(const char16_t* text) { return Append(text); }
  WString& operator+=(const WString& other) { return Append(other); }
  WString& operator+=(char16_t c) { return AppendChar(c); }
  friend WString operator+(const WString& a, const char16_t* b) {
    WString r(a);
    r.Append(b);
    return r;
  }
  friend WString operator+(const WString& a, const WString& b) {
    WString r(a);
    r.Append(b);
    return r;
  }
  friend bool operator==(const WString& a, const char16_t* b) { return a.Equals(b); }
  friend bool operator==(const WString& a, const WString& b) { return a.Equals(b.mBuffer); }

  // UTF-8 helpers for the edges (script runtime, libcurl, tests).
  static WString FromUtf8(const char* text, int count = -1);
  std::string ToUtf8() const;

private:
  char16_t* mBuffer;
  _dword mLength;
  _dword mCapacity;
};

// Free functions on raw wide and narrow buffers.
_dword WideLength(const char16_t* text); // null has length 0
char16_t* WideCopy(char16_t* dest, const char16_t* src, int count = -1);
char16_t* WideAppend(char16_t* dest, const char16_t* src);
char16_t* WideToLower(char16_t* text); // ASCII only; null → shared ""
int WideCompare(const char16_t* a, const char16_t* b, bool caseSensitive = true);
int WideCompareNoCase(const char16_t* a, const char16_t* b); // wcsicmp semantics
char* NarrowCopy(char* dest, const char* src, int count = -1);
int NarrowCompare(const char* a, const char* b, bool caseSensitive = true);

} // namespace Zolva
