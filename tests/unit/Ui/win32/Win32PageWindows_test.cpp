// Where the backend puts a hosted page: its own "Zolva Web Window", a child over the owner, or
// a pop-up that follows a layered owner; the view learns its size and sees its key-downs. The
// view here is a stand-in: the browser host is a library of its own.
#include "tests/unit/Ui/win32/Win32Driver.h"
#include "tests/unit/Ui/win32/Win32Model.h"
#include "launcher/ui/win32/browser/BrowserPages.h"

#include <gtest/gtest.h>

#include <string>

namespace ZolvaTest {
namespace {

using namespace Zolva;
using namespace Zolva::Ui;

// StandInView gives only its window back; Destroy deletes it, so it has to be made with new.
struct StandInView : IBrowserView {
  explicit StandInView(WindowId window) : window(window) {}
  WindowId Window() override { return window; }
  void SetEvents(IBrowserEvents*) override {}
  bool Navigate(const char16_t*) override { return false; }
  WString Location() override { return WString(); }
  LoadState State() override { return LoadState::Empty; }
  void Refresh() override {}
  void SetOption(PageOption, bool) override {}
  bool CollectParams(Array<WString>&, Array<WString>&) override { return false; }
  void Destroy() override { delete this; }
  WindowId window;
};

class Win32PageWindows : public ::testing::Test {
protected:
  // Makes a shown 600 by 400 owner at (100,100) with the fixture's model; the caller destroys it.
  WindowId Owner(bool layered) {
    WindowSpec spec;
    spec.rect = {100, 100, 700, 500};
    spec.layered = layered;
    spec.handler = &model;
    const WindowId owner = driver.ui.CreateWindow(spec);
    driver.ui.Show(owner, ShowMode::Show);
    return owner;
  }
  // Installs a factory that HostPage calls with the page window: it records each size and each
  // key-down into the fixture, and its key watcher answers false so the keys are still dispatched.
  void UseStandIns() {
    driver.ui.SetPageFactory([this](WindowId window) {
      driver.ui.WatchPageSize(window, [this](Size size) { sizes.push_back(size); });
      driver.ui.WatchPageKeys(window, [this](const MSG& m) {
        keys.push_back(_dword(m.wParam));
        return false;
      });
      return new StandInView(window);
    });
  }

  Win32Driver driver;
  Win32Model model;
  std::vector<Size> sizes;
  std::vector<_dword> keys;
};

// Class names longer than 63 characters come back cut short, which is enough for the names
// compared here.
std::wstring ClassOf(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

TEST_F(Win32PageWindows, WithoutABrowserHostNoPageIsHosted) {
  const WindowId owner = Owner(false);
  // Without a page factory HostPage hosts nothing and answers nullptr.
  EXPECT_EQ(driver.ui.HostPage(owner, {0, 0, 100, 100}), nullptr);
  driver.ui.DestroyWindow(owner);
}

TEST_F(Win32PageWindows, APageIsAChildWebWindowThatReportsItsSizeAndKeys) {
  UseStandIns();
  const WindowId owner = Owner(false);
  IBrowserView* view = driver.ui.HostPage(owner, {10, 20, 310, 220});
  ASSERT_NE(view, nullptr);
  HWND page = reinterpret_cast<HWND>(view->Window());
  EXPECT_EQ(ClassOf(page), L"Zolva Web Window");
  EXPECT_EQ(driver.ui.GetParent(view->Window()), owner);
  EXPECT_TRUE(driver.ui.IsVisible(view->Window()));
  EXPECT_EQ(driver.ui.GetWindowRect(view->Window()), (Rect{10, 20, 310, 220}));

  driver.ui.Move(view->Window(), {0, 0, 400, 300});
  ASSERT_FALSE(sizes.empty());
  // Moving the page window hands the new 400 by 300 size to the size watcher.
  EXPECT_EQ(sizes.back(), (Size{400, 300}));

  // A key-down for a window inside the page (the control's own) reaches the view first.
  HWND inner = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, page, nullptr, nullptr, nullptr);
  PostMessageW(inner, WM_KEYDOWN, VK_F5, 0);
  PostMessageW(reinterpret_cast<HWND>(owner), WM_KEYDOWN, VK_F6, 0);
  PumpIdle(driver.ui);
  // F5 was posted to a window inside the page and reaches the watcher; F6 went to the owner and
  // does not.
  EXPECT_EQ(keys, (std::vector<_dword>{VK_F5})) << "a key of the owner is not the page's";
  view->Destroy();
  driver.ui.DestroyWindow(owner);
}

TEST_F(Win32PageWindows, OverALayeredOwnerThePageIsAPopUpThatFollowsIt) {
  UseStandIns();
  const WindowId owner = Owner(true);
  IBrowserView* view = driver.ui.HostPage(owner, {10, 20, 310, 220});
  ASSERT_NE(view, nullptr);
  HWND page = reinterpret_cast<HWND>(view->Window());
  EXPECT_EQ(GetWindowLongPtrW(page, GWL_STYLE) & WS_CHILD, 0) << "a child would not show over a layered window";
  EXPECT_EQ(GetWindow(page, GW_OWNER), reinterpret_cast<HWND>(owner));
  // The owner lies at (100,100), so the page's (10,20) offset puts it at (110,120) on screen.
  EXPECT_EQ(driver.ui.GetWindowRect(view->Window()), (Rect{110, 120, 410, 320})) << "over the owner's client area";
  driver.ui.Move(owner, {150, 130, 750, 530});
  // After the owner moves to (150,130) the page follows, keeping the same (10,20) offset.
  EXPECT_EQ(driver.ui.GetWindowRect(view->Window()), (Rect{160, 150, 460, 350}));
  const WindowId pageWindow = view->Window();
  view->Destroy();
  driver.ui.DestroyWindow(pageWindow);
  driver.ui.DestroyWindow(owner);
}

// A window inside the page that notes the key-downs dispatched to it.
std::vector<WPARAM> gDispatchedKeys;
// Records each WM_KEYDOWN that reaches it and leaves all handling to DefWindowProcW.
LRESULT CALLBACK KeySinkProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_KEYDOWN) gDispatchedKeys.push_back(wparam);
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST_F(Win32PageWindows, AKeyThePageUsesIsNeitherTranslatedNorDispatched) {
  driver.ui.SetPageFactory([this](WindowId window) {
    // A key watcher answering true claims the key; here only Backspace is claimed.
    driver.ui.WatchPageKeys(window, [](const MSG& m) { return m.wParam == VK_BACK; });
    return new StandInView(window);
  });
  const WindowId owner = Owner(false);
  IBrowserView* view = driver.ui.HostPage(owner, {10, 20, 310, 220});
  ASSERT_NE(view, nullptr);
  // If the class is already registered in this process RegisterClassW fails but the class stays
  // usable, so a repeated run still finds it.
  WNDCLASSW sinkClass{};
  sinkClass.lpfnWndProc = KeySinkProcedure;
  sinkClass.lpszClassName = L"ZolvaTestKeySink";
  RegisterClassW(&sinkClass);
  HWND inner = CreateWindowExW(0, L"ZolvaTestKeySink", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50,
                               reinterpret_cast<HWND>(view->Window()), nullptr, nullptr, nullptr);
  gDispatchedKeys.clear();
  PostMessageW(inner, WM_KEYDOWN, VK_BACK, 0);
  PostMessageW(inner, WM_KEYDOWN, 'A', 0);
  PumpIdle(driver.ui);
  // Backspace was claimed by the watcher and never reached the procedure; 'A' was not claimed and
  // was dispatched.
  EXPECT_EQ(gDispatchedKeys, (std::vector<WPARAM>{'A'}));
  view->Destroy();
  driver.ui.DestroyWindow(owner);
}

// The program's pages: the system's WebBrowser control in the page window, following its size;
// after the view is destroyed its window may still change size without reaching it.
TEST_F(Win32PageWindows, TheWebBrowserFillsThePageWindowUntilItIsDestroyed) {
  // Installs the factory that puts the WebBrowser control in each page window.
  HostPagesInWebBrowser(driver.ui);
  const WindowId owner = Owner(false);
  IBrowserView* view = driver.ui.HostPage(owner, {10, 20, 310, 220});
  ASSERT_NE(view, nullptr) << "the WebBrowser control could not be made";
  HWND page = reinterpret_cast<HWND>(view->Window());
  EXPECT_EQ(ClassOf(page), L"Zolva Web Window");
  // The control is expected to be the page window's first child.
  HWND control = GetWindow(page, GW_CHILD);
  ASSERT_NE(control, nullptr) << "nothing inside the page window";
  driver.ui.Move(view->Window(), {0, 0, 400, 300});
  RECT inside{};
  GetClientRect(control, &inside);
  EXPECT_EQ(inside.right - inside.left, 400);
  EXPECT_EQ(inside.bottom - inside.top, 300);
  const WindowId pageWindow = view->Window();
  view->Destroy();
  // The view has been destroyed, so this move must not reach it.
  driver.ui.Move(pageWindow, {0, 0, 200, 100}); // no view to tell any more
  driver.ui.DestroyWindow(pageWindow);
  driver.ui.DestroyWindow(owner);
}

} // namespace
} // namespace ZolvaTest
