#include "Common/NameHash.h"

#include <gtest/gtest.h>

using namespace Zolva;

namespace {

// Straight from the definitions, over ASCII upper-case text.
TEST(NameHash, KnownValues) {
  // HashName31: ((65 * 31) + 66) * 31 + 67
  EXPECT_EQ(HashName31(u"ABC"), (65u * 31 + 66) * 31 + 67);
  // Lanes: A, B, C, D land in lanes 0..3, E wraps into lane 0.
  EXPECT_EQ(HashNameLanes(u"ABCDE"), (65u + 69) | (66u << 8) | (67u << 16) | (68u << 24));
  _dword s1 = 0x7FED7FED, s2 = 0xEEEEEEEE;
  for (char16_t c : {u'A', u'B', u'C'}) {
    s1 = (s1 + s2) ^ c;
    s2 = c + s1 + s2 + (s2 << 5) + 3;
  }
  EXPECT_EQ(HashNameSeeded(u"ABC"), s1);
  EXPECT_EQ(HashNameSeeded(u""), 0x7FED7FEDu);
  EXPECT_EQ(HashName31(nullptr), 0u);
}

TEST(NameHash, AsciiCaseIsFolded) {
  for (auto* f : {HashName31, HashNameLanes, HashNameSeeded}) {
    EXPECT_EQ(f(u"abc"), f(u"ABC"));
    EXPECT_EQ(f(u"res\\img_01.png"), f(u"RES\\IMG_01.PNG"));
    EXPECT_NE(f(u"\u00E9"), f(u"\u00C9")); // only a-z fold
    EXPECT_NE(f(u"abc"), f(u"abd"));
  }
}

TEST(NameHash, ArithmeticWraps) {
  // A long name overflows every accumulator; the result must be the modulo-2^32 value.
  std::u16string name(5000, u'Z');
  _dword h = 0;
  for (char16_t c : name) h = h * 31 + c;
  EXPECT_EQ(HashName31(name.c_str()), h);
  _dword lane = 1250u * 'Z';
  EXPECT_EQ(HashNameLanes(name.c_str()), lane | (lane << 8) | (lane << 16) | (lane << 24));
  // Only the low byte of a unit counts in the lanes.
  EXPECT_EQ(HashNameLanes(u"\u0141"), 0x41u);
}

} // namespace
