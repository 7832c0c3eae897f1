#pragma once
// Holds a borrowed lock for one scope. Archives and streams made outside a resource manager
// (tools, tests) may run without a lock; then nothing is held.
#include "Platform/Lock.h"

namespace Zolva {

class LockScope {
public:
  explicit LockScope(Lock* lock) : mLock(lock) {
    if (mLock) mLock->Enter();
  }
  ~LockScope() {
    if (mLock) mLock->Leave();
  }
  LockScope(const LockScope&) = delete;
  LockScope& operator=(const LockScope&) = delete;

private:
  Lock* mLock;
};

} // namespace Zolva
