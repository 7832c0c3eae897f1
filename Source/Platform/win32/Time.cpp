#include "Platform/Time.h"

#include <windows.h>
#include <mmsystem.h>

namespace Zolva {

namespace {

// The multimedia timer and the performance counter, read together once. A timer that has run
// ahead of the counter since then by more than this is not trusted (something hooked it to
// speed time up), and the counter's time is reported instead.
constexpr int kMaxTimerLeadMs = 1000;

struct TickBase {
  _dword tick = 0;
  _int64 counter = 0;
  _int64 frequency = 0;
};

const TickBase& Base() {
  static const TickBase base = [] {
    TickBase b;
    LARGE_INTEGER frequency, counter;
    b.tick = timeGetTime();
    if (QueryPerformanceFrequency(&frequency) && QueryPerformanceCounter(&counter)) {
      b.frequency = frequency.QuadPart;
      b.counter = counter.QuadPart;
    }
    return b;
  }();
  return base;
}

} // namespace

_dword SystemTickMs() {
  const TickBase& base = Base();
  _dword tick = timeGetTime();
  LARGE_INTEGER now;
  if (base.frequency <= 0 || !QueryPerformanceCounter(&now)) return tick;
  _int64 counts = now.QuadPart - base.counter;
  _dword counterMs = _dword((counts / base.frequency) * 1000 + (counts % base.frequency) * 1000 / base.frequency);
  _dword timerMs = tick - base.tick; // both wrap at 32 bits alike
  if (static_cast<std::int32_t>(timerMs - counterMs) > kMaxTimerLeadMs) return base.tick + counterMs;
  return tick;
}

_int64 GetPerfCounter() {
  LARGE_INTEGER counter;
  return QueryPerformanceCounter(&counter) ? counter.QuadPart : 0;
}

_int64 GetPerfFrequency() {
  LARGE_INTEGER frequency;
  return QueryPerformanceFrequency(&frequency) ? frequency.QuadPart : 0;
}

} // namespace Zolva
