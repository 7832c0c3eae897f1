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

} // namespace Zolva
