// Driving the real demo plug-in pass by pass.
#include "launcher/loader/LoaderDriver.h"

#include "DemoPlugin.h"

#include <gtest/gtest.h>

namespace {

using namespace Zolva;

// SetUp asserts that the test's own reference to the demo plug-in is open and that LoaderModule
// loads it; the members are declared in this order because record is built from path.
class LoaderDriverTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(record.Loaded());
    ASSERT_EQ(loader.Load(path, nullptr, LoaderParams{}, true), LoaderLoadResult::Loaded);
  }
  // The record after the create line.
  std::string Calls() const {
    std::string text = record.Text();
    // If the record has no newline, find returns npos, and npos + 1 wraps to 0, so the whole text
    // is returned.
    return text.substr(text.find('\n') + 1);
  }

  WString path = ZolvaTest::DemoPluginPath(u"zolva3d");
  ZolvaTest::DemoPluginRecord record{path};
  LoaderModule loader;
  LoaderDriver driver;
};

TEST_F(LoaderDriverTest, FocusChangesReachThePluginOnlyOnceItRuns) {
  struct Step {
    KeyboardFocus focus;
    bool minimised;
    _dword sleepMs;
    int focusState;
    const char* newCalls;
  };
  // Focus state is 1 for the game window or its ancestor and 0 elsewhere; the plug-in is sent
  // message 6 with the new state only when the state changes after the first pass; the sleep is 10
  // ms when unfocused and 100 ms when also minimised.
  const Step steps[] = {
      // The first pass learns the focus, but the plug-in is not running yet to hear of it.
      {KeyboardFocus::GameWindow, false, 0, 1, ""},
      {KeyboardFocus::GameWindow, false, 0, 1, ""},
      {KeyboardFocus::Ancestor, false, 0, 1, ""},
      {KeyboardFocus::Elsewhere, false, 10, 0, "message 6 0 0\n"},
      {KeyboardFocus::Elsewhere, true, 100, 0, ""},
      {KeyboardFocus::Ancestor, true, 0, 0, ""},
      {KeyboardFocus::GameWindow, false, 0, 1, "message 6 1 0\n"},
  };
  std::string before = Calls();
  unsigned frames = 0;
  for (const Step& step : steps) {
    LoaderDriver::Tick tick = driver.Step(loader, 16, step.focus, step.minimised);
    EXPECT_EQ(tick.firstFrame, frames == 0);
    EXPECT_EQ(tick.sleepMs, step.sleepMs);
    EXPECT_EQ(driver.FocusState(), step.focusState);
    // Each step drives exactly one frame, including steps where the window is unfocused or
    // minimised.
    EXPECT_EQ(record.Frames(), ++frames);
    std::string now = Calls();
    EXPECT_EQ(now.substr(before.size()), step.newCalls) << int(step.focus);
    before = now;
  }
}

// Messages sent before the first Step return 0 and are not recorded; after Reject, frames stop and
// messages return 0; after Unload and Reset, Step reports no first frame and the focus state is
// back to -1.
TEST_F(LoaderDriverTest, MessagesWaitForTheFirstFrameAndStopAtRejection) {
  EXPECT_EQ(driver.ForwardMessage(loader, ZOLVA_WM_KEYDOWN, 65, 0), 0);
  EXPECT_EQ(Calls(), "");
  driver.Step(loader, 16, KeyboardFocus::Ancestor, false);
  EXPECT_EQ(driver.ForwardMessage(loader, ZOLVA_WM_KEYDOWN, 65, 0), 1);
  EXPECT_EQ(driver.ForwardMessage(loader, ZOLVA_MSG_GAMEREFRESH, 1, 0), 1);
  EXPECT_EQ(Calls(), "message 256 65 0\nmessage 1091 1 0\n");

  driver.Reject();
  unsigned frames = record.Frames();
  driver.Step(loader, 16, KeyboardFocus::GameWindow, false);
  EXPECT_EQ(record.Frames(), frames) << "a revoked build is not driven";
  EXPECT_EQ(driver.ForwardMessage(loader, ZOLVA_WM_KEYDOWN, 66, 0), 0);

  loader.Unload();
  driver.Reset();
  EXPECT_EQ(driver.Step(loader, 16, KeyboardFocus::GameWindow, false).firstFrame, false);
  EXPECT_EQ(driver.FocusState(), -1);
}

} // namespace
