/*
 * Unit tests for Pattern, a regular expression searched over UTF-16 text. Search fills up to a
 * caller-given number of Match spans, each holding start and end offsets in UTF-16 units with the
 * end exclusive. SearchFirst returns only the first span. An invalid or null pattern reports
 * IsValid false and matches nothing.
 */
#include "Common/Pattern.h"
#include "Common/StringFormatter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Zolva;

namespace {

// Returns the spans from at most max matches. Search reports how many it filled.
std::vector<std::pair<_dword, _dword>> All(const Pattern& pattern, const char16_t* text, _dword max = 16) {
  std::vector<Pattern::Match> matches(max);
  _dword n = pattern.Search(text, matches.data(), max);
  std::vector<std::pair<_dword, _dword>> out;
  for (_dword i = 0; i < n; ++i) out.emplace_back(matches[i].start, matches[i].end);
  return out;
}

using Spans = std::vector<std::pair<_dword, _dword>>;

TEST(Pattern, KeyValueFromAUrl) {
  // \w takes letters, digits and underscore, so the match stops at the next & and gives
  // "sid=AbC_9".
  WString text = StringFormatter::Format(u"%ls=\\w+", u"sid");
  Pattern pattern(text);
  ASSERT_TRUE(pattern.IsValid());
  const char16_t* url = u"http://h/p?x=1&sid=AbC_9&y=2";
  Pattern::Match m;
  ASSERT_TRUE(pattern.SearchFirst(url, m));
  EXPECT_EQ(WString(url).Substring(m.start, int(m.end - m.start)), u"sid=AbC_9");
}

TEST(Pattern, ClassesAlternationAndAnchors) {
  EXPECT_EQ(All(Pattern(u"\\d+"), u"a12b345"), (Spans{{1, 3}, {4, 7}}));
  EXPECT_EQ(All(Pattern(u"cat|dog"), u"dog cat bird"), (Spans{{0, 3}, {4, 7}}));
  EXPECT_EQ(All(Pattern(u"^ab"), u"abab"), (Spans{{0, 2}}));
  EXPECT_EQ(All(Pattern(u"ab$"), u"abab"), (Spans{{2, 4}}));
  EXPECT_EQ(All(Pattern(u"x"), u"abc"), Spans{});
  // The limit of 3 cuts off a search that would otherwise find six single-letter matches.
  EXPECT_EQ(All(Pattern(u"\\w"), u"abcdef", 3), (Spans{{0, 1}, {1, 2}, {2, 3}}));
}

TEST(Pattern, PositionsAreInUtf16Units) {
  // é takes two UTF-8 bytes, 中 three and the emoji four (a surrogate pair in UTF-16).
  const char16_t* text = u"\u00E9\u4E2D\U0001F600key=v1";
  // The code points before key take 1, 1 and 2 units, so key starts at unit 4 and the match ends
  // at 10.
  EXPECT_EQ(All(Pattern(u"key=\\w+"), text), (Spans{{4, 10}}));
  EXPECT_EQ(All(Pattern(u"\u4E2D"), text), (Spans{{1, 2}}));
  EXPECT_EQ(All(Pattern(u"\U0001F600"), text), (Spans{{2, 4}}));
}

TEST(Pattern, InvalidPatternsMatchNothing) {
  Pattern bad(u"(unclosed");
  EXPECT_FALSE(bad.IsValid());
  EXPECT_EQ(All(bad, u"(unclosed"), Spans{});
  Pattern none(nullptr);
  EXPECT_FALSE(none.IsValid());
  Pattern good(u"a");
  // A null text with no room for results finds nothing.
  EXPECT_EQ(good.Search(nullptr, nullptr, 0), 0u);
}

TEST(Pattern, LongOutsideTextDoesNotExhaustTheStack) {
  std::u16string text = u"sid=" + std::u16string(200000, u'a');
  Pattern pattern(u"sid=\\w+");
  // A single match covering all 200004 units.
  EXPECT_EQ(All(pattern, text.c_str()), (Spans{{0, _dword(text.size())}}));
}

} // namespace
