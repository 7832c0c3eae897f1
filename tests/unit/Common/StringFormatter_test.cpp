/*
 * Unit tests for the StringFormatter functions: printf-style Format and FormatTo, the path
 * helpers, and text splitting. Numeric directives are checked by running the same format text
 * through the C library's snprintf and comparing the results. Text, pointer, size-prefix and
 * cut-off behaviour is compared against literal expectations. The AssertCapture fixture swaps the
 * error hook in the output settings for one that collects assertion reports, and it restores the
 * saved settings after each test, so misuse such as a null format can be checked as reported. The
 * path and split tests are table-driven and compare UTF-8 conversions of the results.
 */
#include "Common/Output.h"
#include "Common/StringFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace Zolva;
using namespace Zolva::StringFormatter;

// The tables feed C deliberately odd flag combinations ("0" with a precision, " " with "+")
// to check that both sides ignore them alike.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wformat"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif

namespace {

// Results are turned into UTF-8 so gtest can compare them with narrow literals and print
// mismatches readably.
std::string U8(const WString& s) { return s.ToUtf8(); }

// C's own printf is the reference for every numeric directive: the same format text is run
// through both. (Only `l` differs on purpose, so the table avoids it.)
#define EXPECT_LIKE_PRINTF(format, ...)                                 \
  do {                                                                  \
    char expected[2048];                                                \
    std::snprintf(expected, sizeof expected, format, __VA_ARGS__);      \
    EXPECT_EQ(U8(Format(u"" format, __VA_ARGS__)), expected) << format; \
  } while (0)

// Covers flags, widths, precisions, star arguments and length modifiers; each row must match
// snprintf character for character.
TEST(StringFormatter, IntegersMatchC) {
  EXPECT_LIKE_PRINTF("%d|%i|%u", 0, -1, 4294967295u);
  EXPECT_LIKE_PRINTF("%d %d", INT32_MIN, INT32_MAX);
  EXPECT_LIKE_PRINTF("[%5d][%-5d][%05d][%+d][% d][%+05d]", 42, 42, -42, 42, 42, 42);
  // By C rules a precision disables the 0 flag, so "%08.3d" with 7 pads with spaces to "     007",
  // and "%.0d" with 0 prints no digits at all.
  EXPECT_LIKE_PRINTF("[%.3d][%8.3d][%-8.3d][%08.3d][%.0d][%5.0d]", 7, -7, 7, 7, 0, 0);
  EXPECT_LIKE_PRINTF("[%x][%X][%#x][%#X][%#x][%08x][%#010x]", 0xbeefu, 0xbeefu, 255u, 255u, 0u, 0xabcu, 0xabcu);
  EXPECT_LIKE_PRINTF("[%o][%#o][%#o][%#.3o][%#5o]", 8u, 8u, 0u, 8u, 0u);
  EXPECT_LIKE_PRINTF("[%.8x][%.2X][%.2d][%.4d]", 0x1234u, 10u, 5, -12);
  EXPECT_LIKE_PRINTF("[%lld][%llu][%llx][%llX]", -9223372036854775807LL - 1, 18446744073709551615ULL,
                     0x123456789abcdefULL, 0xFEDCBA9876543210ULL);
  // The h and hh modifiers truncate the promoted int: 70000 as %hd becomes 70000-65536 = 4464, 300
  // as %hhd becomes 44, and 0x12345 as %hx becomes 2345.
  EXPECT_LIKE_PRINTF("[%hd][%hu][%hhd][%hhu][%hx]", 70000, 70000, 300, 300, 0x12345);
  EXPECT_LIKE_PRINTF("[%zu][%zd][%jd][%td]", std::size_t(123456789), std::ptrdiff_t(-5), std::intmax_t(-77),
                     std::ptrdiff_t(99));
  // Star arguments are taken in order, first the width, then the precision, then the value;
  // "%*.*d" with 7, 3, 4 gives "    004".
  EXPECT_LIKE_PRINTF("[%*d][%-*d][%.*d][%*.*d]", 6, 1, 6, 2, 4, 3, 7, 3, 4);
  EXPECT_LIKE_PRINTF("[%*d][%.*d]", -6, 5, -3, 9); // negative width: left; negative precision: none
  EXPECT_LIKE_PRINTF("[%-+8d][%- 8d][%+ d]", 3, 3, 3);
}

// Every value goes through every directive mix, including signed zero, the smallest subnormal,
// both infinities and NaN.
TEST(StringFormatter, FloatingPointMatchesC) {
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -1.5,
                           3.14159265358979,
                           1e-7,
                           123456789.125,
                           1e300,
                           5e-324,
                           2.5,
                           0.5,
                           999.9999,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (double v : values) {
    EXPECT_LIKE_PRINTF("[%f][%e][%E][%g][%G][%a]", v, v, v, v, v, v);
    EXPECT_LIKE_PRINTF("[%3.2f][%3.0f][%.0e][%#.0f][%#g][%+.3g]", v, v, v, v, v, v);
    EXPECT_LIKE_PRINTF("[%012.3f][%-12.3e][% .4G][%+015.2e][%010f]", v, v, v, v, v);
    EXPECT_LIKE_PRINTF("[%*.*f][%.20g][%.17e]", 14, 5, v, v, v);
  }
  long double big = 1.25L;
  // The L modifier must read a long double argument, not a double.
  EXPECT_LIKE_PRINTF("[%Lf][%.3Le]", big, big);
}

TEST(StringFormatter, WideFloatPaddingBeyondTheLocalLimit) {
  // Widths over C's own padding path are laid out here; they must look the same.
  char expected[8192];
  // The widths add up to 2000+1500+1200+1100 plus three bars, which is 5803 characters and fits in
  // the 8192-byte buffer.
  std::snprintf(expected, sizeof expected, "%02000.3f|%-1500.1e|%1200g|%01100f", -2.5, 1.0, 7.0,
                std::numeric_limits<double>::infinity());
  char16_t buffer[8192];
  // FormatTo writes into the caller's buffer, so the result is not limited to the size of a local
  // buffer.
  FormatTo(buffer, 8192, u"%02000.3f|%-1500.1e|%1200g|%01100f", -2.5, 1.0, 7.0,
           std::numeric_limits<double>::infinity());
  EXPECT_EQ(U8(WString(buffer)), expected);
}

TEST(StringFormatter, TextAndCharacters) {
  // %ls takes a char16_t string and %s a narrow one; the narrow bytes must come back unchanged
  // after the UTF-8 round trip.
  EXPECT_EQ(U8(Format(u"[%ls][%s]", u"wide \u4E2D", "narrow \xC3\xA9")), "[wide \xE4\xB8\xAD][narrow \xC3\xA9]");
  // A null string pointer of either width prints as "(null)" instead of being dereferenced.
  EXPECT_EQ(U8(Format(u"[%ls]", static_cast<const char16_t*>(nullptr))), "[(null)]");
  EXPECT_EQ(U8(Format(u"[%s]", static_cast<const char*>(nullptr))), "[(null)]");
  // The precision cuts the text before the width pads it: "%5.1ls" with "xyz" keeps "x" and then
  // pads it to five characters.
  EXPECT_EQ(U8(Format(u"[%8ls][%-8ls][%.2ls][%5.1ls]", u"ab", u"ab", u"abcd", u"xyz")),
            "[      ab][ab      ][ab][    x]");
  EXPECT_EQ(U8(Format(u"[%6s][%-4s][%.3s]", "ab", "ab", "abcdef")), "[    ab][ab  ][abc]");
  // %c, %lc and %hc all take a single UTF-16 unit passed as an int, and width and the - flag apply
  // to them as well.
  EXPECT_EQ(U8(Format(u"[%c][%lc][%3c][%-3c][%hc]", u'A', char16_t(0x4E2D), u'z', u'z', 0x1E9)),
            "[A][\xE4\xB8\xAD][  z][z  ][\xC3\xA9]");
  // "%%" and "%5%" both yield one bare percent sign, so the width is ignored.
  EXPECT_EQ(U8(Format(u"100%% [%5%]")), "100% [%]");
  std::string longNarrow(3000, 'n');
  // A narrow argument longer than any small conversion buffer must arrive whole, and with a width
  // of 3010 it gains exactly 10 pad units.
  EXPECT_EQ(Format(u"%s", longNarrow.c_str()).Length(), 3000u);
  EXPECT_EQ(Format(u"%3010s", longNarrow.c_str()).Length(), 3010u);
}

// %p prints 2*sizeof(void*) upper-case hex digits with leading zeros and no prefix; on a 64-bit
// target 0xABC becomes 13 zeros followed by ABC.
TEST(StringFormatter, PointersAreFixedWidthUpperHex) {
  auto p = reinterpret_cast<void*>(std::uintptr_t(0xABC));
  std::string digits(2 * sizeof(void*) - 3, '0');
  EXPECT_EQ(U8(Format(u"0x%p", p)), "0x" + digits + "ABC");
  EXPECT_EQ(U8(Format(u"%p", static_cast<void*>(nullptr))), std::string(2 * sizeof(void*), '0'));
}

TEST(StringFormatter, SizePrefixesAreTheSameOnEveryPlatform) {
  // `l` is 32 bits everywhere; I64 and ll are 64 bits; I32 is 32 bits.
  EXPECT_EQ(U8(Format(u"%lx %ld %lu", 0xDEADBEEFu, -5, 7u)), "deadbeef -5 7");
  // I64 reads a 64-bit argument and I32 a 32-bit one, whatever the native sizes of long are.
  EXPECT_EQ(U8(Format(u"%I64d %I64x %I32u", -1234567890123LL, 0x1122334455ULL, 9u)), "-1234567890123 1122334455 9");
  // Literal brackets and text around a directive pass through untouched.
  EXPECT_EQ(U8(Format(u"[ZolvaLoader-%lx]", 0x1a2bu)), "[ZolvaLoader-1a2b]");
}

// %n writes nothing, unknown conversions come out as text, and a dangling "%" at the end is kept
// literally.
TEST(StringFormatter, OddDirectivesAreHarmless) {
  int untouched = 123;
  EXPECT_EQ(U8(Format(u"a%nb", &untouched)), "ab");
  EXPECT_EQ(untouched, 123);
  // An unknown letter is copied out together with its flags, and the unused argument does no harm.
  EXPECT_EQ(U8(Format(u"[%y][%-5k]", 1)), "[%y][%-5k]");
  EXPECT_EQ(U8(Format(u"end%")), "end%");
  EXPECT_EQ(U8(Format(u"end%-0")), "end%-0");
}

// Format caps its result at 8191 units, whether the length comes from the argument text, the width
// or the precision.
TEST(StringFormatter, FormatCutsAt8191Units) {
  std::u16string big(10000, u'x');
  WString s = Format(u"%ls", big.c_str());
  EXPECT_EQ(s.Length(), 8191u);
  EXPECT_EQ(Format(u"%20000d", 1).Length(), 8191u);
  EXPECT_EQ(Format(u"%.9000d", 1).Length(), 8191u);
  EXPECT_EQ(Format(u"%.9000f", 1.0).Length(), 8191u);
}

// FormatTo writes at most length-1 units plus a terminator and returns the buffer it was given.
TEST(StringFormatter, FormatToCutsToLengthMinusOne) {
  char16_t buffer[8];
  for (char16_t& c : buffer) c = u'#';
  // "12345-abc" needs 9 units, but a length of 6 leaves room for only 5 text units plus the
  // terminator, so the result is "12345".
  EXPECT_EQ(FormatTo(buffer, 6, u"%d-%ls", 12345, u"abc"), buffer);
  EXPECT_EQ(WString(buffer), u"12345");
  EXPECT_EQ(buffer[6], u'#'); // nothing written past length
  // A length of 1 leaves room only for the terminator.
  FormatTo(buffer, 1, u"abc");
  EXPECT_EQ(buffer[0], 0);
  FormatTo(buffer, 8, u"%d", 7);
  EXPECT_EQ(WString(buffer), u"7");
}

// Captures what the error channel receives (assertion reports go there).
class AssertCapture : public ::testing::Test {
protected:
  // The current settings are saved before any change so that TearDown can put back the original
  // hook.
  void SetUp() override {
    saved = GetOutputSettings();
    // The hook receives errorUser as its user pointer, which is how reports reaches the
    // captureless lambda.
    GetOutputSettings().errorHook = [](const char16_t* text, void* user, bool) {
      // The channel also receives the time stamp as a separate piece; keep the reports only.
      std::string piece = WString(text).ToUtf8();
      if (piece.find("Assertion Failed") != std::string::npos)
        static_cast<std::vector<std::string>*>(user)->push_back(piece);
      return 0;
    };
    GetOutputSettings().errorUser = &reports;
  }
  // The whole settings object is restored, so later tests see the original error channel again.
  void TearDown() override { GetOutputSettings() = saved; }
  // Matches the exact report line "Assertion Failed : <expression>" followed by CRLF, so a partial
  // expression match does not count.
  bool Reported(const std::string& expression) const {
    for (const std::string& r : reports)
      if (r.find("Assertion Failed : " + expression + "\r\n") != std::string::npos) return true;
    return false;
  }
  OutputSettings saved;
  std::vector<std::string> reports;
};

using StringFormatterAsserts = AssertCapture;

// A null format is reported and yields empty text; FormatTo still terminates the buffer. A null
// buffer or a zero length is reported exactly once.
TEST_F(StringFormatterAsserts, NullFormatIsReportedAndGivesEmptyText) {
  EXPECT_TRUE(Format(nullptr).IsEmpty());
  EXPECT_TRUE(Reported("format != _null"));
  char16_t buffer[4] = {u'x', u'x', 0, 0};
  FormatTo(buffer, 4, nullptr);
  EXPECT_EQ(buffer[0], 0);
  reports.clear();
  FormatTo(nullptr, 4, u"x");
  EXPECT_EQ(reports.size(), 1u);
  reports.clear();
  FormatTo(buffer, 0, u"x");
  EXPECT_EQ(reports.size(), 1u);
}

// An empty division string is reported, and no tokens are produced.
TEST_F(StringFormatterAsserts, EmptyDivisionIsReported) {
  Array<WString> out;
  Split(u"a,b", out, u"", u" ");
  EXPECT_TRUE(Reported("division != L\"\""));
  EXPECT_EQ(out.Number(), 0u);
}

// ---- paths ------------------------------------------------------------------------------

TEST(StringFormatterPaths, FileNameDirectoryAndExtension) {
  // One GetFileName call: keepExtension keeps the last ".suffix", and keepDirectory keeps the
  // leading directory part.
  struct Case {
    const char16_t* path;
    bool keepExtension, keepDirectory;
    const char* expected;
  };
  // Backslash, slash and a drive colon all end a directory part. Only the text after the last dot
  // is taken as the extension, so "c.tar.gz" loses only ".gz".
  const Case names[] = {
      {u"C:\\a.b\\c", false, false, "c"},
      {u"c.tar.gz", false, false, "c.tar"},
      {u"c.tar.gz", true, false, "c.tar.gz"},
      {u"dir/sub/file.txt", false, false, "file"},
      {u"dir\\sub/file.txt", true, false, "sub/file.txt"}, // "\\" wins over "/"
      {u"C:file.txt", true, false, "file.txt"},
      {u"dir\\file.txt", false, true, "dir\\file"},
      {u"a.b\\noext", false, true, "a"}, // the last "." may lie in the directory
      {u"", false, false, ""},
  };
  for (const Case& c : names)
    EXPECT_EQ(U8(GetFileName(c.path, c.keepExtension, c.keepDirectory)), c.expected) << WString(c.path).ToUtf8();

  // The default cuts at the last separator. Passing false cuts at the first one, so "a\b\c.txt"
  // gives "a".
  EXPECT_EQ(U8(GetDirectory(u"a\\b\\c.txt")), "a\\b");
  EXPECT_EQ(U8(GetDirectory(u"a\\b\\c.txt", false)), "a");
  EXPECT_EQ(U8(GetDirectory(u"a/b/c")), "a/b");
  // The drive colon counts as a separator here, so "C:file" yields "C".
  EXPECT_EQ(U8(GetDirectory(u"C:file")), "C");
  EXPECT_EQ(U8(GetDirectory(u"file")), "");

  // GetExtension takes everything after the last dot, even when that dot lies in a directory name.
  EXPECT_EQ(U8(GetExtension(u"dir.v2\\file")), "v2\\file");
  EXPECT_EQ(U8(GetExtension(u"a.b.png")), "png");
  EXPECT_EQ(U8(GetExtension(u"noext")), "");
  EXPECT_EQ(U8(RemoveExtension(u"a.b.png")), "a.b");
  EXPECT_EQ(U8(RemoveExtension(u"noext")), "noext");
  EXPECT_EQ(U8(GetFileName(nullptr, true, true)), "");
}

// A path is absolute when it starts with two backslashes or with a letter followed by a colon. A
// single leading backslash, or a digit before the colon, does not qualify.
TEST(StringFormatterPaths, AbsolutePaths) {
  EXPECT_TRUE(IsAbsolutePath(u"\\\\server\\share"));
  EXPECT_TRUE(IsAbsolutePath(u"c:\\x"));
  EXPECT_TRUE(IsAbsolutePath(u"Z:"));
  EXPECT_FALSE(IsAbsolutePath(u"\\x"));
  EXPECT_FALSE(IsAbsolutePath(u"1:\\x"));
  EXPECT_FALSE(IsAbsolutePath(u"x"));
  EXPECT_FALSE(IsAbsolutePath(nullptr));
}

TEST(StringFormatterPaths, Canonicalize) {
  struct Case {
    const char16_t* in;
    const char* out;
  };
  const Case cases[] = {
      {u"a\\b\\..\\c", "a\\c"},
      {u"a\\.\\c", "a\\c"},
      {u"..\\a", "..\\a"},
      {u".\\a/b", ".\\a/b"}, // a leading "." leaves the text as it is
      {u"http://h:80/x/y", "h#80#x#y"},
      {u"http://h\\a", "h#a"},
      {u"a/b/../c", "a\\c"},
      {u"a\\b\\c\\..\\..\\d", "a\\d"},
      {u"b\\..\\c", "c"},
      {u"a\\..\\..\\b", "b"}, // cannot climb above the start
      {u"x\\y\\..\\.\\z", "x\\z"},
      {u"a..\\b", "a..\\b"}, // a name ending in dots is no parent reference
      {u"a.\\b", "a.\\b"},
      {u"a\\...\\b", "a\\...\\b"},
      {u"a\\b?\\..\\c", "a\\c"},
      {u"a\\b?c", "a\\b?c"}, // nothing marked: "?" stays
      {u"HTTP://x/y", "HTTP:\\\\x\\y"}, // the URL test is case-sensitive
  };
  for (const Case& c : cases) {
    char16_t buffer[64];
    // The input is copied into a writable buffer because the canonicalizer rewrites its argument.
    WideCopy(buffer, c.in);
    EXPECT_EQ(U8(CanonicalizePath(buffer)), c.out) << WString(c.in).ToUtf8();
  }
}

// JoinPath lowercases the result and ignores a "." or empty base. An absolute second part replaces
// the base, and the result is canonicalized, so "Data\Sub" joined with "..\File.TXT" gives
// "data\file.txt".
TEST(StringFormatterPaths, JoinNormalizeAndCanonicalizeLower) {
  char16_t buffer[128];
  EXPECT_EQ(U8(JoinPath(buffer, u".", u"Abc")), "abc");
  EXPECT_EQ(U8(JoinPath(buffer, u"", u"Abc")), "abc");
  EXPECT_EQ(U8(JoinPath(buffer, u"Data\\Sub", u"..\\File.TXT")), "data\\file.txt");
  EXPECT_EQ(U8(JoinPath(buffer, u"data", u"C:\\x")), "c:\\x");
  EXPECT_EQ(U8(JoinPath(buffer, u"d", u"\\\\srv\\s")), "\\\\srv\\s");
  EXPECT_EQ(U8(JoinPath(buffer, u"http://Host", u"a/b")), "host#a#b");

  // NormalizePath drops a leading ".", turns "/" into "\", removes trailing separators and
  // lowercases; a path made only of separators becomes empty.
  EXPECT_EQ(U8(NormalizePath(buffer, u".\\Dir/Sub//")), "dir\\sub");
  EXPECT_EQ(U8(NormalizePath(buffer, u"./a")), "a");
  EXPECT_EQ(U8(NormalizePath(buffer, u"\\\\")), "");
  EXPECT_EQ(U8(NormalizePath(buffer, u"..\\x")), "..\\x");

  // CanonicalizeLower both resolves ".." and lowercases.
  EXPECT_EQ(U8(CanonicalizeLower(buffer, u"Res\\Sub\\..\\IMG.png")), "res\\img.png");
}

// ---- splitting --------------------------------------------------------------------------

std::vector<std::string> Tokens(const Array<WString>& out) {
  // Converts each token to UTF-8 so whole token lists compare in one EXPECT.
  std::vector<std::string> v;
  for (const WString& s : out) v.push_back(s.ToUtf8());
  return v;
}

// Each character of the division string is a separator, and the trim characters are stripped from
// both ends of each field. "a,b," keeps its trailing empty field, while "a, " drops the last field
// that trimming emptied. An empty input gives one empty token.
TEST(StringFormatterSplit, SplitKeepsEmptyFieldsButNotAnEmptyLastToken) {
  struct Case {
    const char16_t* text;
    const char16_t* division;
    const char16_t* trim;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {u"a, b", u",", u" ", {"a", "b"}},
      {u"a,b,", u",", u" ", {"a", "b", ""}},
      {u"", u",", u" ", {""}},
      {u",a", u",", u"", {"", "a"}},
      {u"a,,b", u",", u"", {"a", "", "b"}},
      {u"a, ,b", u",", u" ", {"a", "", "b"}}, // trimmed empty in the middle is kept
      {u"a, ", u",", u" ", {"a"}}, // trimmed empty at the end is not
      {u"k=v;x|y", u";|", u"", {"k=v", "x", "y"}},
      {u" a ", u",", u" ", {"a"}},
  };
  for (const Case& c : cases) {
    Array<WString> out;
    StringFormatter::Split(c.text, out, c.division, c.trim);
    EXPECT_EQ(Tokens(out), c.expected) << WString(c.text).ToUtf8();
  }
}

// Whitespace separates arguments, and quotes group text and are removed, joining with any text
// next to them. A pair of empty quotes adds no token, and an unclosed quote runs to the end.
TEST(StringFormatterSplit, CommandLine) {
  struct Case {
    const char16_t* text;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {u"prog.exe /copy  \"C:\\Program Files\\x\"\t/noshortcut",
       {"prog.exe", "/copy", "C:\\Program Files\\x", "/noshortcut"}},
      {u"  ", {}},
      {u"\"\"", {}},
      {u"a\"b c\"d", {"ab cd"}},
      {u"\"open", {"open"}},
  };
  for (const Case& c : cases) {
    Array<WString> out;
    SplitCommandLine(c.text, out);
    EXPECT_EQ(Tokens(out), c.expected) << WString(c.text).ToUtf8();
  }
}

} // namespace
