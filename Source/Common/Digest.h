#pragma once
// Digests: standard MD5, the chunked digest that archives, download lists and self-update
// compare against, and the digest's text form.
#include "Common/WString.h"

namespace Zolva {

// Four 32-bit words W0..W3, the MD5 state A, B, C, D. The 16 digest bytes are the words in
// little-endian order (byte 0 is the low byte of W0).
struct Digest {
  _dword words[4] = {0, 0, 0, 0};

  bool operator==(const Digest& other) const = default;
  bool IsZero() const { return (words[0] | words[1] | words[2] | words[3]) == 0; }
};

// RFC 1321 MD5 of one buffer.
Digest Md5(const void* data, _dword length);

// Standard MD5 over data that arrives in pieces of any size.
class Md5Builder {
public:
  void Append(const void* data, _dword length);
  Digest Finish(); // the builder starts over afterwards

private:
  Digest mState = {{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u}};
  _qword mTotal = 0;
  _byte mPending[64] = {};
  _dword mPendingLength = 0;
};

// The chunked digest. Starts from *state (the RFC 1321 initial state when state is null), runs
// the MD5 compression function over the data and pads only the last block of this call:
//   last block 0..56 bytes  -> 0x80, zeros, total*8 in bytes 56..63 (at 56 the length
//                              overwrites the 0x80)
//   last block 57..63 bytes -> 0x80, zeros, then one block of 56 zeros and total*8
//   last block 64 bytes     -> no padding at all
// total -1 means length. The result is the raw state after these blocks, so data that arrives
// in pieces is digested by passing each result as the next call's state with the whole size as
// total: every piece but the last a multiple of 64 bytes (64 KiB for files), and an empty whole
// as one call with length 0. Stored digests depend on this rule; it is not MD5 when length is
// a positive multiple of 64 or 56 modulo 64.
Digest DigestChunk(const Digest* state, const void* data, _dword length, _int64 total = -1);

// One DigestChunk call over a whole buffer (total = length).
inline Digest DigestBuffer(const void* data, _dword length) { return DigestChunk(nullptr, data, length, length); }

// "%.8x%.8x%.8x%.8x" of W3, W2, W1, W0: the 16 bytes in reverse order, lower case.
WString DigestToText(const Digest& digest);
// The inverse, lenient: groups of 8 from the end give W0, W1, W2, W3; a group stops at its first
// non-hexadecimal character; shorter texts fill from W0. length -1: up to the terminator.
Digest DigestFromText(const char16_t* text, int length = -1);

// The usual MD5 text: 32 lower-case digits of bytes 0..15 in order (what md5sum prints).
WString DigestToByteText(const Digest& digest);

// XORs every byte with the low byte of value; applying it twice restores the data.
void XorBytes(void* data, _dword length, _dword value);

} // namespace Zolva
