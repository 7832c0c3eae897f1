#include "Platform/SystemCookies.h"

#include <gtest/gtest.h>

using namespace Zolva;

#ifdef ZOLVA_WINDOWS
// WinINet's store, as the WebBrowser control fills it: HTTP-only cookies are read too (the
// session cookie of a login usually is one), and only the URL's own host sees them.
TEST(SystemCookies, StoredCookiesComeBackForTheirHostHttpOnlyIncluded) {
  ASSERT_TRUE(SetSystemCookie(u"http://127.0.0.1:18080/login", u"user", u"bob", false));
  ASSERT_TRUE(SetSystemCookie(u"http://127.0.0.1:18080/login", u"session", u"s3cret", true));
  const std::string text = GetSystemCookies(u"http://127.0.0.1:18080/info").ToUtf8();
  EXPECT_NE(text.find("user=bob"), std::string::npos) << text;
  EXPECT_NE(text.find("session=s3cret"), std::string::npos) << text;
  EXPECT_TRUE(GetSystemCookies(u"http://127.0.0.2:18080/info").IsEmpty());
  EXPECT_TRUE(GetSystemCookies(u"").IsEmpty());
}
#else
TEST(SystemCookies, NoSystemStoreOutsideWindows) {
  EXPECT_FALSE(SetSystemCookie(u"http://127.0.0.1/", u"a", u"b", false));
  EXPECT_TRUE(GetSystemCookies(u"http://127.0.0.1/").IsEmpty());
}
#endif
