#pragma once
// The storage layer's entries of the process-wide context record: the current resource
// manager, manifest and cache, the main-thread warning switch and the live-stream counter
// (the pack key stays with the manager that holds the password). Modules register themselves when made and
// clear their entry when destroyed.
#include "Common/Types.h"
#include <atomic>

namespace Zolva {

class IResourceManager;
class IResourceManifest;
class IResourceCache;

struct StorageContext {
  IResourceManager* mResourceManager = nullptr;
  IResourceManifest* mManifest = nullptr;
  IResourceCache* mCache = nullptr;
  bool mMainThreadWarning = false;
  // Streams made and not yet destroyed; the manager reports leaks from it.
  std::atomic<int> mLiveStreams{0};
};

StorageContext& GetStorageContext();

// Logs the main-thread warning for a stream opened on the main thread when the switch is on.
void WarnMainThreadLoad(const char16_t* name);

} // namespace Zolva
