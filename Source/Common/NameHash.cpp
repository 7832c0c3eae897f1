/*
 * Three case-folded hashes of UTF-16 names, each computed in one pass that stops at the
 * terminator.
 */
#include "Common/NameHash.h"

namespace Zolva {

namespace {

inline _dword Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? _dword(c - 32) : _dword(c); }

} // namespace

_dword HashName31(const char16_t* name) {
  _dword h = 0;
  if (name != nullptr)
    for (; *name != 0; ++name) h = h * 31 + Fold(*name);
  return h;
}

_dword HashNameLanes(const char16_t* name) {
  _dword lanes[4] = {0, 0, 0, 0};
  if (name != nullptr)
    for (_dword i = 0; name[i] != 0; ++i) lanes[i & 3] += Fold(name[i]) & 0xFF;
  // A lane can grow past 0xFF, and its high bits then overlap the next lane; "ab" gives lanes 0x41
  // and 0x42, so 0x4241.
  return lanes[0] | (lanes[1] << 8) | (lanes[2] << 16) | (lanes[3] << 24);
}

_dword HashNameSeeded(const char16_t* name) {
  _dword s1 = 0x7FED7FED, s2 = 0xEEEEEEEE;
  if (name != nullptr) {
    for (; *name != 0; ++name) {
      _dword c = Fold(*name);
      s1 = (s1 + s2) ^ c;
      s2 = c + s1 + s2 + (s2 << 5) + 3;
    }
  }
  return s1;
}

} // namespace Zolva
