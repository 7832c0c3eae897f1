/*
 * Loads one loader plug-in and owns it until it is unloaded. Load opens the module, claims it by
 * writing the path into an environment variable named after the module handle, resolves the
 * exports, creates the plug-in for the window and sends each setup call. Any failure after the
 * claim goes through Release, which clears the entry points, empties the variable and closes the
 * module without calling into it. Unload calls the plug-in's delete entry first and then Release.
 */
#include "launcher/loader/LoaderModule.h"

#include "Common/StringFormatter.h"
#include "Platform/Environment.h"

namespace Zolva {

// A missing export stays null here; Complete decides whether the set is usable.
LoaderEntryPoints LoaderEntryPoints::Resolve(ModuleHandle module) {
  LoaderEntryPoints entry;
  entry.create = FindModuleFunction<ZolvaCreateFunc>(module, "_ZolvaCreate");
  entry.setup = FindModuleFunction<ZolvaSetupFunc>(module, "_ZolvaSetup");
  entry.update = FindModuleFunction<ZolvaUpdateFunc>(module, "_ZolvaUpdate");
  entry.render = FindModuleFunction<ZolvaRenderFunc>(module, "_ZolvaRender");
  entry.message = FindModuleFunction<ZolvaMessageFunc>(module, "_ZolvaMessage");
  entry.destroy = FindModuleFunction<ZolvaDeleteFunc>(module, "_ZolvaDelete");
  entry.progress = FindModuleFunction<ZolvaProgressFunc>(module, "_ZolvaProgress");
  return entry;
}

// progress is not checked, so a module without _ZolvaProgress still loads.
bool LoaderEntryPoints::Complete() const { return create && setup && update && render && message && destroy; }

WString LoaderVariableName(ModuleHandle module) {
  // The handle value in hex forms the name; for example, a handle of 0x7ff81000 gives
  // "[ZolvaLoader-7ff81000]".
  return StringFormatter::Format(u"[ZolvaLoader-%lx]",
                                 static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(module)));
}

bool RunningAsMicroClient() {
  _dword value = 0;
  // An unset variable and a value of 0 both count as not a micro-client.
  return GetEnvInt(u"[MICRO-CLIENT]", value) && value != 0;
}

namespace {
// The plug-in sees the platform's own UTF-16 type; the bytes are the same.
const ZolvaChar* PluginText(const WString& text) { return reinterpret_cast<const ZolvaChar*>(text.CStr()); }
} // namespace

LoaderLoadResult LoaderModule::Load(const char16_t* path, ZolvaWindow window, const LoaderParams& params,
                                    bool microClient) {
  // Any plug-in this object already holds is deleted and freed first, so one object drives at most
  // one module.
  Unload();
  ModuleHandle module = OpenModule(path);
  if (module == nullptr) return LoaderLoadResult::OpenFailed;
  WString variable = LoaderVariableName(module);
  WString owner;
  // A non-empty value under this handle's name means another owner has already claimed the module.
  if (GetEnvText(variable, owner) && !owner.IsEmpty()) {
    // Loaded already by another owner: drop only our reference, theirs keeps it alive.
    CloseModule(module);
    return LoaderLoadResult::AlreadyLoaded;
  }
  mModule = module;
  mWindow = window;
  // The claim is written before the exports are checked, so every later failure path, through
  // Release, empties it again.
  SetEnvText(variable, path);
  mEntry = LoaderEntryPoints::Resolve(module);
  if (!mEntry.Complete()) {
    Release();
    return LoaderLoadResult::MissingExport;
  }
  WString empty;
  // The plug-in gets three empty texts and a flag of 1; a return of 0 means creation failed.
  if (mEntry.create(window, PluginText(empty), PluginText(empty), PluginText(empty), 1) == 0) {
    // A plug-in that failed to create has nothing to delete and must not be driven.
    Release();
    return LoaderLoadResult::CreateFailed;
  }
  // Setup calls are made only after a successful create, in the order that LoaderSetupCalls
  // returns them.
  for (const LoaderSetupCall& call : LoaderSetupCalls(params, microClient))
    mEntry.setup(PluginText(call.name), PluginText(call.value));
  return LoaderLoadResult::Loaded;
}

void LoaderModule::Unload() {
  if (mModule == nullptr) return;
  // The delete entry receives the window that the plug-in was created for.
  if (mEntry.destroy) mEntry.destroy(mWindow);
  Release();
}

void LoaderModule::Release() {
  if (mModule == nullptr) return;
  // The member is cleared before the module is closed, so any Unload or Release reached during the
  // close returns at once.
  ModuleHandle module = mModule;
  mModule = nullptr;
  mEntry = LoaderEntryPoints{};
  // The variable is emptied rather than removed; Load treats an empty value as unclaimed.
  SetEnvText(LoaderVariableName(module), u"");
  CloseModule(module);
  mWindow = nullptr;
}

} // namespace Zolva
