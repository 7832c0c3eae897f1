// The Win32 backend's non-client arithmetic for a window whose model draws its own title bar:
// the size computation, the hit codes and the maximised placement.
#include "launcher/ui/win32/NonClient.h"

#include <gtest/gtest.h>

namespace {

using namespace Zolva::Ui;
using namespace Zolva::Ui::Win32;

// Windows-like metrics: an 8-pixel sizing frame, a 3-pixel dialog frame, a 23-pixel caption.
constexpr SystemFrame kDesktop{8, 8, 3, 3, 23, false};

TEST(Win32NonClient, ClientStartsBelowTitleAndInsideBorder) {
  for (bool resizable : {true, false}) {
    // The model's insets: border 2, a 40-pixel title bar.
    const NonClientInput input = InputFromInsets({2, 42, 2, 2}, kDesktop, resizable, false);
    EXPECT_EQ(input.titleHeight, 40);
    int titleExtra = 0;
    const Rect window{100, 50, 1100, 750};
    const Rect client = SystemClientRect(AdjustProposedRect(window, input, titleExtra), input);
    EXPECT_EQ(client.top - window.top, 42) << resizable;
    EXPECT_EQ(client.left - window.left, 2);
    EXPECT_EQ(window.right - client.right, 2);
    EXPECT_EQ(window.bottom - client.bottom, 2);
  }
}

TEST(Win32NonClient, MaximisedTitleSitsBelowTheOffScreenFrame) {
  NonClientInput input = InputFromInsets({2, 42, 2, 2}, kDesktop, true, false);
  int titleExtra = 0;
  AdjustProposedRect({0, 0, 100, 100}, input, titleExtra); // primes the cache
  input.maximized = true;
  input.systemTitleBarEmpty = true; // cached titleExtra is used
  const Rect window{-8, -8, 1928, 1048};
  const Rect client = SystemClientRect(AdjustProposedRect(window, input, titleExtra), input);
  EXPECT_EQ(client.top, window.top + 8 + 40); // title bar exactly on screen
  EXPECT_EQ(client.left, 0);
  const Rect placed = MaximizedWindowRect({0, 0, 1920, 1040}, kDesktop, true);
  EXPECT_EQ(placed.left, -8);
  EXPECT_EQ(placed.bottom, 1048);
  EXPECT_EQ(MaximizedOverhang(kDesktop, false), (Insets{3, 3, 3, 3}));
}

TEST(Win32NonClient, SystemButtonAreasDragAndModelAnswersBecomeHitCodes) {
  struct Case {
    int system, answer;
  } cases[] = {{kHtClose, kHtCaption}, {kHtMaxButton, kHtCaption}, {kHtMinButton, kHtCaption},
               {kHtClient, kHtClient}, {kHtCaption, kHtCaption},   {kHtTop, kHtTop}};
  for (const Case& c : cases) EXPECT_EQ(CustomHitTest(c.system), c.answer) << c.system;
  EXPECT_EQ(HitCodeFor(HitResult::Caption()), kHtCaption);
  EXPECT_EQ(HitCodeFor(HitResult::Client()), kHtClient);
  EXPECT_EQ(HitCodeFor(HitResult::AtItem(1000)), kHtClient);
  EXPECT_EQ(HitCodeFor(HitResult::AtEdge(Edge::BottomRight)), kHtBottomRight);
  EXPECT_EQ(HitCodeFor(HitResult::AtEdge(Edge::Left)), kHtLeft);
}

} // namespace
