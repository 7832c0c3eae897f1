#include "Storage/ResourceNames.h"
#include "Common/StringFormatter.h"
#include <vector>

namespace Zolva {

WString NormalizeResourceName(const char16_t* name) {
  if (name == nullptr || name[0] == 0) return WString();
  // Canonicalization never lengthens a name. Most names fit the stack buffer: lookups by name
  // are hot and should not allocate twice.
  const size_t needed = WideLength(name) + 8;
  char16_t small[512];
  if (needed <= 512) {
    small[0] = 0;
    return WString(StringFormatter::CanonicalizeLower(small, name));
  }
  std::vector<char16_t> buffer(needed, 0);
  return WString(StringFormatter::CanonicalizeLower(buffer.data(), name));
}

WString NormalizeArchiveRoot(const char16_t* root) {
  WString result(root ? root : u"");
  result.Trim(u"\\/ ");
  result.ReplaceChar(u'/', u'\\');
  if (result == u".") result = u"";
  return result;
}

namespace {

_dword HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return _dword(c - u'0');
  if (c >= u'a' && c <= u'f') return _dword(c - u'a' + 10);
  if (c >= u'A' && c <= u'F') return _dword(c - u'A' + 10);
  return 0xFFFFFFFF;
}

// One group of up to eight digits, read left to right up to the first non-digit.
_dword ParseHexGroup(const char16_t* text, _dword count) {
  _dword value = 0;
  for (_dword i = 0; i < count; ++i) {
    _dword digit = HexValue(text[i]);
    if (digit == 0xFFFFFFFF) break;
    value = (value << 4) | digit;
  }
  return value;
}

// The three name hashes of NameHash.h, fed one unit at a time so they share one pass.
class NameKeyBuilder {
public:
  void Add(char16_t unit) {
    const _dword c = (unit >= u'a' && unit <= u'z') ? _dword(unit - 32) : _dword(unit);
    mSeeded = (mSeeded + mSeed2) ^ c;
    mSeed2 = c + mSeeded + mSeed2 + (mSeed2 << 5) + 3;
    mTimes31 = mTimes31 * 31 + c;
    mLanes[mCount++ & 3] += c & 0xFF;
  }
  NameKey Key() const {
    NameKey key;
    key.mWords[0] = mSeeded;
    key.mWords[1] = mTimes31;
    key.mWords[2] = mLanes[0] | (mLanes[1] << 8) | (mLanes[2] << 16) | (mLanes[3] << 24);
    return key;
  }

private:
  _dword mSeeded = 0x7FED7FED, mSeed2 = 0xEEEEEEEE;
  _dword mTimes31 = 0;
  _dword mLanes[4] = {0, 0, 0, 0};
  _dword mCount = 0;
};

} // namespace

NameKey NameKeyFromText(const char16_t* digits) {
  NameKey key;
  _dword length = WideLength(digits);
  for (int word = 0; word < 4 && length > 0; ++word) {
    _dword count = length >= 8 ? 8 : length;
    length -= count;
    key.mWords[word] = ParseHexGroup(digits + length, count);
  }
  return key;
}

NameKey ComputeNameKey(const char16_t* normalizedName) {
  if (IsKeyName(normalizedName)) return NameKeyFromText(normalizedName + 1);
  NameKeyBuilder builder;
  if (normalizedName != nullptr)
    for (const char16_t* p = normalizedName; *p; ++p) builder.Add(*p);
  return builder.Key();
}

namespace {

// Canonicalization resolves a "." that starts a segment; it also counts its own "?" marks as
// segment starts.
bool StartsSegment(char16_t before) { return before == u'\\' || before == u'/' || before == u'?'; }

// "http://" after ASCII lowering: such names are flattened by canonicalization.
bool StartsLikeUrl(const char16_t* name) {
  static const char16_t kHttp[] = u"http://";
  for (int i = 0; i < 7; ++i) {
    char16_t c = name[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    if (c != kHttp[i]) return false;
  }
  return true;
}

NameKey FullResourceKey(const char16_t* name) { return ComputeNameKey(NormalizeResourceName(name)); }

} // namespace

NameKey ResourceKeyOf(const char16_t* name) {
  if (name == nullptr || name[0] == 0) return FullResourceKey(name);
  if (name[0] == u'<') {
    // A key text made of digits only reads the same after lowering.
    for (const char16_t* p = name + 1; *p; ++p)
      if (HexValue(*p) == 0xFFFFFFFF) return FullResourceKey(name);
    return NameKeyFromText(name + 1);
  }
  if (name[0] == u'.' || StartsLikeUrl(name)) return FullResourceKey(name);
  // Otherwise canonicalization only lowers ASCII letters (which the hashes fold anyway) and
  // turns slashes into backslashes, unless a segment starts with "." (a "?" before it counts).
  NameKeyBuilder builder;
  for (const char16_t* p = name; *p; ++p) {
    if (*p == u'/') {
      builder.Add(u'\\');
    } else {
      if (*p == u'.' && StartsSegment(p[-1])) return FullResourceKey(name);
      builder.Add(*p);
    }
  }
  return builder.Key();
}

WString NameKeyToText(const NameKey& key) {
  return StringFormatter::Format(u"%.8x%.8x%.8x%.8x", key.mWords[3], key.mWords[2], key.mWords[1], key.mWords[0]);
}

bool NameClimbsOut(const char16_t* name) {
  if (name == nullptr || name[0] == 0) return false;
  if (StringFormatter::IsAbsolutePath(name) || name[0] == u'\\' || name[0] == u'/') return true;
  // Look for a ".." segment anywhere ("..", "..\x", "a\..", "a\..\x").
  const char16_t* segment = name;
  for (const char16_t* p = name;; ++p) {
    if (*p == u'\\' || *p == u'/' || *p == 0) {
      if (p - segment == 2 && segment[0] == u'.' && segment[1] == u'.') return true;
      if (*p == 0) break;
      segment = p + 1;
    }
  }
  // A drive-relative name ("c:x") also escapes on Windows.
  for (const char16_t* p = name; *p; ++p)
    if (*p == u':') return true;
  return false;
}

WString NameExtension(const char16_t* name) { return StringFormatter::GetExtension(name); }

} // namespace Zolva
