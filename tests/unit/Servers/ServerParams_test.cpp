#include "launcher/servers/ServerParams.h"

#include <gtest/gtest.h>

namespace Zolva {
namespace {

TEST(ExtractParam, TakesTheWordAfterTheFirstNameElseTheSecond) {
  struct Case {
    const char16_t* text;
    const char16_t* name1;
    const char16_t* name2;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"http://g.example/play?sid=123&x=1", u"sid", u"zone", u"123"},
      {u"http://g.example/play?zone=7&sid=S42", u"sid", u"zone", u"S42"}, // the first name wins
      {u"http://g.example/play?zone=7", u"sid", u"zone", u"7"},
      {u"http://g.example/play?sid=&zone=7", u"sid", u"zone", u"7"}, // an empty value is no value
      {u"http://g.example/play?sid=a_b-c", u"sid", u"", u"a_b"}, // a word ends at "-"
      {u"http://g.example/play?page=3", u"sid", u"", u""}, // an empty name is no fallback
      {u"", u"sid", u"zone", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string(extractParam(c.text, c.name1, c.name2).CStr()), c.expected)
        << std::string(WString(c.text).ToUtf8());
}

} // namespace
} // namespace Zolva
