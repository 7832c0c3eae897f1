/*
 * Implements IPortDriver over the Backend type: pointer calls become its mouse calls, pages are
 * registered in it under a loopback URL instead of being served, and drag checks look for text
 * events it has recorded. The backend is a public member so tests can reach it directly.
 */
#pragma once
// The conformance suite's driver for the in-memory backend (or a deliberately broken variant
// of it, to show that the suite notices).
#include "launcher/ui/fake/FakeUi.h"
#include "tests/unit/Ui/PortDriver.h"

#include <algorithm>

namespace ZolvaTest {

template <class Backend = Zolva::Ui::FakeUi>
class FakeDriver final : public IPortDriver {
public:
  Zolva::Ui::IUiPort& Port() override { return ui; }
  void PointerMove(Zolva::Ui::WindowId window, Zolva::Ui::Point p) override { ui.MouseMove(window, p.x, p.y); }
  void PointerPress(Zolva::Ui::WindowId window, Zolva::Ui::Point p) override { ui.MouseDown(window, p.x, p.y); }
  void PointerRelease(Zolva::Ui::WindowId window, Zolva::Ui::Point p) override { ui.MouseUp(window, p.x, p.y); }
  // A drag shows as the event text "drag <id>"; Take removes the first match, so each recorded
  // drag can be claimed only once.
  bool TakeMoveDrag(Zolva::Ui::WindowId window) override { return Take(u"drag " + Id(window)); }
  bool TakeResizeDrag(Zolva::Ui::WindowId window, Zolva::Ui::Edge edge) override {
    // The edge goes through WindowId only to reuse Id's number formatting.
    return Take(u"resize " + Id(window) + u" " + Id(Zolva::Ui::WindowId(edge)));
  }
  std::u16string ServePage(const std::u16string& path,
                           const std::vector<std::pair<std::u16string, std::u16string>>& params) override {
    Zolva::Ui::FakePage page;
    page.params = params;
    ui.AddPage(u"http://127.0.0.1" + path, page);
    return u"http://127.0.0.1" + path;
  }
  std::u16string ServeFailingPage(const std::u16string& path, int status) override {
    Zolva::Ui::FakePage page;
    page.errorStatus = status;
    ui.AddPage(u"http://127.0.0.1" + path, page);
    return u"http://127.0.0.1" + path;
  }

  Backend ui;

private:
  static std::u16string Id(Zolva::Ui::WindowId id) {
    const std::string text = std::to_string(id);
    return std::u16string(text.begin(), text.end());
  }
  bool Take(const std::u16string& event) {
    auto found = std::find(ui.events.begin(), ui.events.end(), event);
    if (found == ui.events.end()) return false;
    ui.events.erase(found);
    return true;
  }
};

} // namespace ZolvaTest
