#pragma once
// The game's surface belongs to the main window's class: its events and bus messages go to the
// same procedure (and so to the shell's hooks). It has no frame of its own, so its queries get
// the plain answers and the title bar is never painted into it.
#include "launcher/ui/UiPort.h"

namespace Zolva {

class GameSurfaceHandler final : public Ui::IWindowHandler {
public:
  explicit GameSurfaceHandler(Ui::IWindowHandler& procedure) : mProcedure(procedure) {}
  bool OnEvent(Ui::WindowId window, const Ui::Event& event) override { return mProcedure.OnEvent(window, event); }
  bool OnMessage(Ui::WindowId window, const Ui::Message& message, std::intptr_t& result) override {
    return mProcedure.OnMessage(window, message, result);
  }

private:
  Ui::IWindowHandler& mProcedure;
};

} // namespace Zolva
