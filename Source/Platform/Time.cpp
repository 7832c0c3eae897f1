/*
 * Routes GetTickMs through a replaceable tick source held in an atomic pointer, and turns
 * performance-counter spans into milliseconds.
 */
#include "Platform/Time.h"

#include <atomic>

namespace Zolva {

namespace {
std::atomic<TickSource> gTickSource{nullptr};
} // namespace

_dword GetTickMs() {
  TickSource source = gTickSource.load(std::memory_order_relaxed);
  return source != nullptr ? source() : SystemTickMs();
}

void SetTickSource(TickSource source) { gTickSource.store(source); }

double PerfElapsedMs(_int64 start, _int64 end) {
  _int64 frequency = GetPerfFrequency();
  if (frequency == 0) return 0.0;
  // Start 0, end 5000, frequency 10000 gives 0.5 s, that is 500.0 ms.
  return double(end - start) / double(frequency) * 1000.0;
}

} // namespace Zolva
