/*
 * Tests the environment helpers on real process variables with bracketed names: text values,
 * integers carried as text, and hex parsing. Integers are written as eight lowercase hex digits
 * and read back through the hex parser. Every failing read leaves its output argument as it was.
 */
#include "Platform/Environment.h"

#include <gtest/gtest.h>
#include <string>

using namespace Zolva;

// Values are zero-padded to eight digits, so 1 is stored as "00000001".
TEST(Environment, IntegersTravelAsEightLowerCaseHexDigits) {
  struct Case {
    _dword value;
    const char16_t* text;
  } cases[] = {{0, u"00000000"},
               {1, u"00000001"},
               {0xDEADBEEF, u"deadbeef"},
               {0xFFFFFFFF, u"ffffffff"},
               {0x00ABC000, u"00abc000"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SetEnvInt(u"[ZOLVA-TEST-INT]", c.value));
    WString text;
    ASSERT_TRUE(GetEnvText(u"[ZOLVA-TEST-INT]", text));
    EXPECT_EQ(text, c.text);
    // Preset to a value none of the cases use, so a read that writes nothing would show.
    _dword back = 12345;
    ASSERT_TRUE(GetEnvInt(u"[ZOLVA-TEST-INT]", back));
    EXPECT_EQ(back, c.value);
  }
}

TEST(Environment, TextRoundTripIncludingEmptyAndWideValues) {
  for (const char16_t* value : {u"YES", u"", u"caf\u00e9 \u4e2d\u6587", u"C:\\Program Files\\x"}) {
    ASSERT_TRUE(SetEnvText(u"[ZOLVA-TEST-TEXT]", value));
    // The stale preset shows that reading an empty value still overwrites the output.
    WString text(u"stale");
    ASSERT_TRUE(GetEnvText(u"[ZOLVA-TEST-TEXT]", text));
    EXPECT_EQ(text, value);
  }
}

TEST(Environment, MissingAndOversizedValuesFailWithoutTouchingTheOutput) {
  WString text(u"kept");
  _dword number = 77;
  EXPECT_FALSE(GetEnvText(u"[ZOLVA-TEST-NEVER-SET]", text));
  EXPECT_FALSE(GetEnvInt(u"[ZOLVA-TEST-NEVER-SET]", number));
  EXPECT_EQ(text, u"kept");
  EXPECT_EQ(number, 77u);

  // Setting 1024 units succeeds, but reading them back fails while 1023 units read back whole.
  std::u16string fits(1023, u'a'), tooLong(1024, u'a');
  ASSERT_TRUE(SetEnvText(u"[ZOLVA-TEST-LONG]", fits.c_str()));
  EXPECT_TRUE(GetEnvText(u"[ZOLVA-TEST-LONG]", text));
  EXPECT_EQ(text.Length(), 1023u);
  ASSERT_TRUE(SetEnvText(u"[ZOLVA-TEST-LONG]", tooLong.c_str()));
  text = u"kept";
  EXPECT_FALSE(GetEnvText(u"[ZOLVA-TEST-LONG]", text));
  EXPECT_EQ(text, u"kept");

  // An empty name and a name holding '=' are both refused.
  EXPECT_FALSE(SetEnvText(u"", u"x"));
  EXPECT_FALSE(SetEnvText(u"A=B", u"x"));
}

// Leading blanks and a 0x or 0X prefix are skipped, and parsing stops at the first non-hex
// character ("12zz" gives 0x12). Leading zeros do not count towards the eight-digit limit, but a
// ninth significant digit fails. A sign, an empty text or a bare prefix also fails.
TEST(Environment, HexParsing) {
  struct Case {
    const char16_t* text;
    bool ok;
    _dword value;
  } cases[] = {
      {u"ff", true, 0xFF},
      {u"  0x1A", true, 0x1A},
      {u"\t0XfF", true, 0xFF},
      {u"12zz", true, 0x12},
      {u"FFFFFFFF", true, 0xFFFFFFFF},
      {u"00000000ffffffff", true, 0xFFFFFFFF}, // leading zeros do not overflow
      {u"100000000", false, 0},
      {u"", false, 0},
      {u"zz", false, 0},
      {u"0x", false, 0},
      {u"-1", false, 0},
  };
  for (const Case& c : cases) {
    // This sentinel must survive every failing parse.
    _dword value = 0x5A5A5A5A;
    EXPECT_EQ(ParseHexInt(c.text, value), c.ok) << WString(c.text).ToUtf8();
    EXPECT_EQ(value, c.ok ? c.value : 0x5A5A5A5Au) << WString(c.text).ToUtf8();
  }
  _dword value = 0;
  // A variable that holds text which is not hex makes the integer read fail.
  ASSERT_TRUE(SetEnvText(u"[ZOLVA-TEST-HEX]", u"not hex"));
  EXPECT_FALSE(GetEnvInt(u"[ZOLVA-TEST-HEX]", value));
}
