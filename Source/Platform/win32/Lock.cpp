/*
 * Wraps a Win32 critical section built inside the Lock's own storage. Init and Destroy each act
 * only once per cycle through mEnabled, and Enter and Leave do nothing before Init or after
 * Destroy.
 */
#include "Platform/Lock.h"

#include <new>
#include <windows.h>

namespace Zolva {

static_assert(sizeof(CRITICAL_SECTION) <= 64 && alignof(CRITICAL_SECTION) <= 8,
              "Lock's storage must hold a CRITICAL_SECTION");

namespace {
CRITICAL_SECTION* Section(unsigned char* storage) { return reinterpret_cast<CRITICAL_SECTION*>(storage); }
} // namespace

void Lock::Init() {
  if (mEnabled) return;
  // Placement new makes the storage a CRITICAL_SECTION object before the system initialises it.
  InitializeCriticalSection(new (mStorage) CRITICAL_SECTION);
  mEnabled = 1;
}

void Lock::Destroy() {
  if (!mEnabled) return;
  DeleteCriticalSection(Section(mStorage));
  mEnabled = 0;
}

void Lock::Enter() {
  if (mEnabled) EnterCriticalSection(Section(mStorage));
}

void Lock::Leave() {
  if (mEnabled) LeaveCriticalSection(Section(mStorage));
}

} // namespace Zolva
