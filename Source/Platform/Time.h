#pragma once
// Millisecond ticks and the high-resolution counter.
#include "Common/Types.h"

namespace Zolva {

// Milliseconds since system start (wraps after about 49 days), from the tick source when one
// is set.
_dword GetTickMs();
// The system's millisecond clock itself.
_dword SystemTickMs();
// Replaces the clock GetTickMs reads (null: the system's again). Tests step time by hand with
// it instead of sleeping past a time limit.
using TickSource = _dword (*)();
void SetTickSource(TickSource source);

_int64 GetPerfCounter();
_int64 GetPerfFrequency(); // counts per second; 0 when there is no counter
// (end - start) / frequency * 1000; 0 when the frequency is 0.
double PerfElapsedMs(_int64 start, _int64 end);

} // namespace Zolva
