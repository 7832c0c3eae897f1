#include "Platform/Time.h"

namespace Zolva {

double PerfElapsedMs(_int64 start, _int64 end) {
  _int64 frequency = GetPerfFrequency();
  if (frequency == 0) return 0.0;
  return double(end - start) / double(frequency) * 1000.0;
}

} // namespace Zolva
