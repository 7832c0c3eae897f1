#pragma once
// The pack password's key and the scrambling of pack data. Scrambling is its own inverse and
// depends only on the byte's position inside the resource, so any window of a resource can be
// unscrambled on its own.
#include "Common/Types.h"

namespace Zolva {

// Derives the four key words from a non-empty password; false (and a zero key) when empty.
bool DerivePackKey(const char16_t* password, _dword key[4]);

// XORs bytes 0..3 of every 8-byte group with one key word; `position` is the resource
// position of data[0].
void ScramblePackBytes(const _dword key[4], void* data, _dword length, _dword position);

// The key of one resource manager's password. The manager owns it; the packs it opens and
// their streams borrow it, so managers with different passwords do not disturb each other.
struct PackKey {
  bool mHas = false;
  _dword mWords[4] = {0, 0, 0, 0};

  // The key of `password`; none for an empty one.
  void Set(const char16_t* password) { mHas = DerivePackKey(password, mWords); }
  // Scrambles (or unscrambles) in place when there is a key.
  void Apply(void* data, _dword length, _dword position) const {
    if (mHas) ScramblePackBytes(mWords, data, length, position);
  }
};

} // namespace Zolva
