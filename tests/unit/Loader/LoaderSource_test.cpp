/*
 * Tests the text helpers that read a loader source string. They tell whether the source names a
 * local file and which path, trim tabs, find the host, build the request URL for a chosen host and
 * step to the next host. Host index 0 is the source's own host, and index i picks alternative i-1,
 * so NextLoaderHost cycles through the alternative count plus one positions.
 */
#include "launcher/loader/LoaderSource.h"

#include <gtest/gtest.h>

namespace {

using namespace Zolva;

TEST(LoaderSource, LocalSourcesInEitherSpellingAndCase) {
  struct Case {
    const char16_t* source;
    bool local;
    const char16_t* path;
  };
  // The prefix is matched without regard to case and must be followed by two backslashes or two
  // slashes; everything after them is the path, and a source that is not local yields an empty
  // path.
  const Case cases[] = {
      {u"local:\\\\C:\\games\\zolva3d.lod", true, u"C:\\games\\zolva3d.lod"},
      {u"LOCAL://opt/zolva3d.lod", true, u"opt/zolva3d.lod"},
      {u"Local:\\\\x", true, u"x"},
      {u"local://", true, u""},
      {u"local:/x", false, u""},
      {u"local:\\x", false, u""},
      {u"http://local://x", false, u""},
      {u"", false, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLocalLoaderSource(c.source), c.local) << WString(c.source).ToUtf8();
    EXPECT_EQ(LocalLoaderPath(c.source), c.path) << WString(c.source).ToUtf8();
  }
  EXPECT_FALSE(IsLocalLoaderSource(nullptr));
}

TEST(LoaderSource, TabsTrimmedFromBothEndsOnly) {
  // Only tabs are removed, and only at the ends: the inner tab stays, and so do the spaces in the
  // next case.
  EXPECT_EQ(CleanLoaderSource(u"\t\thttp://a/b\tc\t"), u"http://a/b\tc");
  EXPECT_EQ(CleanLoaderSource(u" http://a/ "), u" http://a/ ");
  EXPECT_EQ(CleanLoaderSource(nullptr), u"");
}

TEST(LoaderSource, HostIsTheFirstPieceThatIsNotTheScheme) {
  struct Case {
    const char16_t* source;
    const char16_t* host;
  };
  // Without a scheme, the first piece before '/' is the host; a port stays part of it.
  const Case cases[] = {
      {u"http://cdn.example.test/game/zolva3d.lod", u"cdn.example.test"},
      {u"https://h:8080/x", u"h:8080"},
      {u"cdn.example.test/zolva3d.lod", u"cdn.example.test"},
      {u"http://", u""},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(LoaderSourceHost(c.source), c.host);
}

TEST(LoaderSource, RequestUrlRotatesThroughTheAlternativeHosts) {
  const char16_t* source = u"http://main.test/game/zolva3d.lod";
  Array<WString> hosts{WString(u"127.0.0.2:81"), WString(u""), WString(u"alt.test")};
  struct Case {
    int index;
    const char16_t* url;
  };
  // Every URL ends in "?pv=10004"; an index that is negative or past the list keeps the source's
  // own host.
  const Case cases[] = {
      {0, u"http://main.test/game/zolva3d.lod?pv=10004"},
      {1, u"http://127.0.0.2:81/game/zolva3d.lod?pv=10004"},
      {2, u"http://main.test/game/zolva3d.lod?pv=10004"}, // empty entry keeps the host
      {3, u"http://alt.test/game/zolva3d.lod?pv=10004"},
      {4, u"http://main.test/game/zolva3d.lod?pv=10004"}, // past the list
      {-1, u"http://main.test/game/zolva3d.lod?pv=10004"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoaderRequestUrl(source, hosts, c.index), c.url) << c.index;
}

TEST(LoaderSource, NextHostCyclesSourceFirstSecondSource) {
  int index = 0;
  int seen[4];
  // With two alternatives the index wraps after 2, so three steps bring it back to the source.
  for (int& step : seen) step = index = NextLoaderHost(index, 2);
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[1], 2);
  EXPECT_EQ(seen[2], 0);
  EXPECT_EQ(seen[3], 1);
  EXPECT_EQ(NextLoaderHost(0, 0), 0); // no alternatives: the source again
}

} // namespace
