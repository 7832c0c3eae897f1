// How a message carrying a pointer reached its window: only a send from the user-interface
// thread itself may be trusted with the pointer. Posted messages are told apart from sends
// also when a modal loop (here a message box) dispatches them.
#include "tests/unit/Ui/win32/Win32Driver.h"
#include "tests/unit/Ui/win32/Win32Model.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ZolvaTest {
namespace {

using namespace Zolva;
using namespace Zolva::Ui;

class Win32Delivery : public ::testing::Test {
protected:
  void SetUp() override {
    WindowSpec spec;
    spec.rect = {100, 100, 400, 300};
    spec.handler = &model;
    window = driver.ui.CreateWindow(spec);
    ASSERT_NE(window, kNoWindow);
  }
  void TearDown() override { driver.ui.DestroyWindow(window); }
  Delivery Last() { return model.messages.empty() ? Delivery(-1) : model.messages.back().delivery; }

  Win32Driver driver;
  Win32Model model;
  WindowId window = kNoWindow;
};

TEST_F(Win32Delivery, SendsFromThisThreadPostsAndSendsFromElsewhereAreToldApart) {
  IUiPort& port = driver.Port();
  const std::intptr_t record = 0x1234;

  port.Send(window, kWmInvoke, 1, record);
  EXPECT_EQ(Last(), Delivery::Sent) << "a send on the user-interface thread";

  port.Post(window, kWmInvoke, 1, record);
  PumpIdle(port);
  EXPECT_EQ(Last(), Delivery::Posted) << "taken from the queue by the pump";

  // The same numbers sent right after the posted one was taken: still a send.
  port.Send(window, kWmInvoke, 1, record);
  EXPECT_EQ(Last(), Delivery::Sent);

  // The system's own loop dispatches a posted message to the window procedure.
  port.Post(window, kWmInvoke, 2, record);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_EQ(Last(), Delivery::Posted) << "dispatched by a loop that is not the port's";

  std::atomic<bool> done{false};
  std::thread other([&] {
    SendMessageW(reinterpret_cast<HWND>(window), kWmInvoke, 3, record);
    done = true;
  });
  for (int i = 0; i < 500 && !done; i++) {
    port.WaitForEvents(20);
    PumpIdle(port);
  }
  other.join();
  EXPECT_EQ(Last(), Delivery::SentFromOtherThread) << "a send from another thread";
  EXPECT_EQ(model.messages.size(), 5u);
}

TEST_F(Win32Delivery, APostedMessageDispatchedInsideAMessageBoxIsStillPosted) {
  IUiPort& port = driver.Port();
  // The handler closes the box once it has the message, so the box's own loop must run it.
  model.onMessage = [](const Message&) {
    if (HWND box = FindWindowW(L"#32770", L"zolva delivery")) PostMessageW(box, WM_COMMAND, IDOK, 0);
  };
  port.Post(window, kMsgPlatformBridge, 0, 0x5678);
  EXPECT_EQ(port.MessageBox(window, u"waiting", u"zolva delivery", MessageButtons::Ok, MessageIcon::None),
            MessageAnswer::Ok);
  ASSERT_EQ(model.messages.size(), 1u);
  EXPECT_EQ(model.messages[0].message, kMsgPlatformBridge);
  EXPECT_EQ(model.messages[0].delivery, Delivery::Posted);
}

} // namespace
} // namespace ZolvaTest
