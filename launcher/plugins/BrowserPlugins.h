#pragma once
// The maker's browser plug-ins: whether the ActiveX control and the NPAPI plug-in the program
// carries are installed and registered, installing them, and starting the separate plug-in
// setup program (or this program again with raised rights) when the player asks for it.
#include "launcher/plugins/BrowserPluginSettings.h"
#include "launcher/plugins/PluginPlatform.h"

#include <functional>

namespace Zolva {

// Names of the embedded plug-in files, the installed files and the setup program.
inline constexpr const char16_t* kEmbeddedActiveX = u"ZOLVAGAMEOCX";
inline constexpr const char16_t* kEmbeddedNpapi = u"ZOLVAGAMENPR";
inline constexpr const char16_t* kInstalledActiveX = u"\\Zolva\\zolvagame.ocx";
inline constexpr const char16_t* kInstalledNpapi = u"\\Zolva\\npzolvagame.dll";
inline constexpr const char16_t* kPluginSetupProgram = u"zolvasetup.exe";

class BrowserPlugins {
public:
  BrowserPlugins(IPluginPlatform& platform, BrowserPluginSettings settings);

  bool isActiveXInstalled();
  bool isNpapiInstalled();
  void installActiveX();
  void installNpapi();
  // Start-up: each plug-in that is not in place is installed, the NPAPI plug-in first.
  void ensureBrowserPlugins();
  // Either plug-in is not in place (the offer at exit).
  bool browserPluginMissing();
  // With a setup URL: the signed "zolvasetup.exe" of the current directory with "-s";
  // without: programPath with "/regserver". Both with raised rights; true when started.
  bool runPluginSetup(const WString& pluginSetupUrl, const WString& programPath);

  WString ActiveXFile();
  WString NpapiFile();
  WString SetupProgramFile();
  // The registry keys the checks open, by root.
  Array<WString> ActiveXKeys() const;
  WString NpapiKey() const; // below the current user's root

private:
  // The embedded copy, expanded when it is a compressed buffer; false when not embedded.
  bool LoadEmbedded(const char16_t* name, MemoryBlock& block);
  bool IsInstalled(const char16_t* embeddedName, const WString& installedFile, const std::function<bool()>& registered);
  bool WriteInstalledFile(const char16_t* embeddedName, const WString& installedFile);
  bool ActiveXRegistered();

  IPluginPlatform& mPlatform;
  BrowserPluginSettings mSettings;
};

} // namespace Zolva
