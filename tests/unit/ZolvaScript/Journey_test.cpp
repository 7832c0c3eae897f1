// The default script's journey on the in-memory backend, with the pages described in real
// files and given as `run --page` options: from the launcher frame through the found game
// page to the point where the loader would start, or to the stage where it got stuck.
#include "Journey.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace ZolvaTest {
namespace {

using Json = nlohmann::ordered_json;

const std::string kSite = "http://127.0.0.1:18080";
const std::string kOther = "http://127.0.0.1:18081"; // the game host, another origin
const std::string kGame2 = kSite + "/game/play?server=2";
const std::string kParams = R"({"libmd5": "0123456789abcdef0123456789abcdef",
    "liburl": "http://127.0.0.1:18080/download/zolva3d.lod", "size": "900",
    "param1": "server=2", "param2": "realm=mist"})";

class JourneyTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::random_device device;
    folder = std::filesystem::temp_directory_path() / ("zolva-journey-" + std::to_string(device()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // Writes the description and adds "--page URL=FILE" for it.
  void Page(const std::string& url, const std::string& description) {
    const std::filesystem::path file = folder / ("page" + std::to_string(arguments.size()) + ".json");
    std::ofstream(file) << description;
    arguments.push_back("--page");
    arguments.push_back(url + "=" + file.string());
  }
  // The login page and the server list lead to the second server's game page.
  void ToSecondServer() {
    Page(kSite + "/login*", R"({"navigate": "http://127.0.0.1:18080/servers"})");
    Page(kSite + "/servers", R"({"navigate": ")" + kGame2 + R"("})");
  }
  Json Run(bool& reached, std::vector<std::string>* log = nullptr) {
    RunOptions options;
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    for (int i = 0; i < int(argv.size()); i++)
      EXPECT_TRUE(ParseRunOption(int(argv.size()), argv.data(), i, options)) << argv[size_t(i)];
    RunSession session(options);
    EXPECT_TRUE(session.Start());
    if (session.shell == nullptr) return nullptr;
    Json out = RunJourney(session, reached);
    if (log != nullptr) *log = session.Log();
    return out;
  }

  std::filesystem::path folder;
  std::vector<std::string> arguments;
};

int Count(const std::vector<std::string>& log, const std::string& line) {
  int n = 0;
  for (const std::string& l : log) n += l == line ? 1 : 0;
  return n;
}

TEST_F(JourneyTest, TheGamePagesParamsInAFrameFromAnotherOriginStartTheLoader) {
  ToSecondServer();
  Page(kGame2, R"({"frames": [{"url": ")" + kOther + R"(/frames/s2.html", "params": )" + kParams + "}]}");
  bool reached = false;
  std::vector<std::string> log;
  const Json out = Run(reached, &log);
  ASSERT_TRUE(reached) << out.dump(1);
  EXPECT_EQ(out["stage"], "loader");
  EXPECT_EQ(out["gameStage"], 2);
  EXPECT_EQ(out["gamePage"]["url"], kGame2);
  EXPECT_EQ(out["gamePage"]["visited"], Json::array({kSite + "/login?_t=1000", kSite + "/servers", kGame2}));
  EXPECT_EQ(out["gamePage"]["frames"], Json::array({kOther + "/frames/s2.html"}));
  EXPECT_FALSE(out["launcherFrameVisible"]);
  EXPECT_TRUE(out["mainWindowVisible"]);
  ASSERT_EQ(out["pages"].size(), 1u);
  EXPECT_EQ(out["pages"][0]["id"], -1);
  EXPECT_EQ(out["loader"]["source"], "http://127.0.0.1:18080/download/zolva3d.lod");
  EXPECT_EQ(out["loader"]["md5"], "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(out["loader"]["size"], 900);
  EXPECT_EQ(out["loader"]["params"],
            Json::parse(R"([{"name": "param1", "value": "server=2"}, {"name": "param2", "value": "realm=mist"}])"));
  // The frame's own navigate-complete does not find the game a second time.
  EXPECT_EQ(Count(log, "[MC] Found game url, " + kGame2), 1);
}

TEST_F(JourneyTest, EachJourneyEndsAtItsStage) {
  struct Case {
    const char* name;
    std::string game; // the second server's page; empty: the server list never opens it
    const char* stage;
    int gameStage;
    bool gamePage;
    bool frameVisible;
  } cases[] = {
      {"params at the top", R"({"params": )" + kParams + "}", "loader", 2, true, false},
      {"the game host's frame fails", R"({"frames": [{"url": ")" + kOther + R"(/f", "error": 404}]})", "gamePage", 1,
       true, true},
      {"only an MD5", R"({"frames": [{"url": ")" + kOther + R"(/f", "params": {"libmd5": "ab", "size": "9"}}]})",
       "gamePage", 1, true, true},
      {"no game page", "", "launcherFrame", 0, false, true},
  };
  for (const Case& c : cases) {
    arguments.clear();
    if (c.game.empty()) {
      Page(kSite + "/login*", R"({"navigate": "http://127.0.0.1:18080/servers"})");
    } else {
      ToSecondServer();
      Page(kGame2, c.game);
    }
    bool reached = false;
    const Json out = Run(reached);
    EXPECT_EQ(reached, std::string(c.stage) == "loader") << c.name;
    EXPECT_EQ(out["stage"], c.stage) << c.name;
    EXPECT_EQ(out["gameStage"], c.gameStage) << c.name;
    EXPECT_EQ(!out["gamePage"].is_null(), c.gamePage) << c.name;
    EXPECT_EQ(out["launcherFrameVisible"], c.frameVisible) << c.name;
    // A game page waiting for its params stays hidden behind the launcher frame.
    if (!reached) {
      if (c.gamePage) {
        EXPECT_FALSE(out["gamePage"]["visible"]) << c.name;
      }
      EXPECT_TRUE(out["loader"]["source"].is_null()) << c.name;
    }
  }
}

} // namespace
} // namespace ZolvaTest
