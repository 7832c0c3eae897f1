/*
 * Tests the free helpers for char16_t and char buffers: length, bounded copy, append, ASCII-only
 * lowering and comparison. Throughout, the tests expect a null pointer to behave as an empty
 * string.
 */
#include "Common/WString.h"

#include <gtest/gtest.h>

using namespace Zolva;

namespace {

TEST(WideBuffers, LengthCopyAppend) {
  EXPECT_EQ(WideLength(nullptr), 0u);
  EXPECT_EQ(WideLength(u"abc"), 3u);

  // Filling with '#' shows that the bounded copy of 3 writes its own terminator at index 3 instead
  // of relying on a zeroed buffer.
  char16_t buffer[16];
  for (char16_t& c : buffer) c = u'#';
  WideCopy(buffer, u"abcdef", 3);
  EXPECT_EQ(WString(buffer), u"abc");
  EXPECT_EQ(buffer[3], 0);
  WideCopy(buffer, u"xy");
  EXPECT_EQ(WString(buffer), u"xy");
  WideAppend(buffer, u"z!");
  EXPECT_EQ(WString(buffer), u"xyz!");
  WideCopy(buffer, nullptr);
  EXPECT_EQ(buffer[0], 0);
}

TEST(WideBuffers, LowerCaseIsAsciiOnly) {
  char16_t text[] = u"AbZ\u00C0[";
  EXPECT_EQ(WString(WideToLower(text)), u"abz\u00C0[");
  // Lowering null is expected to hand back a non-null pointer to an empty string, so callers can
  // index it without a check.
  const char16_t* empty = WideToLower(nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0);
}

TEST(WideBuffers, CompareHandlesNullAsEmpty) {
  EXPECT_EQ(WideCompare(nullptr, u""), 0);
  EXPECT_LT(WideCompare(nullptr, u"a"), 0);
  // The third argument false selects case-insensitive comparison, so "Ab" and "aB" tie.
  EXPECT_EQ(WideCompare(u"Ab", u"aB", false), 0);
  EXPECT_GT(WideCompareNoCase(u"b", u"A"), 0);
  EXPECT_LT(WideCompare(u"\u0041", u"\uFFFF"), 0); // unsigned unit order
}

TEST(NarrowBuffers, CopyAndCompare) {
  char buffer[8];
  EXPECT_STREQ(NarrowCopy(buffer, "abcdef", 2), "ab");
  EXPECT_STREQ(NarrowCopy(buffer, "xyz"), "xyz");
  EXPECT_EQ(NarrowCompare("abc", "ABC", false), 0);
  EXPECT_GT(NarrowCompare("abc", "ABC", true), 0);
  EXPECT_LT(NarrowCompare("ab", "abc"), 0);
  EXPECT_GT(NarrowCompare("\xE9", "a"), 0); // bytes compare unsigned
}

} // namespace
