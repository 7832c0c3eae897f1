#pragma once
// Lock: a recursive critical section with an enabled flag. A lock that was never initialised
// (or was destroyed) is disabled: Enter and Leave then do nothing.
#include "Common/Types.h"

namespace Zolva {

class Lock {
public:
  Lock() noexcept = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  ~Lock() { Destroy(); }

  // Creates the critical section and sets the enabled flag; a second call does nothing.
  void Init();
  // Deletes the critical section and clears the flag. It must not be held by anyone.
  void Destroy();
  bool IsEnabled() const noexcept { return mEnabled != 0; }

  // The thread that holds the lock may enter it again; every Enter needs its Leave.
  void Enter();
  void Leave();

private:
  // Room for the system's object (CRITICAL_SECTION or pthread_mutex_t), kept opaque so this
  // header pulls in no system headers.
  alignas(8) unsigned char mStorage[64] = {};
  _byte mEnabled = 0;
};

// Holds a lock for one scope.
class LockGuard {
public:
  explicit LockGuard(Lock& lock) : mLock(lock) { mLock.Enter(); }
  ~LockGuard() { mLock.Leave(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

private:
  Lock& mLock;
};

} // namespace Zolva
