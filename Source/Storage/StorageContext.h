#pragma once
// The storage layer's entries of the process-wide context record: the current resource
// manager, manifest and cache, the main-thread warning switch, the live-stream counter and
// the pack key derived from the manager's password. Modules register themselves when made and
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
  // The pack key of a non-empty password (set by the manager), used by pack streams to
  // unscramble and by the hashed pack to scramble.
  bool mHasPackKey = false;
  _dword mPackKey[4] = {0, 0, 0, 0};
};

StorageContext& GetStorageContext();

// Logs the main-thread warning for a stream opened on the main thread when the switch is on.
void WarnMainThreadLoad(const char16_t* name);

} // namespace Zolva
