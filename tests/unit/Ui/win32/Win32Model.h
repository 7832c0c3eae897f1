#pragma once
// A window model for the Win32 backend's own cases: it answers as a test sets it up and writes
// down what it is told.
#include "launcher/ui/win32/Win32Ui.h"

#include <functional>
#include <string>
#include <vector>

namespace ZolvaTest {

struct Win32Model : Zolva::Ui::IWindowHandler {
  Zolva::Ui::Insets insets;
  Zolva::Ui::Size minimum;
  std::function<Zolva::Ui::HitResult(Zolva::Ui::Point)> hit = [](Zolva::Ui::Point) {
    return Zolva::Ui::HitResult::Client();
  };
  std::function<bool(Zolva::Ui::Point, Zolva::Ui::CursorKind&)> cursor = [](Zolva::Ui::Point, Zolva::Ui::CursorKind&) {
    return false;
  };
  std::function<void(Zolva::Ui::ICanvas&)> paint = [](Zolva::Ui::ICanvas&) {};
  std::function<void(const Zolva::Ui::Message&)> onMessage = [](const Zolva::Ui::Message&) {};
  std::function<bool(const Zolva::Ui::Event&)> uses = [](const Zolva::Ui::Event&) { return false; };
  std::vector<Zolva::Ui::Event> events;
  std::vector<Zolva::Ui::Message> messages;

  Zolva::Ui::HitResult HitTest(Zolva::Ui::Point p) override { return hit(p); }
  Zolva::Ui::Insets FrameInsets() override { return insets; }
  bool CursorAt(Zolva::Ui::Point p, Zolva::Ui::CursorKind& kind) override { return cursor(p, kind); }
  Zolva::Ui::Size MinimumSize() override { return minimum; }
  bool OnEvent(Zolva::Ui::WindowId, const Zolva::Ui::Event& event) override {
    events.push_back(event);
    return uses(event);
  }
  void OnPaint(Zolva::Ui::WindowId, Zolva::Ui::ICanvas& canvas, const Zolva::Ui::Rect&) override { paint(canvas); }
  bool OnMessage(Zolva::Ui::WindowId, const Zolva::Ui::Message& message, std::intptr_t& result) override {
    messages.push_back(message);
    onMessage(message);
    result = 1;
    return true;
  }
};

// Runs the port's pump until nothing waits; bus messages are dispatched.
inline void PumpIdle(Zolva::Ui::IUiPort& port) {
  Zolva::Ui::Message message;
  while (port.TakeMessage(message))
    if (message.message != Zolva::kWmQuit) port.Dispatch(message);
}

} // namespace ZolvaTest
