#pragma once
// What the port's conformance suite needs besides the port itself: a way to act as the user
// and the outside world on a backend (pointer input, scripted pages) and to see what the
// window system did on its own (drags). Each backend brings a driver; the in-memory backend's
// is in FakeDriver.h.
#include "launcher/ui/UiPort.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace ZolvaTest {

class IPortDriver {
public:
  virtual ~IPortDriver() = default;
  virtual Zolva::Ui::IUiPort& Port() = 0;
  // Pointer input at a point of the window (window coordinates), left button.
  virtual void PointerMove(Zolva::Ui::WindowId window, Zolva::Ui::Point point) = 0;
  virtual void PointerPress(Zolva::Ui::WindowId window, Zolva::Ui::Point point) = 0;
  virtual void PointerRelease(Zolva::Ui::WindowId window, Zolva::Ui::Point point) = 0;
  // Whether the window system began moving or resizing the window since the last call.
  virtual bool TakeMoveDrag(Zolva::Ui::WindowId window) = 0;
  virtual bool TakeResizeDrag(Zolva::Ui::WindowId window, Zolva::Ui::Edge edge) = 0;
  // A page the web engine will find at path (from "/") on a loopback server, with its param
  // elements; the answer is the page's full URL.
  virtual std::u16string ServePage(const std::u16string& path,
                                   const std::vector<std::pair<std::u16string, std::u16string>>& params) = 0;
  virtual std::u16string ServeFailingPage(const std::u16string& path, int status) = 0;
};

using PortDriverFactory = std::function<std::unique_ptr<IPortDriver>()>;

struct PortBackend {
  std::string name;
  PortDriverFactory make;
};

inline void PrintTo(const PortBackend& backend, std::ostream* out) { *out << backend.name; }

} // namespace ZolvaTest
