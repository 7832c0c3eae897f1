/*
 * Tests TextReader, which loads a byte buffer, detects its encoding from a byte-order mark or a
 * byte pattern, and reads words, lines or the rest of the text split on a set of delimiters. Each
 * test loads bytes and then reads through a cursor that starts after any mark. As the cases
 * expect, encoding 0 is the system code page, 1 is UTF-16LE and 2 is UTF-8, and a reader that has
 * loaded nothing reports -1.
 */
#include "Common/StringEncoding.h"
#include "Common/TextReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Zolva;

namespace {

// Builds UTF-16LE bytes with the low byte of each unit first, optionally preceded by the FF FE
// mark.
std::string Utf16Le(const std::u16string& text, bool bom) {
  std::string bytes;
  if (bom) bytes += "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(char(c & 0xFF));
    bytes.push_back(char(c >> 8));
  }
  return bytes;
}

// Reads words until ReadWord fails, then checks that a failed read leaves the word empty.
std::vector<std::string> Words(TextReader& reader) {
  std::vector<std::string> words;
  WString word;
  while (reader.ReadWord(word)) words.push_back(word.ToUtf8());
  EXPECT_TRUE(word.IsEmpty());
  return words;
}

// The default delimiters are comma, semicolon, bar, tab and space, and an empty reader is already
// at its end.
TEST(TextReader, Defaults) {
  TextReader reader;
  EXPECT_EQ(reader.GetEncoding(), -1);
  EXPECT_EQ(reader.GetBomLength(), 0u);
  EXPECT_FALSE(reader.GetStopAtLineEnd());
  EXPECT_EQ(reader.GetDelimiters(), u",;|\t ");
  WString word;
  EXPECT_FALSE(reader.ReadWord(word));
  EXPECT_TRUE(reader.AtEnd());
}

// Without a mark, an ASCII byte followed by a zero byte is taken as UTF-16, but a leading zero is
// not. A truncated UTF-8 mark counts as plain text. The cursor always starts at the mark's length.
TEST(TextReader, DetectsTheEncoding) {
  struct Case {
    const char* name;
    std::string bytes;
    int encoding;
    _dword bom;
  };
  const Case cases[] = {
      {"one byte", "a", 0, 0},
      {"utf-16 bom", Utf16Le(u"ab", true), 1, 2},
      {"utf-8 bom",
       "\xEF\xBB\xBF"
       "ab",
       2, 3},
      {"utf-8 bom needs three bytes", "\xEF\xBB", 0, 0},
      {"utf-16 without bom, ascii first", Utf16Le(u"ab", false), 1, 0},
      {"0 first is ansi", std::string("\0a", 2), 0, 0},
      {"plain text", "hello", 0, 0},
  };
  for (const Case& c : cases) {
    TextReader reader;
    reader.Load(c.bytes.data(), _dword(c.bytes.size()));
    EXPECT_EQ(reader.DetectEncoding(), c.encoding) << c.name;
    EXPECT_EQ(reader.GetBomLength(), c.bom) << c.name;
    EXPECT_EQ(reader.CursorOffset(), c.bom) << c.name;
  }
}

// The same text, carried as UTF-16 with and without a mark, as UTF-8 with a mark and, where
// possible, in the code page, must give identical words. Line breaks act as separators alongside
// the delimiters.
TEST(TextReader, ReadsWordsInEveryEncoding) {
  const std::u16string text = u"  alpha,beta;\u00E9t\u00E9|\r\n\tgamma \u4E2D\u6587\r\n";
  WString wide(text.c_str());
  const std::vector<std::string> expected = {"alpha", "beta", "\xC3\xA9t\xC3\xA9", "gamma", "\xE4\xB8\xAD\xE6\x96\x87"};
  std::vector<std::string> sources = {Utf16Le(text, true), Utf16Le(text, false), "\xEF\xBB\xBF" + wide.ToUtf8()};
  // Without a mark the bytes are the system code page's (UTF-8 outside Windows); use them when
  // that code page can hold the text.
  std::string ansi = WideToAnsiString(wide.CStr());
  // The code-page form is tested only when it round-trips exactly, so characters the code page
  // lacks cannot cause a false failure.
  if (AnsiToWideString(ansi.c_str()) == wide) sources.push_back(ansi);
  for (const std::string& bytes : sources) {
    TextReader reader;
    reader.Load(bytes.data(), _dword(bytes.size()));
    EXPECT_EQ(Words(reader), expected) << "encoding " << reader.GetEncoding();
    EXPECT_TRUE(reader.AtEnd());
  }
}

// A bare "\n" ends a line just like "\r\n", and a last line without a break is still returned.
// Once the text is exhausted, ReadLine fails and empties its output.
TEST(TextReader, Lines) {
  std::string text = "first line, with; delimiters\r\n\r\n  second\nthird";
  TextReader reader;
  reader.Load(text.data(), _dword(text.size()));
  WString line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, u"first line, with; delimiters");
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, u"second"); // blank lines and leading delimiters are skipped
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, u"third");
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_TRUE(line.IsEmpty());
}

// ReadWordOnLine stops at a line break and keeps failing there until ReadWord moves past it.
TEST(TextReader, WordsOnOneLine) {
  std::string text = "a b c\nd e";
  TextReader reader;
  reader.Load(text.data(), _dword(text.size()));
  std::vector<std::string> first;
  WString word;
  while (reader.ReadWordOnLine(word)) first.push_back(word.ToUtf8());
  EXPECT_EQ(first, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_FALSE(reader.ReadWordOnLine(word)); // still at the line end
  ASSERT_TRUE(reader.ReadWord(word));
  EXPECT_EQ(word, u"d");
  ASSERT_TRUE(reader.ReadWordOnLine(word));
  EXPECT_EQ(word, u"e");
  EXPECT_FALSE(reader.ReadWordOnLine(word));
}

// With StopAtLineEnd set, a blank line yields an empty word, while "\r\n" counts as a single break
// and adds no empty word between c and d.
TEST(TextReader, StopAtLineEndShowsEmptyLines) {
  std::string text = "a\n\nb c\r\nd";
  TextReader reader;
  reader.SetStopAtLineEnd(true);
  reader.Load(text.data(), _dword(text.size()));
  EXPECT_EQ(Words(reader), (std::vector<std::string>{"a", "", "b", "c", "d"}));
}

// SetDelimiters replaces the whole set, so spaces become part of words. ReadRest returns
// everything from the cursor on, including the delimiter that follows the last word.
TEST(TextReader, CustomDelimitersAndRest) {
  std::string text = "key=value=more rest of it";
  TextReader reader;
  reader.SetDelimiters(u"=");
  reader.Load(text.data(), _dword(text.size()));
  WString word;
  ASSERT_TRUE(reader.ReadWord(word));
  EXPECT_EQ(word, u"key");
  ASSERT_TRUE(reader.ReadWord(word));
  EXPECT_EQ(word, u"value");
  WString rest;
  ASSERT_TRUE(reader.ReadRest(rest));
  EXPECT_EQ(rest, u"=more rest of it");
  EXPECT_FALSE(reader.ReadRest(rest));
  EXPECT_TRUE(rest.IsEmpty());
}

TEST(TextReader, NonAsciiDelimitersOnlyApplyToWideText) {
  // In UTF-8 the bytes of a multi-byte character are never separators.
  std::string text =
      "a\xC2\xA0"
      "b"; // a, NBSP, b in UTF-8
  TextReader reader;
  reader.SetDelimiters(u"\u00C2\u00A0 ");
  reader.Load(text.data(), _dword(text.size()));
  // For narrow text the whole input, decoded through the code page, comes back as one word.
  EXPECT_EQ(Words(reader), (std::vector<std::string>{AnsiToWideString(text.c_str()).ToUtf8()}));

  // Reloading the same reader with UTF-16 text makes the non-ASCII delimiter a single unit that
  // does separate.
  std::string wide = Utf16Le(u"a\u00A0b", true);
  reader.Load(wide.data(), _dword(wide.size()));
  EXPECT_EQ(Words(reader), (std::vector<std::string>{"a", "b"}));
}

// A final odd byte cannot form a UTF-16 unit and adds no word.
TEST(TextReader, OddTrailingByteOfWideTextIsIgnored) {
  std::string bytes = Utf16Le(u"ab cd", true) + "x";
  TextReader reader;
  reader.Load(bytes.data(), _dword(bytes.size()));
  EXPECT_EQ(Words(reader), (std::vector<std::string>{"ab", "cd"}));
  EXPECT_TRUE(reader.AtEnd());
}

// AtEnd looks past separators, so text made only of delimiters and breaks is at its end right
// after loading.
TEST(TextReader, OnlySeparatorsIsAtEnd) {
  std::string text = " ,;\r\n|\t";
  TextReader reader;
  reader.Load(text.data(), _dword(text.size()));
  EXPECT_TRUE(reader.AtEnd());
  WString word;
  EXPECT_FALSE(reader.ReadWord(word));
}

} // namespace
