// The page descriptions of `zolva-script run --page`: what a good one becomes on the fake
// backend, and the clear error a bad one gets.
#include "PageDescription.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace ZolvaTest {
namespace {

using namespace Zolva;

// One description that uses every top-level key: params, a frame with its own params and a nested
// frame that fails, navigate and newWindow.
TEST(PageDescription, AGoodDescriptionKeepsItsOrderAndItsFrames) {
  Ui::FakePage page;
  std::string error;
  ASSERT_TRUE(ParsePageDescription(R"({"params": {"size": "900", "libmd5": "ab"},
      "frames": [{"url": "http://b/f", "params": {"liburl": "http://b/l"},
                  "frames": [{"url": "http://c/g", "error": 500}]}],
      "navigate": "http://a/next", "newWindow": "http://a/im"})",
                                   page, error))
      << error;
  // params is a list of pairs in file order, so "size" comes first even though "libmd5" would sort
  // before it.
  ASSERT_EQ(page.params.size(), 2u);
  EXPECT_EQ(page.params[0].first, u"size") << "params come in the file's order";
  EXPECT_EQ(page.params[1].second, u"ab");
  ASSERT_EQ(page.frames.size(), 1u);
  EXPECT_EQ(page.frames[0].url, u"http://b/f");
  // at(0) throws if the frame has no params, instead of reading past the end.
  EXPECT_EQ(page.frames[0].params.at(0).second, u"http://b/l");
  ASSERT_EQ(page.frames[0].frames.size(), 1u);
  // A nested frame's "error" key becomes that frame's errorStatus.
  EXPECT_EQ(page.frames[0].frames[0].errorStatus, 500);
  // The key "navigate" fills redirect, and "newWindow" fills newWindow.
  EXPECT_EQ(page.redirect, u"http://a/next");
  EXPECT_EQ(page.newWindow, u"http://a/im");
  // Without an "error" key the page's status stays 0.
  EXPECT_EQ(page.errorStatus, 0);
}

// Each bad text is paired with its exact message. Frame errors count positions from 1 and name
// every nesting level, as in "page frame 1 frame 1". A status must be a number from 1 to 999, so 0
// and the string "404" are both refused. Six frames on one level exceed the limit of five.
TEST(PageDescription, BadDescriptionsAreRefusedWithTheProblem) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"{\"params\": ", "not valid JSON"},
      {"[1]", "must be a JSON object"},
      {"{\"param\": {}}", "page: unknown key \"param\""},
      {"{\"params\": [\"a\"]}", "page: \"params\" must be an object of names and text values"},
      {"{\"params\": {\"size\": 900}}", "page: param \"size\" must have a text value"},
      {"{\"navigate\": 3}", "page: \"navigate\" must be a string"},
      {"{\"error\": 0}", "page: \"error\" must be a status number from 1 to 999"},
      {"{\"error\": \"404\"}", "page: \"error\" must be a status number from 1 to 999"},
      {"{\"frames\": {}}", "page: \"frames\" must be a list"},
      {"{\"frames\": [{\"url\": \"a\"}, 7]}", "page frame 2: must be an object"},
      {"{\"frames\": [{\"params\": {}}]}", "page frame 1: \"url\" is required"},
      {"{\"frames\": [{\"url\": \"a\", \"frames\": [{\"url\": \"b\", \"navigate\": \"c\"}]}]}",
       "page frame 1 frame 1: unknown key \"navigate\""},
      {"{\"frames\": "
       "[{\"url\":\"1\"},{\"url\":\"2\"},{\"url\":\"3\"},{\"url\":\"4\"},{\"url\":\"5\"},{\"url\":\"6\"}]}",
       "page: at most 5 frames on one level"},
  };
  for (const Case& c : cases) {
    Ui::FakePage page;
    // A marker set before parsing; it must survive every refusal, so nothing is written into the
    // page unless the whole description is accepted.
    page.redirect = u"kept";
    std::string error;
    EXPECT_FALSE(ParsePageDescription(c.text, page, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(page.redirect, u"kept") << "a refused description changes nothing: " << c.text;
  }
}

TEST(PageDescription, FileErrorsNameTheFile) {
  std::random_device device;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zolva-page-description-" + std::to_string(device()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path good = folder / "game.json", bad = folder / "bad.json";
  // Each temporary stream closes at the end of its statement, so both files are complete before
  // they are read.
  std::ofstream(good) << R"({"params": {"libmd5": "ab"}})";
  std::ofstream(bad) << "{\"navigate\": true}";
  Ui::FakePage page;
  std::string error;
  EXPECT_TRUE(ReadPageDescription(good, page, error)) << error;
  EXPECT_EQ(page.params.size(), 1u);
  // Parse errors get the file's path and ": " put in front of the parser's own message.
  EXPECT_FALSE(ReadPageDescription(bad, page, error));
  EXPECT_EQ(error, bad.string() + ": page: \"navigate\" must be a string");
  // The same page and error string are reused; the missing file's message replaces the bad file's.
  EXPECT_FALSE(ReadPageDescription(folder / "missing.json", page, error));
  EXPECT_EQ(error, (folder / "missing.json").string() + ": cannot read the file");
  std::filesystem::remove_all(folder);
}

} // namespace
} // namespace ZolvaTest
