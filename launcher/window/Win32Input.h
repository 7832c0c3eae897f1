#pragma once
// The one place that speaks Win32's input numbers on every platform: the loader plug-in
// receives the game window's input as Win32-numbered messages (virtual keys, button flags), and
// scripts and "mcconfig.ini" keep a hot key as the hot-key box's code (low byte virtual key,
// high byte 1 Shift, 2 Ctrl, 4 Alt; 0x0641 is Ctrl+Alt+A).
#include "launcher/ui/Events.h"

#include <cstdint>

namespace Zolva {

// A key as a Win32 virtual-key code and back; 0 / Key::Unknown when there is none.
_dword VirtualKeyOf(Ui::Key key);
Ui::Key KeyOfVirtualKey(_dword virtualKey);

// The stored hot-key code and the port's hot key.
Ui::HotKey HotKeyFromCode(_dword code);
_dword CodeFromHotKey(const Ui::HotKey& key);

// A game window event as the plug-in's messages, in the order a Win32 message loop gives them:
// a key press that types text is WM_KEYDOWN and then one WM_CHAR per UTF-16 unit of the text.
// count is 0 for events the plug-in does not get.
struct PluginMessage {
  _dword message = 0;
  std::uintptr_t wparam = 0;
  std::intptr_t lparam = 0;
};
struct PluginMessages {
  PluginMessage items[3];
  int count = 0;
};
PluginMessages ToPluginMessages(const Ui::Event& event);

} // namespace Zolva
