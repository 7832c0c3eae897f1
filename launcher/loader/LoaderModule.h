#pragma once
// One loaded loader plug-in: its module, its entry points and the calls that create, drive and
// delete it, in the order the plug-in interface promises.
#include "launcher/loader/LoaderParams.h"
#include "Platform/Module.h"
#include "ZolvaLoader.h"

namespace Zolva {

struct LoaderEntryPoints {
  ZolvaCreateFunc create = nullptr;
  ZolvaSetupFunc setup = nullptr;
  ZolvaUpdateFunc update = nullptr;
  ZolvaRenderFunc render = nullptr;
  ZolvaMessageFunc message = nullptr;
  ZolvaDeleteFunc destroy = nullptr;
  ZolvaProgressFunc progress = nullptr; // optional, never called

  static LoaderEntryPoints Resolve(ModuleHandle module);
  // The six required entry points are all there.
  bool Complete() const;
};

enum class LoaderLoadResult {
  Loaded,
  OpenFailed, // the system could not load the file
  AlreadyLoaded, // the module's variable already names a file: another owner drives it
  MissingExport, // one of the six required entry points is missing; unloaded
  CreateFailed, // _ZolvaCreate returned 0; unloaded like a missing export
};

// "[ZolvaLoader-%lx]": names the loader file while the module is loaded.
WString LoaderVariableName(ModuleHandle module);

class LoaderModule {
public:
  LoaderModule() = default;
  ~LoaderModule() { Unload(); }
  LoaderModule(const LoaderModule&) = delete;
  LoaderModule& operator=(const LoaderModule&) = delete;

  // Loads path, resolves the entry points, creates the plug-in for window and passes every
  // parameter (LoaderSetupCalls; microClient from "[MICRO-CLIENT]"). Anything but Loaded
  // leaves nothing loaded.
  LoaderLoadResult Load(const char16_t* path, ZolvaWindow window, const LoaderParams& params, bool microClient);
  // _ZolvaDelete, then the module is released and its variable emptied.
  void Unload();

  bool IsLoaded() const { return mModule != nullptr; }
  ModuleHandle Handle() const { return mModule; }
  const LoaderEntryPoints& Entry() const { return mEntry; }
  ZolvaWindow Window() const { return mWindow; }

private:
  void Release(); // frees the module without calling into it

  ModuleHandle mModule = nullptr;
  LoaderEntryPoints mEntry;
  ZolvaWindow mWindow = nullptr;
};

// True when "[MICRO-CLIENT]" is set to a non-zero number.
bool RunningAsMicroClient();

} // namespace Zolva
