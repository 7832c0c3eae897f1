/*
 * Checks and installs the two embedded browser plug-ins through IPluginPlatform. A check loads the
 * embedded copy, expanding it when compressed, compares it byte for byte with the file under the
 * local application data folder, then looks for the registry keys. An install writes the embedded
 * copy there and registers it. When the platform reports that browsers take no plug-ins, every
 * check answers "installed" and every install does nothing. ensureBrowserPlugins and
 * browserPluginMissing combine both checks, and runPluginSetup starts a setup program with raised
 * rights.
 */
#include "launcher/plugins/BrowserPlugins.h"

#include "Common/Compression.h"
#include "Common/Output.h"
#include "Common/StringFormatter.h"
#include "Platform/FileSystem.h"

#include <cstring>
#include <utility>

namespace Zolva {

namespace {

bool SameBytes(const MemoryBlock& a, const MemoryBlock& b) {
  // The size test comes first, so memcmp never runs on blocks of different lengths; two empty
  // blocks are equal without reading Data().
  return a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size()) == 0);
}

WString Braced(const WString& id) { return WString(u"{") + id + u"}"; }

} // namespace

BrowserPlugins::BrowserPlugins(IPluginPlatform& platform, BrowserPluginSettings settings)
    : mPlatform(platform), mSettings(std::move(settings)) {}

WString BrowserPlugins::ActiveXFile() { return mPlatform.LocalAppDataFolder() + kInstalledActiveX; }

WString BrowserPlugins::NpapiFile() { return mPlatform.LocalAppDataFolder() + kInstalledNpapi; }

WString BrowserPlugins::SetupProgramFile() { return mPlatform.CurrentDirectory() + u"\\" + kPluginSetupProgram; }

// With two class ids this gives three keys, two InprocServer32 keys and one TypeLib key, and
// ActiveXRegistered needs all of them.
Array<WString> BrowserPlugins::ActiveXKeys() const {
  Array<WString> keys;
  for (const WString& classId : mSettings.activeXClassIds)
    keys.Add(WString(u"CLSID\\") + Braced(classId) + u"\\InprocServer32");
  keys.Add(WString(u"TypeLib\\") + Braced(mSettings.activeXTypeLibId) + u"\\1.0");
  return keys;
}

WString BrowserPlugins::NpapiKey() const {
  return WString(u"SOFTWARE\\MozillaPlugins\\@") + mSettings.npapiPluginId + u"/ZolvaGame,version=1.0.0.1";
}

bool BrowserPlugins::LoadEmbedded(const char16_t* name, MemoryBlock& block) {
  if (!mPlatform.LoadEmbeddedFile(name, block)) return false;
  // A block that is not compressed is returned exactly as loaded.
  if (IsCompressed(block.Data(), block.Size()) && !ExpandBlock(block)) {
    // A damaged copy is not installed: the files on disk stay as they are.
    OutputError(u"[MC] Embedded plugin %ls can not be expanded", name);
    block.Reset();
    return false;
  }
  return true;
}

bool BrowserPlugins::IsInstalled(const char16_t* embeddedName, const WString& installedFile,
                                 const std::function<bool()>& registered) {
  MemoryBlock embedded;
  // Without a setup program the plug-in counts as installed; with one, the checks go on with an
  // empty block, so only the installed file and the registration count.
  if (!LoadEmbedded(embeddedName, embedded)) {
    // Nothing this program could install, unless a setup program waits to be run.
    if (!FileExists(SetupProgramFile().CStr())) return true;
    embedded.Reset();
  }
  MemoryBlock installed;
  // A missing or empty installed file means the plug-in is not installed.
  if (!ReadFileToBlock(installed, installedFile.CStr()) || installed.Size() == 0) return false;
  if (embedded.Size() != 0 && !SameBytes(embedded, installed)) return false;
  // Registration is checked last, and only once the files agree.
  return registered();
}

bool BrowserPlugins::ActiveXRegistered() {
  for (const WString& key : ActiveXKeys())
    if (!mPlatform.KeyExists(RegistryRoot::ClassesRoot, key)) return false;
  return true;
}

bool BrowserPlugins::isActiveXInstalled() {
  if (!mPlatform.BrowsersUsePlugins()) return true;
  return IsInstalled(kEmbeddedActiveX, ActiveXFile(), [this] { return ActiveXRegistered(); });
}

bool BrowserPlugins::isNpapiInstalled() {
  if (!mPlatform.BrowsersUsePlugins()) return true;
  return IsInstalled(kEmbeddedNpapi, NpapiFile(),
                     [this] { return mPlatform.KeyExists(RegistryRoot::CurrentUser, NpapiKey()); });
}

bool BrowserPlugins::WriteInstalledFile(const char16_t* embeddedName, const WString& installedFile) {
  MemoryBlock embedded;
  if (!LoadEmbedded(embeddedName, embedded)) return false;
  const WString folder = StringFormatter::GetDirectory(installedFile.CStr());
  // The directory tree's result is not checked; a failed write makes this return false.
  if (!folder.IsEmpty()) CreateDirectoryTree(folder.CStr());
  return WriteBlockToFile(embedded.Data(), embedded.Size(), installedFile.CStr());
}

void BrowserPlugins::installActiveX() {
  if (!mPlatform.BrowsersUsePlugins()) return;
  const WString file = ActiveXFile();
  // Nothing is registered when the file could not be written.
  if (!WriteInstalledFile(kEmbeddedActiveX, file)) return;
  // The control registers itself; its result shows at the next start's check.
  mPlatform.StartProgram(WString(u"regsvr32.exe -s \"") + file + u"\"");
}

void BrowserPlugins::installNpapi() {
  if (!mPlatform.BrowsersUsePlugins()) return;
  const WString file = NpapiFile();
  if (!WriteInstalledFile(kEmbeddedNpapi, file)) return;
  const WString key = NpapiKey();
  // The values and the MIME type subkey are written only when the key could be created.
  if (!mPlatform.CreateKey(RegistryRoot::CurrentUser, key)) return;
  mPlatform.SetString(RegistryRoot::CurrentUser, key, u"Description", u"Zolva Game 1.0.0.1");
  mPlatform.SetString(RegistryRoot::CurrentUser, key, u"ProductName", u"Zolva Game");
  mPlatform.SetString(RegistryRoot::CurrentUser, key, u"Version", u"1.0.0.1");
  mPlatform.SetString(RegistryRoot::CurrentUser, key, u"Vendor", mSettings.pluginVendor);
  mPlatform.SetString(RegistryRoot::CurrentUser, key, u"Path", file);
  mPlatform.CreateKey(RegistryRoot::CurrentUser, key + u"\\MimeTypes\\application/zolva-npruntime-zolva3d-plugin");
}

void BrowserPlugins::ensureBrowserPlugins() {
  // The install results are not checked here; the next check looks at the file and registry again.
  if (!isNpapiInstalled()) installNpapi();
  if (!isActiveXInstalled()) installActiveX();
}

// When the NPAPI plug-in is missing, the ActiveX check is not run.
bool BrowserPlugins::browserPluginMissing() { return !isNpapiInstalled() || !isActiveXInstalled(); }

bool BrowserPlugins::runPluginSetup(const WString& pluginSetupUrl, const WString& programPath) {
  // Nothing to set up where the browsers take no plug-ins.
  if (!mPlatform.BrowsersUsePlugins()) return false;
  if (pluginSetupUrl.IsEmpty()) return mPlatform.RunElevated(programPath, u"/regserver");
  const WString setup = SetupProgramFile();
  // A downloaded program runs only with a signature the system trusts.
  if (!FileExists(setup.CStr()) || !mPlatform.VerifySignature(setup)) {
    OutputError(u"[MC] Plugin setup %ls not verified, not started", setup.CStr());
    return false;
  }
  // True means only that the program was started, not that the setup succeeded.
  return mPlatform.RunElevated(setup, u"-s");
}

} // namespace Zolva
