#pragma once
// Millisecond ticks and the high-resolution counter.
#include "Common/Types.h"

namespace Zolva {

// Milliseconds since system start (wraps after about 49 days).
_dword GetTickMs();

_int64 GetPerfCounter();
_int64 GetPerfFrequency();   // counts per second; 0 when there is no counter
// (end - start) / frequency * 1000; 0 when the frequency is 0.
double PerfElapsedMs(_int64 start, _int64 end);

} // namespace Zolva
