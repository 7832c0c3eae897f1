#pragma once
// The game surface with a loader host behind it: the surface's input reaches the plug-in as
// Win32-numbered messages (the host passes them on only while the plug-in runs), its focus
// changes tell the host where the keyboard is, and its paint pass draws the loading screen.
// Everything also goes on to the main window's procedure, so the shell's hooks still see it.
#include "launcher/loader/LoaderHost.h"
#include "launcher/window/Win32Input.h"

namespace Zolva {

class LoaderSurfaceHandler final : public Ui::IWindowHandler {
public:
  LoaderSurfaceHandler(Ui::IUiPort& ui, Ui::IWindowHandler& procedure, LoaderHost& host)
      : mUi(ui), mProcedure(procedure), mHost(host) {}

  bool OnEvent(Ui::WindowId window, const Ui::Event& event) override {
    if (event.kind == Ui::EventKind::Focus) mHost.SetGameWindowFocused(event.active);
    const PluginMessages messages = ToPluginMessages(event);
    for (int i = 0; i < messages.count; ++i)
      mHost.forwardMessage(messages.items[i].message, messages.items[i].wparam, messages.items[i].lparam);
    return mProcedure.OnEvent(window, event) || messages.count > 0;
  }
  bool OnMessage(Ui::WindowId window, const Ui::Message& message, std::intptr_t& result) override {
    if (mProcedure.OnMessage(window, message, result)) return true;
    // What the shell leaves (a page's command, the refresh notice) is the game's.
    result = mHost.forwardMessage(message.message, message.wparam, message.lparam);
    return true;
  }
  void OnPaint(Ui::WindowId window, Ui::ICanvas& canvas, const Ui::Rect&) override {
    mHost.PaintLoadingScreen(canvas, mUi.GetClientRect(window));
  }

private:
  Ui::IUiPort& mUi;
  Ui::IWindowHandler& mProcedure;
  LoaderHost& mHost;
};

} // namespace Zolva
