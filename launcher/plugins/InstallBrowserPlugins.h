#pragma once
// The shell's browser plug-in services: the start-up check and install, the offer at exit and
// the plug-in prompt's setup button, plugged into ShellServices.
#include <memory>

namespace Zolva {

class Shell;
class IPluginPlatform;

// Fills the shell's plug-in services on the running system.
void InstallBrowserPlugins(Shell& shell);
// The same over another platform (tests drive the shell with one they can watch).
void InstallBrowserPlugins(Shell& shell, std::shared_ptr<IPluginPlatform> platform);

} // namespace Zolva
