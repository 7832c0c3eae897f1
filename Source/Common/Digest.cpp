/*
 * Runs the MD5 compression function over 64-byte blocks and builds three digests on it: one-buffer
 * MD5, the piecewise Md5Builder, and the chunked DigestChunk, which pads only its own last block
 * and leaves a full last block unpadded. Compress and PadFinal are shared by all three; only the
 * padding rule and the total they pass differ. Md5Builder keeps its state, byte total and
 * unfinished block between Append calls until Finish pads them. The text helpers convert between a
 * Digest and hexadecimal in two byte orders, and XorBytes is an unrelated byte mask.
 */
#include "Common/Digest.h"

#include <bit>
#include <cstring>

namespace Zolva {

namespace {

// Must equal Md5Builder's default mState in the header, or Md5, Md5Builder and DigestChunk with a
// null state would start from different values.
constexpr Digest kInitialState = {{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u}};

// MD5 reads message words little-endian on every host; memcpy also allows input that is not 4-byte
// aligned.
inline _dword LoadWord(const _byte* p) {
  _dword w;
  std::memcpy(&w, p, 4);
  if constexpr (std::endian::native == std::endian::big)
    w = (w >> 24) | ((w >> 8) & 0xff00u) | ((w << 8) & 0xff0000u) | (w << 24);
  return w;
}

// Little-endian, byte by byte, so the result does not depend on the host's byte order.
inline void StoreWord(_byte* p, _dword w) {
  p[0] = _byte(w);
  p[1] = _byte(w >> 8);
  p[2] = _byte(w >> 16);
  p[3] = _byte(w >> 24);
}

// The round functions are shaped for a short dependency chain: in each step only the newest
// word (b) is on the critical path, so everything that does not involve b is added to a first.
//   F: d ^ (b & (c ^ d))          G: (b & d) + (c & ~d)
//   H: b ^ (c ^ d)                I: c ^ (b | ~d)
// The empty asm keeps compilers from reassociating the off-path sum into the critical path
// (clang otherwise adds the round constant after the round function).
#if defined(__GNUC__) || defined(__clang__)
#define ZOLVA_MD5_KEEP(v) __asm__("" : "+r"(v))
#else
#define ZOLVA_MD5_KEEP(v)
#endif
// The message word and round constant do not depend on b, so they go into a before the barrier;
// only then is the round function of b, c, d added, and the rotated sum gets b.
#define ZOLVA_MD5_F(a, b, c, d, x, t, s) \
  a += (x) + (t);                        \
  ZOLVA_MD5_KEEP(a);                     \
  a += (d) ^ ((b) & ((c) ^ (d)));        \
  a = std::rotl(a, s) + (b);
// (b & d) + (c & ~d) equals the usual OR form because the two masks never share a bit, so no carry
// occurs; the c & ~d half, free of b, moves ahead of the barrier.
#define ZOLVA_MD5_G(a, b, c, d, x, t, s) \
  a += (x) + (t) + ((c) & ~(d));         \
  ZOLVA_MD5_KEEP(a);                     \
  a += (b) & (d);                        \
  a = std::rotl(a, s) + (b);
#define ZOLVA_MD5_H(a, b, c, d, x, t, s) \
  a += (x) + (t);                        \
  ZOLVA_MD5_KEEP(a);                     \
  a += (b) ^ ((c) ^ (d));                \
  a = std::rotl(a, s) + (b);
#define ZOLVA_MD5_I(a, b, c, d, x, t, s) \
  a += (x) + (t);                        \
  ZOLVA_MD5_KEEP(a);                     \
  a += (c) ^ ((b) | ~(d));               \
  a = std::rotl(a, s) + (b);

// The MD5 compression function over count consecutive 64-byte blocks.
void Compress(_dword state[4], const _byte* data, size_t count) {
  // Kept in locals across every block and written back only after the loop, so a count of 0 leaves
  // state unchanged.
  _dword a = state[0], b = state[1], c = state[2], d = state[3];
  for (; count > 0; --count, data += 64) {
    _dword x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadWord(data + 4 * i);
    // Saved for the feed-forward after the 64 steps, which adds each block's input state to its
    // output.
    const _dword a0 = a, b0 = b, c0 = c, d0 = d;

    // The arguments rotate (a,b,c,d), (d,a,b,c), (c,d,a,b), (b,c,d,a), so each step updates the
    // oldest word in place and no values need moving between steps.
    ZOLVA_MD5_F(a, b, c, d, x[0], 0xd76aa478u, 7)
    ZOLVA_MD5_F(d, a, b, c, x[1], 0xe8c7b756u, 12)
    ZOLVA_MD5_F(c, d, a, b, x[2], 0x242070dbu, 17)
    ZOLVA_MD5_F(b, c, d, a, x[3], 0xc1bdceeeu, 22)
    ZOLVA_MD5_F(a, b, c, d, x[4], 0xf57c0fafu, 7)
    ZOLVA_MD5_F(d, a, b, c, x[5], 0x4787c62au, 12)
    ZOLVA_MD5_F(c, d, a, b, x[6], 0xa8304613u, 17)
    ZOLVA_MD5_F(b, c, d, a, x[7], 0xfd469501u, 22)
    ZOLVA_MD5_F(a, b, c, d, x[8], 0x698098d8u, 7)
    ZOLVA_MD5_F(d, a, b, c, x[9], 0x8b44f7afu, 12)
    ZOLVA_MD5_F(c, d, a, b, x[10], 0xffff5bb1u, 17)
    ZOLVA_MD5_F(b, c, d, a, x[11], 0x895cd7beu, 22)
    ZOLVA_MD5_F(a, b, c, d, x[12], 0x6b901122u, 7)
    ZOLVA_MD5_F(d, a, b, c, x[13], 0xfd987193u, 12)
    ZOLVA_MD5_F(c, d, a, b, x[14], 0xa679438eu, 17)
    ZOLVA_MD5_F(b, c, d, a, x[15], 0x49b40821u, 22)

    ZOLVA_MD5_G(a, b, c, d, x[1], 0xf61e2562u, 5)
    ZOLVA_MD5_G(d, a, b, c, x[6], 0xc040b340u, 9)
    ZOLVA_MD5_G(c, d, a, b, x[11], 0x265e5a51u, 14)
    ZOLVA_MD5_G(b, c, d, a, x[0], 0xe9b6c7aau, 20)
    ZOLVA_MD5_G(a, b, c, d, x[5], 0xd62f105du, 5)
    ZOLVA_MD5_G(d, a, b, c, x[10], 0x02441453u, 9)
    ZOLVA_MD5_G(c, d, a, b, x[15], 0xd8a1e681u, 14)
    ZOLVA_MD5_G(b, c, d, a, x[4], 0xe7d3fbc8u, 20)
    ZOLVA_MD5_G(a, b, c, d, x[9], 0x21e1cde6u, 5)
    ZOLVA_MD5_G(d, a, b, c, x[14], 0xc33707d6u, 9)
    ZOLVA_MD5_G(c, d, a, b, x[3], 0xf4d50d87u, 14)
    ZOLVA_MD5_G(b, c, d, a, x[8], 0x455a14edu, 20)
    ZOLVA_MD5_G(a, b, c, d, x[13], 0xa9e3e905u, 5)
    ZOLVA_MD5_G(d, a, b, c, x[2], 0xfcefa3f8u, 9)
    ZOLVA_MD5_G(c, d, a, b, x[7], 0x676f02d9u, 14)
    ZOLVA_MD5_G(b, c, d, a, x[12], 0x8d2a4c8au, 20)

    ZOLVA_MD5_H(a, b, c, d, x[5], 0xfffa3942u, 4)
    ZOLVA_MD5_H(d, a, b, c, x[8], 0x8771f681u, 11)
    ZOLVA_MD5_H(c, d, a, b, x[11], 0x6d9d6122u, 16)
    ZOLVA_MD5_H(b, c, d, a, x[14], 0xfde5380cu, 23)
    ZOLVA_MD5_H(a, b, c, d, x[1], 0xa4beea44u, 4)
    ZOLVA_MD5_H(d, a, b, c, x[4], 0x4bdecfa9u, 11)
    ZOLVA_MD5_H(c, d, a, b, x[7], 0xf6bb4b60u, 16)
    ZOLVA_MD5_H(b, c, d, a, x[10], 0xbebfbc70u, 23)
    ZOLVA_MD5_H(a, b, c, d, x[13], 0x289b7ec6u, 4)
    ZOLVA_MD5_H(d, a, b, c, x[0], 0xeaa127fau, 11)
    ZOLVA_MD5_H(c, d, a, b, x[3], 0xd4ef3085u, 16)
    ZOLVA_MD5_H(b, c, d, a, x[6], 0x04881d05u, 23)
    ZOLVA_MD5_H(a, b, c, d, x[9], 0xd9d4d039u, 4)
    ZOLVA_MD5_H(d, a, b, c, x[12], 0xe6db99e5u, 11)
    ZOLVA_MD5_H(c, d, a, b, x[15], 0x1fa27cf8u, 16)
    ZOLVA_MD5_H(b, c, d, a, x[2], 0xc4ac5665u, 23)

    ZOLVA_MD5_I(a, b, c, d, x[0], 0xf4292244u, 6)
    ZOLVA_MD5_I(d, a, b, c, x[7], 0x432aff97u, 10)
    ZOLVA_MD5_I(c, d, a, b, x[14], 0xab9423a7u, 15)
    ZOLVA_MD5_I(b, c, d, a, x[5], 0xfc93a039u, 21)
    ZOLVA_MD5_I(a, b, c, d, x[12], 0x655b59c3u, 6)
    ZOLVA_MD5_I(d, a, b, c, x[3], 0x8f0ccc92u, 10)
    ZOLVA_MD5_I(c, d, a, b, x[10], 0xffeff47du, 15)
    ZOLVA_MD5_I(b, c, d, a, x[1], 0x85845dd1u, 21)
    ZOLVA_MD5_I(a, b, c, d, x[8], 0x6fa87e4fu, 6)
    ZOLVA_MD5_I(d, a, b, c, x[15], 0xfe2ce6e0u, 10)
    ZOLVA_MD5_I(c, d, a, b, x[6], 0xa3014314u, 15)
    ZOLVA_MD5_I(b, c, d, a, x[13], 0x4e0811a1u, 21)
    ZOLVA_MD5_I(a, b, c, d, x[4], 0xf7537e82u, 6)
    ZOLVA_MD5_I(d, a, b, c, x[11], 0xbd3af235u, 10)
    ZOLVA_MD5_I(c, d, a, b, x[2], 0x2ad7d2bbu, 15)
    ZOLVA_MD5_I(b, c, d, a, x[9], 0xeb86d391u, 21)

    a += a0;
    b += b0;
    c += c0;
    d += d0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

#undef ZOLVA_MD5_F
#undef ZOLVA_MD5_G
#undef ZOLVA_MD5_H
#undef ZOLVA_MD5_I
#undef ZOLVA_MD5_KEEP

// Shifting by 3 drops the top three bits, which keeps the bit count modulo 2^64 as MD5 defines it;
// the low word is stored first.
inline void StoreBitLength(_byte* p, _qword byteCount) {
  const _qword bits = byteCount << 3;
  StoreWord(p, _dword(bits));
  StoreWord(p + 4, _dword(bits >> 32));
}

// Pads and processes the final c (0..63) bytes. With standard padding the 0x80 byte always
// precedes the length; the chunked rule lets the length overwrite it when c is 56.
void PadFinal(_dword state[4], const _byte* tail, _dword c, _qword total, bool standard) {
  // Two blocks of room, because a tail that leaves no space for the 0x80 byte and the 8-byte
  // length spills into a second block. Examples: c 55 puts 0x80 at 55 and the length at 56, one
  // block; c 60 puts the length at 120, two blocks; c 56 chunked writes the length at 56 over the
  // 0x80, one block.
  _byte block[128] = {};
  if (c > 0) std::memcpy(block, tail, c);
  block[c] = 0x80;
  const _dword blocks = (c < 56 || (c == 56 && !standard)) ? 1 : 2;
  StoreBitLength(block + 64 * blocks - 8, total);
  Compress(state, block, blocks);
}

// Masks to the low four bits, so callers may pass shifted values without masking.
inline char HexDigit(_dword v) { return "0123456789abcdef"[v & 15]; }

void AppendWordHex(char16_t* out, _dword w) {
  // The most significant nibble comes first: i 0 takes bits 28..31.
  for (int i = 0; i < 8; ++i) out[i] = char16_t(HexDigit(w >> (28 - 4 * i)));
}

// Hexadecimal value of text[0..count), stopping at the first character that is not a digit.
_dword ParseHexGroup(const char16_t* text, int count) {
  _dword value = 0;
  for (int i = 0; i < count; ++i) {
    const char16_t ch = text[i];
    _dword digit;
    if (ch >= u'0' && ch <= u'9')
      digit = ch - u'0';
    else if (ch >= u'a' && ch <= u'f')
      digit = ch - u'a' + 10;
    else if (ch >= u'A' && ch <= u'F')
      digit = ch - u'A' + 10;
    else
      break;
    // A stop keeps the digits read so far: "1g" gives 1, and an empty or non-hex start gives 0.
    value = (value << 4) | digit;
  }
  return value;
}

} // namespace

Digest Md5(const void* data, _dword length) {
  Digest digest = kInitialState;
  const _byte* bytes = static_cast<const _byte*>(data);
  const _dword full = length / 64;
  if (full > 0) Compress(digest.words, bytes, full);
  // The total in bits comes from length itself, so one call covers at most 2^32 - 1 bytes.
  PadFinal(digest.words, bytes + 64 * size_t(full), length % 64, length, true);
  return digest;
}

void Md5Builder::Append(const void* data, _dword length) {
  if (length == 0) return;
  const _byte* bytes = static_cast<const _byte*>(data);
  mTotal += length;
  // The pending block is topped up first; if it is still short, the call ends without compressing.
  // Example: 10 pending and 100 new bytes take 54, compress the block, and keep the other 46 as
  // pending.
  if (mPendingLength > 0) {
    const _dword take = length < 64 - mPendingLength ? length : 64 - mPendingLength;
    std::memcpy(mPending + mPendingLength, bytes, take);
    mPendingLength += take;
    bytes += take;
    length -= take;
    if (mPendingLength < 64) return;
    Compress(mState.words, mPending, 1);
    mPendingLength = 0;
  }
  if (length >= 64) {
    // Whole blocks are compressed straight from the caller's buffer without copying them into
    // mPending.
    Compress(mState.words, bytes, length / 64);
    // length & ~63 is the byte count of the blocks just compressed.
    bytes += length & ~63u;
    length %= 64;
  }
  if (length > 0) std::memcpy(mPending, bytes, length);
  mPendingLength = length;
}

Digest Md5Builder::Finish() {
  PadFinal(mState.words, mPending, mPendingLength, mTotal, true);
  const Digest result = mState;
  *this = Md5Builder();
  return result;
}

Digest DigestChunk(const Digest* state, const void* data, _dword length, _int64 total) {
  Digest digest = state ? *state : kInitialState;
  const _byte* bytes = static_cast<const _byte*>(data);
  const _qword totalBytes = total == -1 ? _qword(length) : _qword(total);
  // A last block that is complete gets no padding; an empty call pads an empty block.
  const _dword last = (length > 0 && length % 64 == 0) ? 64 : length % 64;
  const _dword full = (length - last) / 64;
  if (full > 0) Compress(digest.words, bytes, full);
  if (last == 64)
    Compress(digest.words, bytes + 64 * size_t(full), 1);
  else
    PadFinal(digest.words, bytes + 64 * size_t(full), last, totalBytes, false);
  return digest;
}

WString DigestToText(const Digest& digest) {
  char16_t text[33];
  // W3 first and each word's high nibble first, so the digest bytes come out in reverse order:
  // words[0] 0x01020304 ends the text as "01020304".
  for (int i = 0; i < 4; ++i) AppendWordHex(text + 8 * i, digest.words[3 - i]);
  text[32] = 0;
  return WString(text, 32);
}

WString DigestToByteText(const Digest& digest) {
  char16_t text[33];
  for (int i = 0; i < 16; ++i) {
    // Byte i is byte i % 4 of word i / 4, low byte first; HexDigit's mask keeps only the needed
    // nibble of the shifted value.
    const _dword byte = digest.words[i / 4] >> (8 * (i % 4));
    text[2 * i] = char16_t(HexDigit(byte >> 4));
    text[2 * i + 1] = char16_t(HexDigit(byte));
  }
  text[32] = 0;
  return WString(text, 32);
}

Digest DigestFromText(const char16_t* text, int length) {
  Digest digest;
  // A null text gives the all-zero digest.
  if (text == nullptr) return digest;
  int end = length < 0 ? int(WideLength(text)) : length;
  // Groups of 8 from the end, W0 first; a short first group fills the highest word it reaches.
  for (int word = 0; word < 4 && end > 0; ++word) {
    // Example: 20 characters give W0 from 12..20, W1 from 4..12, W2 from the 4 leading characters,
    // and W3 stays 0.
    const int start = end >= 8 ? end - 8 : 0;
    digest.words[word] = ParseHexGroup(text + start, end - start);
    end = start;
  }
  return digest;
}

void XorBytes(void* data, _dword length, _dword value) {
  _byte* bytes = static_cast<_byte*>(data);
  // Only the low byte of value is used; a length of 0 changes nothing.
  const _byte key = _byte(value);
  for (_dword i = 0; i < length; ++i) bytes[i] ^= key;
}

} // namespace Zolva
