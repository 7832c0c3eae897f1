/*
 * Unit tests for the 128-bit digest helpers. They check Md5 against known vectors, and check that
 * Md5Builder gives the same result however its input is split. They also check DigestChunk, whose
 * padding differs from MD5 only for a last block that is full or holds exactly 56 bytes. When
 * DigestChunk is chained, each call after the first takes the previous digest as state and the
 * whole input length as total. The remaining tests cover the two text forms, parsing with
 * DigestFromText, and XorBytes.
 */
#include "Common/Digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zolva;

namespace {

// Byte i is i * step cut to its low byte. For example, step 13 at i = 20 gives 260, which stores
// as 4.
std::vector<_byte> Pattern(size_t length, int step = 1) {
  std::vector<_byte> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = _byte(i * step);
  return bytes;
}

// Converts to UTF-8 so that results can be compared with the narrow literals below.
std::string Text(const WString& text) { return text.ToUtf8(); }

// Chains DigestChunk the way a file reader would, passing the full data size as total on every
// call. For example, 65636 bytes in 65536-byte pieces make two calls, of 65536 and then 100 bytes.
Digest DigestInPieces(const std::vector<_byte>& data, size_t piece) {
  Digest digest;
  const _int64 total = _int64(data.size());
  size_t done = 0;
  bool first = true;
  // A do-while, so even empty data makes one call with a count of 0.
  do {
    const size_t count = data.size() - done < piece ? data.size() - done : piece;
    // Only the first call starts from a fresh state (null). Later calls continue from the digest
    // returned so far.
    digest = DigestChunk(first ? nullptr : &digest, data.data() + done, _dword(count), total);
    first = false;
    done += count;
  } while (done < data.size());
  return digest;
}

} // namespace

// DigestToByteText writes the digest bytes in order, which is the usual MD5 hex form.
TEST(Md5, MatchesTheRfc1321TestSuite) {
  const struct {
    const char* input;
    const char* md5;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) {
    const std::string input = c.input;
    EXPECT_EQ(Text(DigestToByteText(Md5(input.data(), _dword(input.size())))), c.md5) << input;
  }
}

// Compared with the byte text in the previous test, each two-digit pair appears last to first, so
// the first pair becomes the last.
TEST(Md5, TextFormOfTheEmptyDigestSpellsTheBytesBackwards) {
  EXPECT_EQ(Text(DigestToText(Md5("", 0))), "7e42f8ec980980e904b2008fd98c1dd4");
}

// The piece sizes sit around the 56-byte and 64-byte boundaries, where padding may spill into an
// extra block. The last piece is shortened to what remains, for example 1000 = 17 * 56 + 48.
TEST(Md5, BuilderGivesTheSameDigestForAnyPieceSizes) {
  const std::vector<_byte> data = Pattern(1000, 13);
  for (_dword piece : {1u, 7u, 55u, 56u, 63u, 64u, 65u, 128u, 999u, 1000u}) {
    Md5Builder builder;
    for (size_t done = 0; done < data.size(); done += piece)
      builder.Append(data.data() + done, _dword(std::min<size_t>(piece, data.size() - done)));
    EXPECT_EQ(builder.Finish(), Md5(data.data(), _dword(data.size()))) << piece;
  }
  // The first Finish result is discarded. The second Finish sees no appended data, so it must
  // equal the digest of empty input.
  Md5Builder reused;
  reused.Append("abc", 3);
  reused.Finish();
  EXPECT_EQ(reused.Finish(), Md5("", 0)); // Finish starts over
}

// Values from an independent implementation of the padding rule (bytes 0, 1, 2, ...).
TEST(DigestChunk, KnownValuesWherePaddingDiffersFromMd5) {
  // All four lengths are either 56 modulo 64 or a multiple of 64, which are the only cases where
  // DigestChunk differs from Md5.
  const struct {
    size_t length;
    const char* text;
  } cases[] = {
      {56, "c608a385eac7f9a4643131af46d9e525"},
      {64, "625ff51e72fc5b38d901e4c99144d9ca"},
      {120, "902593c95df03f86e622058ee4708985"},
      {128, "0e1b9628fc8d902db03ccf42b85e4fd4"},
  };
  for (const auto& c : cases) {
    const std::vector<_byte> data = Pattern(c.length);
    const Digest digest = DigestBuffer(data.data(), _dword(c.length));
    EXPECT_EQ(Text(DigestToText(digest)), c.text) << c.length;
    EXPECT_NE(digest, Md5(data.data(), _dword(c.length))) << c.length;
  }
}

TEST(DigestChunk, EqualsMd5ExceptForFullLastBlocksAndFiftySixBytes) {
  for (size_t length = 0; length <= 300; ++length) {
    const std::vector<_byte> data = Pattern(length, 31);
    // For example, 120 (120 % 64 = 56) and 128 differ, while 0, 57 and 100 match Md5.
    const bool differs = (length > 0 && length % 64 == 0) || length % 64 == 56;
    const bool same = DigestBuffer(data.data(), _dword(length)) == Md5(data.data(), _dword(length));
    EXPECT_EQ(same, !differs) << length;
  }
}

// The total of 64 in the second call counts the bytes already absorbed by the first call, so the
// padding encodes the real length.
TEST(DigestChunk, FullLastBlockGetsNoPaddingAndFiftySixBytesCarryOnlyTheLength) {
  const std::vector<_byte> data = Pattern(64, 5);
  // A full block is left as raw state: an empty call afterwards adds exactly MD5's padding.
  const Digest raw = DigestChunk(nullptr, data.data(), 64);
  EXPECT_EQ(DigestChunk(&raw, nullptr, 0, 64), Md5(data.data(), 64));
  // 56 bytes: one block of the data followed directly by the bit length, no 0x80.
  std::vector<_byte> block(data.begin(), data.begin() + 56);
  const _byte bits[8] = {0xC0, 0x01, 0, 0, 0, 0, 0, 0}; // 56 * 8 = 0x1C0 bits
  block.insert(block.end(), bits, bits + 8);
  EXPECT_EQ(DigestChunk(nullptr, data.data(), 56), DigestChunk(nullptr, block.data(), 64));
}

// A total of -1 makes DigestChunk use the count as the length. Passing 11 changes only the encoded
// length, and that alone changes the digest.
TEST(DigestChunk, TotalOnlyChangesTheLengthField) {
  const std::vector<_byte> data = Pattern(10);
  EXPECT_EQ(DigestChunk(nullptr, data.data(), 10, -1), DigestChunk(nullptr, data.data(), 10, 10));
  EXPECT_NE(DigestChunk(nullptr, data.data(), 10, 11), DigestChunk(nullptr, data.data(), 10, 10));
}

// The lengths leave a last piece of 65536 bytes (a full last block), then 56 bytes, then 100
// bytes. That covers both special padding cases and a plain one across piece boundaries.
TEST(DigestChunk, FileDigestInPiecesMatchesOneCallAndKnownValues) {
  const struct {
    size_t length;
    const char* text;
  } cases[] = {
      {65536 * 2, "a0ac5749a82ca86796673a36dbb3600c"},
      {65536 * 2 + 56, "5ec47f6b3f7383f9f52c48c2b94005c4"},
      {65536 + 100, "a85b3e9a49631fbfd4f910a65722d691"},
  };
  for (const auto& c : cases) {
    const std::vector<_byte> data = Pattern(c.length, 7);
    const Digest pieces = DigestInPieces(data, 65536);
    EXPECT_EQ(Text(DigestToText(pieces)), c.text) << c.length;
    EXPECT_EQ(pieces, DigestBuffer(data.data(), _dword(c.length))) << c.length;
  }
}

// The upper-case copy replaces only a to f, which are the only letters a hexadecimal digest can
// contain.
TEST(DigestText, RoundTripsAndIgnoresCase) {
  const Digest digest = Md5("round trip", 10);
  const WString text = DigestToText(digest);
  EXPECT_EQ(DigestFromText(text), digest);
  WString upper = text;
  for (char16_t from = u'a'; from <= u'f'; ++from) upper.ReplaceChar(from, char16_t(from - u'a' + u'A'));
  EXPECT_EQ(DigestFromText(upper), digest);
}

// Groups of eight digits are read from the end of the text: the last eight fill words[0], the
// eight before them fill words[1], and so on. Text beyond 32 digits is ignored, and a short
// leading group fills only the low digits of its word. For example, the 31-digit case leaves seven
// digits, 0x1234567, for words[3].
TEST(DigestText, FromTextFillsWordsFromTheEnd) {
  const struct {
    const char16_t* text;
    _dword w3, w2, w1, w0;
  } cases[] = {
      {u"0123456789abcdef0011223344556677", 0x01234567, 0x89abcdef, 0x00112233, 0x44556677},
      {u"ffff0123456789abcdef0011223344556677", 0x01234567, 0x89abcdef, 0x00112233, 0x44556677},
      {u"123456789abcdef0011223344556677", 0x1234567, 0x89abcdef, 0x00112233, 0x44556677},
      {u"abc0011223344556677", 0, 0xabc, 0x00112233, 0x44556677},
      {u"1a2b3", 0, 0, 0, 0x1a2b3},
      {u"", 0, 0, 0, 0},
      // A group stops at its first non-hexadecimal character; other groups are unaffected.
      {u"0123456789abcdef00112233445x6677", 0x01234567, 0x89abcdef, 0x00112233, 0x445},
      {u"zz345678ffffffffffffffffffffffff", 0, 0xffffffff, 0xffffffff, 0xffffffff},
  };
  for (const auto& c : cases) {
    const Digest digest = DigestFromText(c.text);
    EXPECT_EQ(digest.words[3], c.w3) << WString(c.text).ToUtf8();
    EXPECT_EQ(digest.words[2], c.w2) << WString(c.text).ToUtf8();
    EXPECT_EQ(digest.words[1], c.w1) << WString(c.text).ToUtf8();
    EXPECT_EQ(digest.words[0], c.w0) << WString(c.text).ToUtf8();
  }
  // Null text yields the all-zero digest.
  EXPECT_TRUE(DigestFromText(nullptr).IsZero());
}

// Only the low byte 0xAA of the key is applied. XOR with the same byte twice restores the data.
TEST(XorBytes, UsesTheLowByteAndIsItsOwnInverse) {
  std::vector<_byte> data = Pattern(300);
  const std::vector<_byte> original = data;
  XorBytes(data.data(), _dword(data.size()), 0x12345AA);
  // ASSERT stops at the first bad byte instead of reporting up to 300 failures.
  for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(data[i], _byte(original[i] ^ 0xAA)) << i;
  XorBytes(data.data(), _dword(data.size()), 0xAA);
  EXPECT_EQ(data, original);
}
