#pragma once
// The conformance suite's driver for the Win32 backend. Pointer input goes in as the system
// would deliver it: the window's WM_NCHITTEST answer decides between a client and a
// non-client mouse message, which is posted and dispatched. Drags are seen where the system
// turns a press into its move or size command (the modal loop itself is skipped: no real
// button is held). No page is served: this build hosts no browser yet.
#include "launcher/ui/win32/Win32Ui.h"
#include "tests/unit/Ui/PortDriver.h"

#include <set>
#include <utility>

namespace ZolvaTest {

class Win32Driver final : public IPortDriver {
public:
  Win32Driver() {
    ui.skipSystemDrags = true;
    ui.onDragBegun = [this](Zolva::Ui::WindowId window, int edge) { mDrags.insert({window, edge}); };
  }
  Zolva::Ui::IUiPort& Port() override { return ui; }
  void PointerMove(Zolva::Ui::WindowId window, Zolva::Ui::Point p) override {
    Input(window, p, WM_MOUSEMOVE, WM_NCMOUSEMOVE, 0);
  }
  void PointerPress(Zolva::Ui::WindowId window, Zolva::Ui::Point p) override {
    Input(window, p, WM_LBUTTONDOWN, WM_NCLBUTTONDOWN, MK_LBUTTON);
  }
  void PointerRelease(Zolva::Ui::WindowId window, Zolva::Ui::Point p) override {
    Input(window, p, WM_LBUTTONUP, WM_NCLBUTTONUP, 0);
  }
  bool TakeMoveDrag(Zolva::Ui::WindowId window) override { return mDrags.erase({window, -1}) != 0; }
  bool TakeResizeDrag(Zolva::Ui::WindowId window, Zolva::Ui::Edge edge) override {
    return mDrags.erase({window, int(edge)}) != 0;
  }
  std::u16string ServePage(const std::u16string& path,
                           const std::vector<std::pair<std::u16string, std::u16string>>&) override {
    return u"http://127.0.0.1" + path;
  }
  std::u16string ServeFailingPage(const std::u16string& path, int) override { return u"http://127.0.0.1" + path; }

  // Where the window's model sends a point (window coordinates): the WM_NCHITTEST code.
  static LRESULT HitCode(HWND hwnd, Zolva::Ui::Point p) {
    RECT window{};
    GetWindowRect(hwnd, &window);
    return SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(window.left + p.x, window.top + p.y));
  }
  // Dispatches the mouse messages waiting in the queue (nothing else: bus messages and the
  // quit stay for the port's pump).
  static void DispatchMouse() {
    MSG m;
    for (UINT first : {UINT(WM_MOUSEFIRST), UINT(WM_NCMOUSEMOVE)}) {
      const UINT last = first == WM_MOUSEFIRST ? WM_MOUSELAST : WM_NCMBUTTONDBLCLK;
      while (PeekMessageW(&m, nullptr, first, last, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
    }
  }

  Zolva::Ui::Win32Ui ui;

private:
  void Input(Zolva::Ui::WindowId window, Zolva::Ui::Point p, UINT clientMessage, UINT frameMessage, WPARAM keys) {
    HWND hwnd = reinterpret_cast<HWND>(window);
    RECT outer{};
    GetWindowRect(hwnd, &outer);
    POINT at{outer.left + p.x, outer.top + p.y};
    const LRESULT hit = HitCode(hwnd, p);
    if (hit == HTCLIENT) {
      ScreenToClient(hwnd, &at);
      PostMessageW(hwnd, clientMessage, keys, MAKELPARAM(at.x, at.y));
    } else {
      PostMessageW(hwnd, frameMessage, WPARAM(hit), MAKELPARAM(at.x, at.y));
    }
    DispatchMouse();
  }
  std::set<std::pair<Zolva::Ui::WindowId, int>> mDrags;
};

} // namespace ZolvaTest
