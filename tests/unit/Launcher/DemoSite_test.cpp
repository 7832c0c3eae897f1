// The demo operator site: started and stopped through its script on free loopback ports, its
// pages and its info-server reply fetched with our own transfer engine.
#include "Storage/HttpFetch.h"
#include "Common/Digest.h"
#include "Common/MemoryBlock.h"
#include "Platform/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <unistd.h>

namespace ZolvaTest {
namespace {

using namespace Zolva;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class DemoSiteTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is not installed";
    dir = std::filesystem::temp_directory_path() / ("zolva-demo-site-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    // A stand-in for a newer client build, published for the self-update check.
    update = std::filesystem::temp_directory_path() / ("zolva-demo-update-" + std::to_string(getpid()));
    std::ofstream(update, std::ios::binary) << "a newer client build";
    const std::string command = Serve("start") + " --free-ports --update " + update.string();
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    char line[256];
    while (fgets(line, sizeof line, out) != nullptr) {
      std::string text(line);
      // For "site ab\n" the last non-newline character is at index 6, so the length is 6 - 4 = 2
      // and the address is "ab"; subtracting 4 rather than 5 keeps that last character.
      if (text.rfind("site ", 0) == 0) site = text.substr(5, text.find_last_not_of("\r\n") - 4);
      // The same cut with the six-character prefix "other "; `other` stays empty if the script
      // prints no such line.
      if (text.rfind("other ", 0) == 0) other = text.substr(6, text.find_last_not_of("\r\n") - 5);
    }
    // A non-zero status means the start script itself failed, even if it printed addresses.
    ASSERT_EQ(pclose(out), 0);
    // Every case needs the site address; the second address is only checked through the cases that
    // use it.
    ASSERT_FALSE(site.empty());
  }
  void TearDown() override {
    // `dir` is still empty when SetUp skipped before assigning it, so no stop is attempted for a
    // site that was never started.
    if (!dir.empty()) {
      EXPECT_EQ(std::system(Serve("stop").c_str()), 0);
      // The stop verb must remove the pid file it wrote into the site directory.
      EXPECT_FALSE(std::filesystem::exists(dir / "nginx.pid"));
      std::filesystem::remove_all(dir);
    }
    if (!update.empty()) std::filesystem::remove(update);
  }
  std::string Serve(const char* verb) const {
    // ZOLVA_SOURCE_DIR is joined as a string literal, so the script always comes from the source
    // tree, with the site directory as its last argument.
    return std::string("sh ") + ZOLVA_SOURCE_DIR + "/tools/demo-site/serve.sh " + verb + " " + dir.string();
  }
  std::string Fetch(const std::string& url, const char16_t* cookie, float& progress) {
    MemoryBlock sink;
    // Reset so that a value of exactly 1 afterwards can only come from this fetch; the tests treat
    // that value as success.
    progress = 0;
    fetchUrl(Wide(url).c_str(), &sink, 5000, 0, -1, nullptr, cookie, &progress);
    // The body is returned whatever the outcome, so a failed fetch yields whatever bytes reached
    // the sink, possibly none.
    return std::string(reinterpret_cast<const char*>(sink.Data()), sink.Size());
  }
  std::filesystem::path dir, update;
  std::string site, other;
};

TEST_F(DemoSiteTest, PagesAndInfoServerReply) {
  struct Case {
    std::string url;
    const char16_t* cookie;
    bool ok;
    std::string contains;
  };
  // Rows with ok false only check that the transfer does not complete, and their `contains` is
  // ignored; the cookie carrying a quote must still yield the guest name, so the reply does not
  // copy the cookie's user into its JSON.
  const Case cases[] = {
      {site + "/", u"", true, "LANTERN ISLES"},
      {site + "/login", u"", true, "<form"},
      {site + "/servers", u"", true, "/game/play?server=2"},
      {site + "/game/play?server=1", u"", true, "<param name=\"liburl\""},
      {site + "/game/play?server=2", u"", true, other + "/frames/s2.html"},
      {other + "/frames/s2.html", u"", true, "<param name=\"param1\" value=\"server=2\">"},
      {other + "/login", u"", false, ""},
      {site + "/info", u"", false, ""},
      {site + "/info", u"session=demo-bob; user=bob", true, "\"user_name\":\"bob\""},
      {site + "/info", u"session=demo-x; user=x\",\"status\":\"evil", true, "\"user_name\":\"guest\""},
      {site + "/im", u"", true, "getGsName"},
      {site + "/exit", u"", true, "/servers"},
  };
  for (const Case& c : cases) {
    float progress = 0;
    const std::string body = Fetch(c.url, c.cookie, progress);
    // Success is judged only by progress reaching exactly 1.0, not by the body.
    EXPECT_EQ(progress == 1.0f, c.ok) << c.url;
    if (c.ok) {
      EXPECT_NE(body.find(c.contains), std::string::npos) << c.url << "\n" << body;
    }
  }
}

// The published digest is the client's own text of the file's MD5, so the update check compares
// like with like and the downloaded file passes its check.
TEST_F(DemoSiteTest, PublishedUpdateCarriesTheClientsDigestText) {
  float progress = 0;
  EXPECT_EQ(Fetch(site + "/download/client.exe", u"", progress), "a newer client build");
  const std::string published = Fetch(site + "/download/client.md5", u"", progress);
  EXPECT_EQ(progress, 1.0f);
  // The expected text is built with the client's own digest and text functions on the same local
  // file the script published.
  const std::string expected = DigestToText(GetFileDigest(WString::FromUtf8(update.string().c_str()).CStr())).ToUtf8();
  EXPECT_EQ(published, expected);
}

TEST_F(DemoSiteTest, LauncherScriptPointsAtTheChosenAddresses) {
  std::ifstream in(dir / "script" / "LAUNCHER.LUA");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("local site = \"" + site + "\""), std::string::npos);
  EXPECT_EQ(text.str().find("127.0.0.1:18080"), std::string::npos);
}

} // namespace
} // namespace ZolvaTest
#endif
