#pragma once
// The shell's game-hosting services: the loader host, the game-platform bridge and preload
// packs, plugged into ShellServices and the game window's hooks.
#include "launcher/bridge/PlatformBridge.h"
#include "launcher/loader/LoaderHost.h"

namespace Zolva {

class Shell;

struct GameHosting {
  explicit GameHosting(Ui::IUiPort& ui) : loader(ui) {}
  LoaderHost loader;
  PlatformBridge bridge;
};

// Fills the shell's loader, preload and bridge services and the game window's created hook.
void InstallGameHosting(Shell& shell);

// One pass of the game idle callback, in its order: the loader's download and loading, the
// plug-in's frame or the loading screen, the server data, the menu blinking, then the
// game-parameter poll.
bool RunGameIdle(Shell& shell, _dword elapsed);

} // namespace Zolva
