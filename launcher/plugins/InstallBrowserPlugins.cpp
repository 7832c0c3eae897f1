#include "launcher/plugins/InstallBrowserPlugins.h"

#include "Platform/FileSystem.h"
#include "launcher/Shell.h"
#include "launcher/plugins/BrowserPlugins.h"
#include "launcher/plugins/PluginSetupDownload.h"

namespace Zolva {

namespace {

// The platform lives as long as the services that use it.
struct PluginServices {
  explicit PluginServices(std::shared_ptr<IPluginPlatform> system)
      : platform(std::move(system)), plugins(*platform, DefaultBrowserPluginSettings()) {}
  std::shared_ptr<IPluginPlatform> platform;
  BrowserPlugins plugins;
  PluginSetupDownload setupDownload;
};

} // namespace

void InstallBrowserPlugins(Shell& shell) { InstallBrowserPlugins(shell, std::make_shared<SystemPluginPlatform>()); }

void InstallBrowserPlugins(Shell& shell, std::shared_ptr<IPluginPlatform> platform) {
  auto services = std::make_shared<PluginServices>(std::move(platform));
  shell.services.ensureBrowserPlugins = [services] { services->plugins.ensureBrowserPlugins(); };
  shell.services.browserPluginMissing = [services] { return services->plugins.browserPluginMissing(); };
  shell.services.runPluginSetup = [services, &shell] {
    const WString program = shell.options.modulePath.IsEmpty() ? GetModulePath() : shell.options.modulePath;
    return services->plugins.runPluginSetup(shell.launcher.pluginSetupUrl, program);
  };
  // The setup program's download runs beside the game: started with the game's parameters,
  // finished from the game's idle passes, dropped when the stage loop starts over.
  shell.services.downloadPluginSetup = [services, &shell] {
    // Browsers that take no plug-ins need no setup program either.
    if (services->platform->BrowsersUsePlugins())
      services->setupDownload.startPluginDownload(shell.launcher.pluginSetupUrl, kPluginSetupProgram);
  };
  shell.services.gameIdle = [services, idle = shell.services.gameIdle](_dword elapsed) {
    const bool more = idle(elapsed);
    services->setupDownload.Step();
    return more;
  };
  shell.services.stopBackgroundDownload = [services, stop = shell.services.stopBackgroundDownload] {
    stop();
    services->setupDownload.Stop();
  };
}

} // namespace Zolva
