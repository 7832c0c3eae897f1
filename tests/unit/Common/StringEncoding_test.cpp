/*
 * Unit tests for converting text between UTF-8, UTF-16 and the system ANSI code page. Decoding
 * skips bytes that form no character but keeps lone surrogates, while encoding writes each
 * surrogate pair as one sequence and each lone surrogate on its own. Every buffered form writes
 * whole characters only, always leaves room for the terminator, and reports the units written and
 * whether the text was cut. Outside Windows, ANSI is UTF-8. A double-byte code page test runs only
 * when the system uses that code page.
 */
#include "Common/Memory.h"
#include "Common/Output.h"
#include "Common/StringEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zolva;
using namespace Zolva::StringEncoding;

namespace {

// A count of -1 decodes up to the terminating 0 byte. The 256-unit buffer is enough for every case
// here.
std::u16string Wide(const char* utf8, int count = -1) {
  char16_t out[256];
  Utf8ToWide(utf8, count, out, 256);
  return out;
}

TEST(Utf8ToWide, DecodesAndSkipsWhatIsNoCharacter) {
  struct Case {
    const char* name;
    std::string in;
    std::u16string out;
  };
  // Each invalid sequence is dropped as a whole, and the ASCII that follows it is kept.
  const Case cases[] = {
      {"ascii", "abc", u"abc"},
      {"two and three bytes", "\xC3\xA9\xE4\xB8\xAD", u"\u00E9\u4E2D"},
      {"four bytes make a pair", "a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
      {"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"beyond U+10FFFF skipped",
       "a\xF4\x90\x80\x80"
       "b",
       u"ab"},
      {"over-long four bytes skipped",
       "a\xF0\x8F\xBF\xBF"
       "b",
       u"ab"},
      {"stray continuation",
       "a\x80\xBF"
       "b",
       u"ab"},
      {"lone lead at end", "a\xC3", u"a"},
      {"three-byte cut by end", "a\xE4\xB8", u"a"},
      {"four-byte cut by end", "a\xF0\x9F\x98", u"a"},
      {"lead before ascii keeps the ascii",
       "\xC3"
       "A\xE4"
       "BC",
       u"ABC"},
      {"five-byte lead",
       "\xF8\x88\x80\x80\x80"
       "x",
       u"x"},
      {"lone surrogate as three bytes", "\xED\xA0\x80", std::u16string(1, char16_t(0xD800))},
  };
  for (const Case& c : cases) EXPECT_EQ(Wide(c.in.c_str()), c.out) << c.name;
  EXPECT_EQ(Wide("abc\0def", 7), u"abc"); // the input ends at a 0 byte
  // A count of 2 limits the input to its first two bytes.
  EXPECT_EQ(Wide("abcdef", 2), u"ab");
}

TEST(Utf8ToWide, CutsAtTheBufferWithoutSplittingAPair) {
  char16_t out[4];
  _dword length = 99;
  bool cut = false;
  // Four units hold three characters plus the terminator, so "abc" fits and the rest is cut.
  Utf8ToWide("abcdef", -1, out, 4, &length, &cut);
  EXPECT_EQ(std::u16string(out), u"abc");
  EXPECT_EQ(length, 3u);
  EXPECT_TRUE(cut);

  // After "ab" only one unit is left besides the terminator, so the pair is dropped whole.
  Utf8ToWide("ab\xF0\x9F\x98\x80", -1, out, 4, &length, &cut); // the pair needs two units
  EXPECT_EQ(std::u16string(out), u"ab");
  EXPECT_EQ(length, 2u);
  EXPECT_TRUE(cut);

  // Two surrogates from separate three-byte sequences form a pair in the output: same rule.
  Utf8ToWide("ab\xED\xA0\xBD\xED\xB8\x80", -1, out, 4, &length, &cut);
  EXPECT_EQ(std::u16string(out), u"ab");
  EXPECT_TRUE(cut);

  // Exactly filling the buffer with the terminator is not a cut.
  Utf8ToWide("abc", -1, out, 4, &length, &cut);
  EXPECT_EQ(length, 3u);
  EXPECT_FALSE(cut);

  out[0] = u'#';
  Utf8ToWide("abc", -1, out, 0, &length, &cut); // no room even for the terminator
  EXPECT_EQ(out[0], u'#');
  EXPECT_TRUE(cut);
}

TEST(Utf8ToWide, AllocatesWhenNoBufferIsGiven) {
  _dword length = 0;
  // With a null buffer the result is allocated, and the caller frees it with Free. The length
  // counts units: 1 + 1 + 2 = 4.
  char16_t* out = Utf8ToWide("x\xE4\xB8\xAD\xF0\x9F\x98\x80", -1, nullptr, 0, &length);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(std::u16string(out), u"x\u4E2D\U0001F600");
  Free(out);
}

TEST(WideToUtf8, EncodesPairsAsOneSequenceAndLoneSurrogatesOnTheirOwn) {
  struct Case {
    const char* name;
    std::u16string in;
    std::string out;
  };
  // The reversed pair is not combined: each surrogate is written as its own three-byte sequence.
  const Case cases[] = {
      {"ascii", u"abc", "abc"},
      {"two and three bytes", u"\u00E9\u07FF\u0800\uFFFF", "\xC3\xA9\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {"pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"lone high", std::u16string{char16_t(0xD83D), u'x'},
       "\xED\xA0\xBD"
       "x"},
      {"lone low", std::u16string{char16_t(0xDE00)}, "\xED\xB8\x80"},
      {"reversed pair", std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xED\xB8\x80\xED\xA0\xBD"},
  };
  for (const Case& c : cases) {
    char out[64];
    WideToUtf8(c.in.c_str(), -1, out, 64);
    EXPECT_EQ(std::string(out), c.out) << c.name;
    // Decoding the output again must give back the exact input units, including lone surrogates.
    EXPECT_EQ(Wide(out), c.in) << c.name << " (round trip)";
  }
}

TEST(WideToUtf8, CutStopsBeforeTheCharacterThatDoesNotFit) {
  char out[8];
  _dword length = 0;
  bool cut = false;
  // 3 + 3 bytes fit in 7; the next 3-byte character would reach 8 with the terminator.
  WideToUtf8(u"\u4E2D\u4E2D\u4E2D", -1, out, 8, &length, &cut);
  EXPECT_EQ(length, 6u);
  EXPECT_TRUE(cut);
  EXPECT_EQ(out[6], 0);

  // Seven bytes leave 3 after "abc" and the terminator, which is too few for the 4-byte sequence.
  WideToUtf8(u"abc\U0001F600", -1, out, 7, &length, &cut); // the pair would need 4 of 3 left
  EXPECT_EQ(std::string(out), "abc");
  EXPECT_TRUE(cut);

  WideToUtf8(u"abc\U0001F600", -1, out, 8, &length, &cut);
  EXPECT_EQ(length, 7u);
  EXPECT_FALSE(cut);

  // The count of 3 limits the input, so stopping at "abc" is not a cut.
  WideToUtf8(u"abcdef", 3, out, 8, &length, &cut);
  EXPECT_EQ(std::string(out), "abc");
  EXPECT_FALSE(cut);
}

TEST(WideToUtf8, RoundTripsEveryUnit) {
  // Every BMP unit alone, and every surrogate combination, survives the round trip.
  std::u16string all;
  // Unit 0 is left out because it would end the text. The adjacent units 0xDBFF and 0xDC00 form a
  // real pair, while the other surrogates stay lone.
  for (char32_t u = 1; u < 0x10000; ++u) all.push_back(char16_t(u));
  all += u"\U00010000\U0010FFFF";
  std::string utf8 = WideToUtf8String(all.c_str(), int(all.size()));
  WString back = Utf8ToWideString(utf8.c_str(), int(utf8.size()));
  ASSERT_EQ(back.Length(), all.size());
  EXPECT_TRUE(std::u16string(back.CStr(), back.Length()) == all);
}

TEST(AnsiConversions, CutByWholeCharactersAndTerminate) {
  char out[8];
  _dword length = 0;
  bool cut = false;
  // Five bytes take four characters plus the terminator.
  WideToAnsi(u"abcdefghij", -1, out, 5, &length, &cut);
  EXPECT_EQ(std::string(out), "abcd");
  EXPECT_EQ(length, 4u);
  EXPECT_TRUE(cut);
  char16_t wide[8];
  AnsiToWide("abcdefghij", -1, wide, 5, &length, &cut);
  EXPECT_EQ(std::u16string(wide), u"abcd");
  EXPECT_TRUE(cut);
  AnsiToWide("abc", -1, wide, 8, &length, &cut);
  EXPECT_EQ(length, 3u);
  EXPECT_FALSE(cut);
  EXPECT_EQ(WideToAnsiString(u"plain"), "plain");
}

#if !defined(ZOLVA_WINDOWS)
TEST(AnsiConversions, AreUtf8OutsideWindows) {
  char out[8];
  _dword length = 0;
  bool cut = false;
  WideToAnsi(u"a\u00E9\u4E2D", -1, out, 8, &length, &cut);
  EXPECT_EQ(std::string(out), "a\xC3\xA9\xE4\xB8\xAD");
  EXPECT_EQ(length, 6u);
  EXPECT_FALSE(cut);
  // After "a" and the two-byte character, only the terminator fits. The three-byte character is
  // dropped whole.
  WideToAnsi(u"a\u00E9\u4E2D", -1, out, 4, &length, &cut); // never half a character
  EXPECT_EQ(std::string(out), "a\xC3\xA9");
  EXPECT_TRUE(cut);
  EXPECT_TRUE(AnsiToWideString("x\xC3\xA9") == u"x\u00E9");
  EXPECT_EQ(WideToAnsiString(u"x\u00E9"), "x\xC3\xA9");
}
#endif

TEST(Conversions, NullInputIsReported) {
  OutputSettings saved = GetOutputSettings();
  std::vector<std::string> reports;
  // A capture-less lambda is used, so the vector reaches it through errorUser.
  GetOutputSettings().errorHook = [](const char16_t* text, void* user, bool) {
    std::string piece = WString(text).ToUtf8(); // time stamps arrive as separate pieces
    if (piece.find("Assertion Failed") != std::string::npos)
      static_cast<std::vector<std::string>*>(user)->push_back(piece);
    return 0;
  };
  GetOutputSettings().errorUser = &reports;
  char narrow[4];
  char16_t wide[4];
  _dword length = 7;
  // Each null input gives null and one assertion report, and sets the length to 0.
  EXPECT_EQ(WideToUtf8(nullptr, -1, narrow, 4, &length), nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(Utf8ToWide(nullptr, -1, wide, 4), nullptr);
  EXPECT_EQ(WideToAnsi(nullptr, -1, narrow, 4), nullptr);
  EXPECT_EQ(AnsiToWide(nullptr, -1, wide, 4), nullptr);
  // Settings are restored before the checks, so a failing ASSERT cannot leave the hook installed.
  GetOutputSettings() = saved;
  ASSERT_EQ(reports.size(), 4u);
  for (const std::string& r : reports) EXPECT_NE(r.find("Assertion Failed : str != _null\r\n"), std::string::npos) << r;
  // The convenience forms treat null as empty without a report.
  EXPECT_TRUE(Utf8ToWideString(nullptr).IsEmpty());
  EXPECT_TRUE(WideToUtf8String(nullptr).empty());
}

} // namespace

#if defined(ZOLVA_WINDOWS)
#include <windows.h>

namespace {

// Run under a double-byte system code page (e.g. Wine with LANG=zh_CN.UTF-8) to exercise it.
TEST(AnsiConversions, DoubleByteCodePageIsNeverCutInsideACharacter) {
  if (GetACP() != 936) GTEST_SKIP() << "system code page is " << GetACP();
  char out[8];
  _dword length = 0;
  bool cut = false;
  // Each of the two characters takes two bytes here, so the 4-byte buffer holds one character plus
  // the terminator, and the second character is dropped whole.
  WideToAnsi(u"\u4E2D\u6587x", -1, out, 4, &length, &cut); // 2 + 2 + 1 bytes
  EXPECT_EQ(length, 2u);
  EXPECT_TRUE(cut);
  EXPECT_EQ(AnsiToWideString(out), u"\u4E2D");
  std::string gbk = WideToAnsiString(u"\u4E2D\u6587");
  EXPECT_EQ(gbk.size(), 4u);
  EXPECT_TRUE(AnsiToWideString(gbk.c_str()) == u"\u4E2D\u6587");
}

} // namespace
#endif
