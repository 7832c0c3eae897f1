/*
 * Tests LoaderParams, which stores each added parameter as a name and a value, and
 * LoaderSetupCalls, which turns the stored list into the setup calls the plug-in receives. Add
 * splits a value at its first '=' and uses the left part as the name. A value stored under the
 * name cdnip also fills alternativeHosts. LoaderSetupCalls stops at the first empty name, and
 * outside micro-client mode it rewrites only the first foaparam.
 */
#include "launcher/loader/LoaderParams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Zolva;

// Converts to UTF-8 so gtest can print both sides on a mismatch.
std::vector<std::string> Texts(const Array<WString>& list) {
  std::vector<std::string> out;
  for (const WString& text : list) out.push_back(text.ToUtf8());
  return out;
}

TEST(LoaderParams, AValueWithEqualsCarriesItsOwnName) {
  struct Case {
    const char16_t* name;
    const char16_t* value;
    const char* storedName;
    const char* storedValue;
  };
  // Only the first '=' splits, so "a=b=c" gives the name a and the value "b=c"; with no '=' the
  // given name is kept.
  const Case cases[] = {
      {u"param1", u"plain", "param1", "plain"},
      {u"param2", u"server=17", "server", "17"},
      {u"param3", u"a=b=c", "a", "b=c"},
      {u"param4", u"=x", "", "x"},
      {u"param5", u"y=", "y", ""},
      {u"", u"", "", ""},
  };
  for (const Case& c : cases) {
    LoaderParams params;
    params.Add(c.name, c.value);
    ASSERT_EQ(params.names.Number(), 1u);
    EXPECT_EQ(params.names[0].ToUtf8(), c.storedName);
    EXPECT_EQ(params.values[0].ToUtf8(), c.storedValue);
  }
}

TEST(LoaderParams, CdnipListsTrimmedAlternativeHostsAndStaysAParameter) {
  LoaderParams params;
  params.Add(u"param1", u"first");
  params.Add(u"param2", u"cdnip= 10.0.0.1 |\talt.test\t| ");
  EXPECT_EQ(Texts(params.names), (std::vector<std::string>{"param1", "cdnip"}));
  // The list is split at '|' and spaces and tabs are trimmed from each host; the empty piece after
  // the last bar is kept.
  EXPECT_EQ(Texts(params.alternativeHosts), (std::vector<std::string>{"10.0.0.1", "alt.test", ""}));

  params.Add(u"CDNIP", u"other"); // the name is compared exactly
  // Still three hosts: the upper-case name was stored as an ordinary parameter and did not touch
  // the list.
  EXPECT_EQ(params.alternativeHosts.Number(), 3u);
  params.Clear();
  EXPECT_TRUE(params.names.IsEmpty() && params.values.IsEmpty() && params.alternativeHosts.IsEmpty());
}

TEST(LoaderParams, SetupCallsApplyTheFoaparamRuleOnceAndStopAtAnEmptyName) {
  struct Case {
    std::vector<std::pair<const char16_t*, const char16_t*>> params;
    bool microClient;
    std::vector<std::string> calls; // "name=value"
  };
  // "|a|b||" becomes "a|b" followed by the pluginver pair, and an all-empty value leaves only the
  // pair. A second foaparam passes unchanged, and an empty name ends the list even when entries
  // follow it.
  const Case cases[] = {
      {{{u"foaparam", u"|a|b||"}}, false, {"foaparam=a|b|pluginver|0x00010004"}},
      {{{u"foaparam", u""}}, false, {"foaparam=pluginver|0x00010004"}},
      {{{u"foaparam", u"|||"}}, false, {"foaparam=pluginver|0x00010004"}},
      {{{u"foaparam", u"|a|"}}, true, {"foaparam=|a|"}},
      {{{u"x", u"1"}, {u"foaparam", u"a"}, {u"foaparam", u"b"}},
       false,
       {"x=1", "foaparam=a|pluginver|0x00010004", "foaparam=b"}},
      {{{u"FOAPARAM", u"a"}}, false, {"FOAPARAM=a"}},
      {{{u"a", u"1"}, {u"", u"2"}, {u"c", u"3"}}, false, {"a=1"}},
  };
  for (const Case& c : cases) {
    LoaderParams params;
    for (const auto& [name, value] : c.params) params.Add(name, value);
    std::vector<std::string> calls;
    for (const LoaderSetupCall& call : LoaderSetupCalls(params, c.microClient))
      calls.push_back(call.name.ToUtf8() + "=" + call.value.ToUtf8());
    EXPECT_EQ(calls, c.calls);
  }
}

} // namespace
