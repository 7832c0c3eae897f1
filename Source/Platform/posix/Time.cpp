/*
 * Engine timers read the monotonic clock in nanoseconds, so the performance frequency is 10^9 per
 * second.
 */
#include "Platform/Time.h"

#include <time.h>

namespace Zolva {

namespace {
_int64 MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return _int64(now.tv_sec) * 1000000000 + now.tv_nsec;
}
} // namespace

// Truncated to 32 bits, so the millisecond tick wraps about every 49.7 days (2^32 ms).
_dword SystemTickMs() { return _dword(_qword(MonotonicNs() / 1000000)); }

_int64 GetPerfCounter() { return MonotonicNs(); }

_int64 GetPerfFrequency() { return 1000000000; }

} // namespace Zolva
