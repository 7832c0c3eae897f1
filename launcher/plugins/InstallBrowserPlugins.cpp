#include "launcher/plugins/InstallBrowserPlugins.h"

#include "Platform/FileSystem.h"
#include "launcher/Shell.h"
#include "launcher/plugins/BrowserPlugins.h"

namespace Zolva {

namespace {

// The platform lives as long as the services that use it.
struct PluginServices {
  explicit PluginServices(std::shared_ptr<IPluginPlatform> system)
      : platform(std::move(system)), plugins(*platform, DefaultBrowserPluginSettings()) {}
  std::shared_ptr<IPluginPlatform> platform;
  BrowserPlugins plugins;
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
  // The setup program comes through the shell's background slot; browsers that take no plug-ins
  // need no setup program either.
  shell.services.downloadPluginSetup = [services, start = shell.services.downloadPluginSetup] {
    if (services->platform->BrowsersUsePlugins()) start();
  };
}

} // namespace Zolva
