/*
 * Gives the one process-wide storage context, built on first use, and logs a warning for resource
 * loads made on the main thread.
 */
#include "Storage/StorageContext.h"
#include "Common/Output.h"
#include "Platform/SystemInfo.h"

namespace Zolva {

StorageContext& GetStorageContext() {
  static StorageContext context;
  return context;
}

void WarnMainThreadLoad(const char16_t* name) {
  if (GetStorageContext().mMainThreadWarning && IsMainThread())
    OutputTrace(u"[RM] Load resource in main thread : %ls", name);
}

} // namespace Zolva
