#include "launcher/servers/ServerRequest.h"

#include "LogLines.h"

#include <string>

namespace Zolva {
namespace {

using Test::LogLines;

class ServerRequestTest : public LogLines {
protected:
  InfoServerSettings Signed(const char16_t* signTemplate) const {
    InfoServerSettings info;
    info.url = u"http://127.0.0.1/info?sid={sid}&sign={sign}";
    info.serverParam1 = u"sid";
    info.signTemplate = signTemplate;
    return info;
  }
};

// Digests from md5sum of the expected signed texts.
TEST_F(ServerRequestTest, SignedRequestsNameTheServerWithAnSPrefixInTheUrlAndTheSignedText) {
  struct Case {
    const char16_t* signTemplate;
    const char16_t* pageUrl;
    const char16_t* expectedUrl;
  };
  const Case cases[] = {
      // md5("keyS123abc")
      {u"key{sid}abc", u"http://g.example/play?sid=123",
       u"http://127.0.0.1/info?sid=S123&sign=b451978d9463a1e8180336912d68319e"},
      // md5("keyS77abc"): an id that has its S already keeps it as it is
      {u"key{sid}abc", u"http://g.example/play?sid=S77",
       u"http://127.0.0.1/info?sid=S77&sign=41a19f3a7711da4ea84fb7d0a46bf060"},
      // md5 of the UTF-8 bytes of "kéyS5"
      {u"k\u00e9y{sid}", u"http://g.example/play?sid=5",
       u"http://127.0.0.1/info?sid=S5&sign=f610a1656b1a03330ee5455b29d92bba"},
      // without a template the id is the page's and "{sign}" stays
      {u"", u"http://g.example/play?sid=123", u"http://127.0.0.1/info?sid=123&sign={sign}"},
  };
  for (const Case& c : cases) {
    const ServerRequest request = BuildServerRequest(Signed(c.signTemplate), c.pageUrl);
    EXPECT_FALSE(request.refused);
    EXPECT_EQ(std::u16string(request.url.CStr()), c.expectedUrl);
  }
}

TEST_F(ServerRequestTest, ASignedTextOver1023BytesIsRefusedNotCut) {
  // "S1234" fills a template of 1018 bytes plus "{sid}" to exactly 1023 bytes.
  const WString fits = WString::FromUtf8((std::string(1018, 'x') + "{sid}").c_str());
  EXPECT_FALSE(BuildServerRequest(Signed(fits.CStr()), u"http://g/p?sid=1234").refused);
  const WString over = WString::FromUtf8((std::string(1019, 'x') + "{sid}").c_str());
  const ServerRequest request = BuildServerRequest(Signed(over.CStr()), u"http://g/p?sid=1234");
  EXPECT_TRUE(request.refused);
  EXPECT_TRUE(Has(u"[MC] Sign text too long: 1024 bytes"));
}

TEST(UrlHost, IsTheFirstPieceAfterTheScheme) {
  struct Case {
    const char16_t* url;
    const char16_t* host;
  };
  const Case cases[] = {
      {u"http://info.example.com:8080/api/x?a=b", u"info.example.com:8080"},
      {u"https://h.example/", u"h.example"},
      {u"http://httpbin.example/info", u"httpbin.example"},
      {u"info.example/x", u"info.example"},
      {u"http://", u""},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(std::u16string(UrlHost(c.url).CStr()), c.host) << WString(c.url).ToUtf8();
}

} // namespace
} // namespace Zolva
