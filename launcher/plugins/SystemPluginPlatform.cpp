/*
 * Implements IPluginPlatform for the running system. Each method passes its arguments straight to
 * one Platform library call, turning WString values into C strings, and returns that call's result
 * unchanged. Only BrowsersUsePlugins decides anything itself, and it does so by build target.
 */
#include "launcher/plugins/PluginPlatform.h"

#include "Platform/FileSystem.h"
#include "Platform/Process.h"
#include "Platform/Resources.h"
#include "Platform/Shell.h"
#include "Platform/Signature.h"
#include "Platform/SystemInfo.h"

namespace Zolva {

// This is fixed when the program is built, not checked at run time. Windows builds answer true and
// every other build answers false, so InstallBrowserPlugins never starts the setup download there.
bool SystemPluginPlatform::BrowsersUsePlugins() {
#ifdef _WIN32
  return true;
#else
  return false;
#endif
}

bool SystemPluginPlatform::LoadEmbeddedFile(const char16_t* name, MemoryBlock& block) {
  return LoadResourceBlock(nullptr, name, block);
}

WString SystemPluginPlatform::LocalAppDataFolder() { return GetSpecialFolder(SpecialFolder::LocalAppData); }

WString SystemPluginPlatform::CurrentDirectory() { return GetCurrentDir(); }

bool SystemPluginPlatform::KeyExists(RegistryRoot root, const WString& path) {
  return RegistryKeyExists(root, path.CStr());
}

bool SystemPluginPlatform::CreateKey(RegistryRoot root, const WString& path) {
  return RegistryCreateKey(root, path.CStr());
}

bool SystemPluginPlatform::SetString(RegistryRoot root, const WString& path, const char16_t* name,
                                     const WString& value) {
  return RegistrySetString(root, path.CStr(), name, value.CStr());
}

// StartProcess receives the command line plus an empty second string, and the program is not
// waited for.
bool SystemPluginPlatform::StartProgram(const WString& commandLine) { return StartProcess(commandLine.CStr(), u""); }

bool SystemPluginPlatform::VerifySignature(const WString& path) { return VerifyFileSignature(path.CStr()); }

bool SystemPluginPlatform::RunElevated(const WString& file, const WString& parameters) {
  return ShellRunElevated(file.CStr(), parameters.CStr());
}

} // namespace Zolva
