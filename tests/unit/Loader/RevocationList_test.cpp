/*
 * Tests reading a revocation list, which is a run of records: a 16-byte digest, a 32-bit
 * little-endian count, then that many UTF-16 code units of message. The helpers assemble these
 * bytes by hand. The first test checks which records come out of complete, truncated and oversized
 * inputs. The second checks lookup by digest and the status text built from the found message.
 */
#include "launcher/loader/RevocationList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Zolva;

// Little-endian record pieces.
std::string DigestBytes(const Digest& digest) {
  // Each word is written low byte first, so 0xa1b2c3d4 becomes the bytes d4 c3 b2 a1.
  std::string out;
  for (_dword word : digest.words)
    for (int shift = 0; shift < 32; shift += 8) out += char((word >> shift) & 0xFF);
  return out;
}
std::string Count(_dword n) {
  std::string out;
  for (int shift = 0; shift < 32; shift += 8) out += char((n >> shift) & 0xFF);
  return out;
}
std::string Utf16(const std::u16string& text) {
  std::string out;
  // Low byte, then high byte, of each code unit: 0x00e9 becomes e9 00, and 0x4e2d becomes 2d 4e.
  for (char16_t c : text) out += char(c & 0xFF), out += char(c >> 8);
  return out;
}

const Digest kBuildA = {{0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u}};
const Digest kBuildB = {{0xa1b2c3d4u, 0u, 0xffffffffu, 0x01020304u}};
const Digest kBuildC = {{1u, 2u, 3u, 4u}};

TEST(RevocationList, RecordsAndTheirShortForms) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::pair<Digest, std::u16string>> records;
  };
  // In the short-message case, a count of 40 asks for 80 bytes but only 24 follow it (16 digest, 4
  // count, 4 message). The message is therefore empty, and the next record is read right after the
  // count. When only two bytes follow a digest, the record keeps an empty message.
  const Case cases[] = {
      {"two full records",
       DigestBytes(kBuildA) + Count(3) + Utf16(u"Old") + DigestBytes(kBuildB) + Count(0),
       {{kBuildA, u"Old"}, {kBuildB, u""}}},
      {"count missing after the digest", DigestBytes(kBuildA) + "\x05\x00", {{kBuildA, u""}}},
      {"message shorter than its count: empty, next record right after the count",
       DigestBytes(kBuildA) + Count(40) + DigestBytes(kBuildB) + Count(2) + Utf16(u"Hi"),
       {{kBuildA, u""}, {kBuildB, u"Hi"}}},
      {"hostile count", DigestBytes(kBuildA) + Count(0xFFFFFFFFu) + Utf16(u"xy"), {{kBuildA, u""}}},
      {"fewer than 16 bytes", std::string(15, '\x11'), {}},
      {"empty", "", {}},
      {"non-ASCII message", DigestBytes(kBuildC) + Count(2) + Utf16(u"\u00e9\u4e2d"), {{kBuildC, u"\u00e9\u4e2d"}}},
  };
  for (const Case& c : cases) {
    std::vector<RevocationRecord> records = ReadRevocationList(c.bytes.data(), _dword(c.bytes.size()));
    ASSERT_EQ(records.size(), c.records.size()) << c.what;
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].digest, c.records[i].first) << c.what;
      EXPECT_EQ(records[i].message, c.records[i].second.c_str()) << c.what;
    }
  }
}

// kBuildA appears twice, and only the first record (count 0) is used. Its empty message gives the
// default text built from the contact argument, not "Two". kBuildB's message is returned as
// stored. A null list of length 0 finds nothing.
TEST(RevocationList, FirstMatchingRecordDecidesTheStatusText) {
  std::string list = DigestBytes(kBuildB) + Count(5) + Utf16(u"Retry") + DigestBytes(kBuildA) + Count(0) +
                     DigestBytes(kBuildA) + Count(3) + Utf16(u"Two");
  WString message;
  ASSERT_TRUE(FindRevocation(list.data(), _dword(list.size()), kBuildA, message));
  EXPECT_EQ(RevocationStatusText(message, u"support@zolva.test"), u"Illegle loader, contact support@zolva.test");
  ASSERT_TRUE(FindRevocation(list.data(), _dword(list.size()), kBuildB, message));
  EXPECT_EQ(RevocationStatusText(message, u"support@zolva.test"), u"Retry");
  EXPECT_FALSE(FindRevocation(list.data(), _dword(list.size()), kBuildC, message));
  EXPECT_FALSE(FindRevocation(nullptr, 0, kBuildC, message));
}

} // namespace
