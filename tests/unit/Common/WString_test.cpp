/*
 * Exercises WString end to end: the shared empty buffer, exact capacity growth, counted and
 * self-aliasing assignment, bounds of insert, remove and substring, trimming, replacing,
 * searching, comparison, moves and UTF-8 conversion. Results are turned into UTF-8 through U8 so
 * that gtest prints readable narrow text on failure. The table-driven tests build each input in a
 * lambda and label every failure with the case name.
 */
#include "Common/WString.h"

#include <gtest/gtest.h>

#include <string>

using Zolva::WString;

namespace {

// Converts to UTF-8 so EXPECT_EQ can compare against narrow literals and print them.
std::string U8(const WString& s) { return s.ToUtf8(); }

TEST(WString, EmptyStringsShareOneBufferAndOwnNothing) {
  // c has a count of 0, so it is empty even though its source text is not.
  WString a, b(u""), c(u"abc", 0);
  EXPECT_EQ(a.CStr(), b.CStr());
  EXPECT_EQ(a.CStr(), c.CStr());
  EXPECT_EQ(a.Capacity(), 0u);
  EXPECT_EQ(a.CStr()[0], 0);

  WString d(u"text");
  d.Assign(u"");
  EXPECT_EQ(d.CStr(), a.CStr()); // assigning empty releases the buffer
  EXPECT_EQ(d.Capacity(), 0u);
}

TEST(WString, GrowthIsExactAndNeverShrinks) {
  WString s(u"abc");
  // Capacity counts the terminator: "abc" needs 3 + 1 = 4 units and gets exactly that, with no
  // spare room.
  EXPECT_EQ(s.Capacity(), 4u);
  s.Append(u"de");
  // Appending "de" gives length 5, so 6 units; the Assign of "x" below keeps those 6 because the
  // buffer never shrinks.
  EXPECT_EQ(s.Capacity(), 6u);
  s.Assign(u"x");
  EXPECT_EQ(s.Capacity(), 6u);
  EXPECT_EQ(s.Length(), 1u);
  s.Insert(1, u"12345");
  // Inserting 5 units into "x" needs 6 + 1 = 7 units, which is more than the 6 held, so the buffer
  // grows to exactly 7.
  EXPECT_EQ(s.Capacity(), 7u);
  EXPECT_EQ(U8(s), "x12345");
}

TEST(WString, AssignStopsAtAnEmbeddedZero) {
  const char16_t text[] = {u'a', u'b', 0, u'c', u'd', 0};
  // The count of 5 reaches past the zero at index 2, yet the expected length is 2: a counted
  // assign stops at the first zero it meets.
  WString s(text, 5);
  EXPECT_EQ(s.Length(), 2u);
  EXPECT_EQ(U8(s), "ab");
  s.Assign(u"hello", 3);
  EXPECT_EQ(U8(s), "hel");
  s.Assign(nullptr);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(WString, AssignFromItsOwnBuffer) {
  WString s(u"hello world");
  // The source points into s's own buffer, so source and destination overlap; "world" only comes
  // out if the copy copes with that overlap.
  s.Assign(s.CStr() + 6);
  EXPECT_EQ(U8(s), "world");
  // s still has the 12 units it got from "hello world", so the insert needs no new buffer;
  // "orworld" shows that "or" is read from the old text before the tail moves right.
  s.Insert(0, s.CStr() + 1, 2); // aliasing insert with room to spare
  EXPECT_EQ(U8(s), "orworld");
  // Appending s to itself must read the whole original before it is extended, doubling "orworld".
  s.Append(s);
  EXPECT_EQ(U8(s), "orworldorworld");
}

TEST(WString, InsertRemoveAndSubstringBounds) {
  struct Case {
    const char* name;
    // Captureless lambdas convert to this function pointer; each one builds a fresh WString, so
    // the cases share no state.
    WString (*run)();
    const char* expected;
  };
  // These cases fix the bounds rules: a position equal to the length appends, a position past the
  // length leaves the text unchanged, counts are clamped to the end, and a remove starting at the
  // length does nothing.
  const Case cases[] = {
      {"insert at end", [] { return WString(u"ab").Insert(2, u"cd"); }, "abcd"},
      {"insert past end ignored", [] { return WString(u"ab").Insert(3, u"cd"); }, "ab"},
      {"insert count", [] { return WString(u"ab").Insert(1, u"xyz", 2); }, "axyb"},
      {"insert char", [] { return WString(u"ac").InsertChar(1, u'b'); }, "abc"},
      {"insert char past end", [] { return WString(u"ac").InsertChar(5, u'b'); }, "ac"},
      {"remove middle", [] { return WString(u"abcdef").Remove(1, 2); }, "adef"},
      {"remove to end", [] { return WString(u"abcdef").Remove(2); }, "ab"},
      {"remove long count", [] { return WString(u"abcdef").Remove(4, 100); }, "abcd"},
      {"remove start at length", [] { return WString(u"abc").Remove(3, 1); }, "abc"},
      {"substring", [] { return WString(u"abcdef").Substring(2, 3); }, "cde"},
      {"substring rest", [] { return WString(u"abcdef").Substring(4, 10); }, "ef"},
      {"substring past end", [] { return WString(u"abc").Substring(3); }, ""},
      {"append char", [] { return WString(u"ab").AppendChar(u'!'); }, "ab!"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(c.run()), c.expected) << c.name;
}

TEST(WString, TrimReplaceAndLower) {
  struct Case {
    const char* name;
    WString (*run)();
    const char* expected;
  };
  // The replace cases pin down the scanning: matching resumes after each inserted text, so "aaa"
  // becomes six 'a's without looping; matches are taken left to right without overlap, so "aaaa"
  // gives "bb"; an empty search text changes nothing. The last case expects both non-ASCII letters
  // to come out unchanged, written as their UTF-8 bytes.
  const Case cases[] = {
      {"trim both", [] { return WString(u"  \tab c\t ").Trim(u" \t"); }, "ab c"},
      {"trim left", [] { return WString(u"xxaxx").TrimLeft(u"x"); }, "axx"},
      {"trim right", [] { return WString(u"xxaxx").TrimRight(u"x"); }, "xxa"},
      {"trim all", [] { return WString(u"xxx").Trim(u"x"); }, ""},
      {"trim left nocase", [] { return WString(u"XxyX").TrimLeft(u"x", false); }, "yX"},
      {"trim right case", [] { return WString(u"XxyX").TrimRight(u"x"); }, "XxyX"},
      {"trim left char nocase", [] { return WString(u"aAab").TrimLeftChar(u'a', false); }, "b"},
      {"trim left char case", [] { return WString(u"aAab").TrimLeftChar(u'a'); }, "Aab"},
      {"trim right char", [] { return WString(u"b\\\\").TrimRightChar(u'\\'); }, "b"},
      {"replace char nocase", [] { return WString(u"aAb").ReplaceChar(u'a', u'x', false); }, "xxb"},
      {"replace grows", [] { return WString(u"a.b.c").Replace(u".", u"::"); }, "a::b::c"},
      {"replace shrinks", [] { return WString(u"aXYbXY").Replace(u"XY", u""); }, "ab"},
      {"replace no rescan", [] { return WString(u"aaa").Replace(u"a", u"aa"); }, "aaaaaa"},
      {"replace non-overlapping", [] { return WString(u"aaaa").Replace(u"aa", u"b"); }, "bb"},
      {"replace nocase", [] { return WString(u"Path/PATH").Replace(u"path", u"p", false); }, "p/p"},
      {"replace empty find", [] { return WString(u"abc").Replace(u"", u"x"); }, "abc"},
      {"to lower ascii only", [] { return WString(u"AbC\u00C4\u0416").ToLower(); }, "abc\xC3\x84\xD0\x96"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(c.run()), c.expected) << c.name;
}

TEST(WString, SearchQueries) {
  WString s(u"Hello World");
  // Find returns the index of the first match or -1; an empty search text and one longer than the
  // string both give -1.
  EXPECT_EQ(s.Find(u"World"), 6);
  EXPECT_EQ(s.Find(u"world"), -1);
  EXPECT_EQ(s.Find(u"world", false), 6);
  EXPECT_EQ(s.Find(u""), -1);
  EXPECT_EQ(s.Find(u"Hello World!"), -1);
  EXPECT_EQ(s.FindChar(u'o'), 4);
  EXPECT_EQ(s.FindChar(u'W'), 6);
  EXPECT_EQ(s.FindChar(u'w', false), 6);
  // The terminating zero is not found as a character.
  EXPECT_EQ(s.FindChar(0), -1);
  // "Hello World" has 'o' at 4 and 7; FindLastChar gives the later one.
  EXPECT_EQ(s.FindLastChar(u'o'), 7);
  EXPECT_EQ(s.FindLastChar(u'z'), -1);
  EXPECT_TRUE(s.StartsWith(u"Hell"));
  EXPECT_FALSE(s.StartsWith(u"hell"));
  EXPECT_TRUE(s.StartsWith(u"hell", false));
  // An empty prefix counts as not matching, in line with Find.
  EXPECT_FALSE(s.StartsWith(u""));
  EXPECT_TRUE(s.FirstCharIs(u'h', false));
  EXPECT_FALSE(s.FirstCharIs(u'h'));
  EXPECT_FALSE(WString().FirstCharIs(u'a'));
  // An index past the end is expected to read 0 rather than fault.
  EXPECT_EQ(s[100u], 0);
}

TEST(WString, CompareAndEquality) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool caseSensitive;
    int sign;
  };
  // Unlike ToLower, case-insensitive comparison is expected to fold non-ASCII pairs too. '_' is
  // 0x5F, which lies between 'A' (0x41) and 'a' (0x61), so '_' sorting before 'a' shows that both
  // sides are folded to lower case.
  const Case cases[] = {
      {u"abc", u"abc", true, 0},        {u"abc", u"abd", true, -1},       {u"abd", u"abc", true, 1},
      {u"ab", u"abc", true, -1},        {u"ABC", u"abc", true, -1},       {u"ABC", u"abc", false, 0},
      {u"a", u"B", false, -1},          {u"_", u"a", false, -1}, // '_' < 'a' after folding
      {u"\u00C4", u"\u00E4", false, 0}, {u"\u0416", u"\u0436", false, 0}, {u"\u0100", u"\u0101", false, 0},
      {u"\u0100", u"\u0101", true, -1},
  };
  for (const Case& c : cases) {
    int r = WString(c.a).Compare(c.b, c.caseSensitive);
    // Reduces r to -1, 0 or 1 so the test depends only on its sign.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << WString(c.a).ToUtf8() << " vs " << WString(c.b).ToUtf8();
    if (c.caseSensitive) {
      // Only case-sensitive comparison is required to return exactly -1, 0 or 1; the folded
      // comparison may return any magnitude.
      EXPECT_TRUE(r >= -1 && r <= 1);
    }
  }
  EXPECT_TRUE(WString(u"x") == u"x");
  // Differs is case-sensitive unless false is passed.
  EXPECT_TRUE(WString(u"x").Differs(u"X"));
  EXPECT_FALSE(WString(u"x").Differs(u"X", false));
  EXPECT_TRUE(WString(u"a") + u"b" == WString(u"ab"));
}

TEST(WString, MovesLeaveTheSourceEmpty) {
  WString a(u"moved");
  // The rvalue cast selects the move constructor, which the test expects to leave a with no buffer
  // at all (capacity 0).
  WString b(static_cast<WString&&>(a));
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.Capacity(), 0u);
  EXPECT_EQ(U8(b), "moved");
  a = static_cast<WString&&>(b);
  EXPECT_EQ(U8(a), "moved");
  EXPECT_TRUE(b.IsEmpty());
}

TEST(WString, Utf8EdgesRoundTrip) {
  const char* text = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
  // The source is 1 + 2 + 3 + 4 = 10 bytes; the four-byte character becomes two UTF-16 units,
  // giving 1 + 1 + 1 + 2 = 5.
  WString s = WString::FromUtf8(text);
  EXPECT_EQ(s.Length(), 5u); // a, é, 中, and one surrogate pair
  EXPECT_EQ(s.ToUtf8(), text);
  // A null UTF-8 pointer gives an empty string.
  EXPECT_TRUE(WString::FromUtf8(nullptr).IsEmpty());
}

} // namespace
