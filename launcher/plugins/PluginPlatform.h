#pragma once
// What browser plug-in installation needs from the system: the embedded plug-in files, the
// folders, the registry and starting programs. The rules live in BrowserPlugins; this seam lets
// tests drive them with a registry and program starts they can watch.
#include "Common/MemoryBlock.h"
#include "Platform/Registry.h"

namespace Zolva {

class IPluginPlatform {
public:
  virtual ~IPluginPlatform() = default;
  // False where the system's browsers need none of the maker's plug-ins.
  virtual bool BrowsersUsePlugins() = 0;
  // The embedded file as stored (possibly a compressed buffer); false when not embedded.
  virtual bool LoadEmbeddedFile(const char16_t* name, MemoryBlock& block) = 0;
  virtual WString LocalAppDataFolder() = 0;
  virtual WString CurrentDirectory() = 0;
  virtual bool KeyExists(RegistryRoot root, const WString& path) = 0;
  virtual bool CreateKey(RegistryRoot root, const WString& path) = 0;
  virtual bool SetString(RegistryRoot root, const WString& path, const char16_t* name, const WString& value) = 0;
  // Starts a command line without waiting for it.
  virtual bool StartProgram(const WString& commandLine) = 0;
  virtual bool VerifySignature(const WString& path) = 0;
  // Starts file with parameters with raised rights where the system has them; hidden.
  virtual bool RunElevated(const WString& file, const WString& parameters) = 0;
};

// The running system. Under Linux the pages are shown by WebKitGTK, which takes no ActiveX
// control or NPAPI plug-in, so there BrowsersUsePlugins answers false.
class SystemPluginPlatform : public IPluginPlatform {
public:
  bool BrowsersUsePlugins() override;
  bool LoadEmbeddedFile(const char16_t* name, MemoryBlock& block) override;
  WString LocalAppDataFolder() override;
  WString CurrentDirectory() override;
  bool KeyExists(RegistryRoot root, const WString& path) override;
  bool CreateKey(RegistryRoot root, const WString& path) override;
  bool SetString(RegistryRoot root, const WString& path, const char16_t* name, const WString& value) override;
  bool StartProgram(const WString& commandLine) override;
  bool VerifySignature(const WString& path) override;
  bool RunElevated(const WString& file, const WString& parameters) override;
};

} // namespace Zolva
