#pragma once
// The shell's own downloads and self-update, plugged into ShellServices: the hand-over of
// start-up, the companion program, the plug-in setup and the stage loop's reset.
#include "launcher/downloads/SelfUpdate.h"

namespace Zolva {

class Shell;

// Makes shell.downloads and fills the services that use it.
void InstallLauncherDownloads(Shell& shell);

// The update's view of the shell: the copy progress frame, its message loop, the quit state.
SelfUpdateHost MakeSelfUpdateHost(Shell& shell);
SelfUpdateSettings MakeSelfUpdateSettings(Shell& shell);

// Start-up's hand-over step: the update check (mode 0), the copy (1) or the delete (2).
void RunHandOver(Shell& shell, int mode, const WString& path);

} // namespace Zolva
