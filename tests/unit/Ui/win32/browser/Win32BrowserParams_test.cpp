// The text budget of the params the host reads from a page (the page's own document tree needs
// a real HTML engine; Wine has none here, so the frame walk itself runs on Windows only).
#include "launcher/ui/win32/browser/ParamList.h"

#include <gtest/gtest.h>

#include <string>

namespace ZolvaTest {
namespace {

using Zolva::Ui::ParamList;

TEST(Win32BrowserParams, PairsStayWholeWithinTheBudget) {
  const std::size_t kLimit = ParamList::kLimit;
  const std::u16string big(kLimit + 100, u'v');
  const struct {
    const char* what;
    std::size_t nameLength, valueLength; // of each pair, added until refused
    std::size_t kept; // pairs kept
    std::size_t keptValueLength; // of the first pair
  } kCases[] = {
      {"small pairs all fit", 3, 5, kLimit / (3 + 5 + 2), 5},
      {"a value longer than the budget is cut and leaves no room", 4, kLimit + 100, 0, 0},
      {"one pair filling the budget exactly", 4, kLimit - 4 - 2, 1, kLimit - 4 - 2},
      {"one pair a character too long", 4, kLimit - 4 - 1, 0, 0},
  };
  for (const auto& c : kCases) {
    ParamList list;
    const std::u16string name(c.nameLength, u'n');
    std::size_t added = 0;
    while (added < kLimit && list.Add(name.c_str(), name.size(), big.c_str(), c.valueLength)) added++;
    EXPECT_EQ(list.Pairs().size(), c.kept) << c.what;
    EXPECT_TRUE(list.Full()) << c.what;
    if (c.kept > 0) {
      EXPECT_EQ(list.Pairs()[0].second.Length(), c.keptValueLength) << c.what;
      EXPECT_EQ(list.Pairs()[0].first.Length(), c.nameLength) << c.what;
    }
    // Once refused, nothing more comes in, however small: names and values never shift.
    EXPECT_FALSE(list.Add(u"a", 1, u"b", 1)) << c.what;
  }
}

TEST(Win32BrowserParams, AttributesAreCutAtTheLimit) {
  ParamList list;
  const std::u16string longName(ParamList::kLimit + 5, u'n');
  EXPECT_FALSE(list.Add(longName.c_str(), longName.size(), u"", 0)) << "8192 + the line feeds do not fit";
  ParamList other;
  EXPECT_TRUE(other.Add(u"libmd5", 6, u"0123", 4));
  EXPECT_TRUE(other.Add(u"liburl", 6, nullptr, 0)) << "an element without a value gives an empty one";
  ASSERT_EQ(other.Pairs().size(), 2u);
  EXPECT_EQ(other.Pairs()[0].first, Zolva::WString(u"libmd5"));
  EXPECT_EQ(other.Pairs()[0].second, Zolva::WString(u"0123"));
  EXPECT_TRUE(other.Pairs()[1].second.IsEmpty());
}

} // namespace
} // namespace ZolvaTest
