/*
 * Implements Lock with a recursive pthread mutex built in place inside the lock's opaque storage.
 * Init constructs the mutex and sets the enabled flag, and Destroy tears it down and clears the
 * flag. Enter and Leave lock and unlock only while the flag is set, so a lock that was never
 * initialised does nothing.
 */
#include "Platform/Lock.h"

#include <new>
#include <pthread.h>

namespace Zolva {

// The header reserves 64 bytes aligned to 8; the build fails if the mutex needs more.
static_assert(sizeof(pthread_mutex_t) <= 64 && alignof(pthread_mutex_t) <= 8,
              "Lock's storage must hold a pthread_mutex_t");

namespace {
pthread_mutex_t* Mutex(unsigned char* storage) { return reinterpret_cast<pthread_mutex_t*>(storage); }
} // namespace

void Lock::Init() {
  if (mEnabled) return;
  // Recursive, as the critical sections this stands for are.
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  // Placement new begins the mutex's lifetime in the raw byte storage before pthread_mutex_init
  // fills it.
  pthread_mutex_init(new (mStorage) pthread_mutex_t, &attributes);
  pthread_mutexattr_destroy(&attributes);
  mEnabled = 1;
}

void Lock::Destroy() {
  if (!mEnabled) return;
  pthread_mutex_destroy(Mutex(mStorage));
  mEnabled = 0;
}

void Lock::Enter() {
  if (mEnabled) pthread_mutex_lock(Mutex(mStorage));
}

void Lock::Leave() {
  if (mEnabled) pthread_mutex_unlock(Mutex(mStorage));
}

} // namespace Zolva
