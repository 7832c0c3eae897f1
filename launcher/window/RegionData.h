#pragma once
// Window region data in its stored form: a 32-byte header (header size, type 1 = rectangles,
// rectangle count, buffer size, bounds) followed by the rectangles, all little-endian 32-bit
// values. The bytes come from a resource the script names, so every field is checked.
#include "launcher/ui/UiPort.h"

#include <cstddef>
#include <vector>

namespace Zolva {

inline constexpr size_t kRegionHeaderSize = 32;

// The rectangles of the region, empty ones dropped. False for anything that is not a complete
// rectangle list (short data, another type, a count the data does not hold, inverted bounds).
bool ParseRegionData(const void* data, size_t size, std::vector<Ui::Rect>& rects);

} // namespace Zolva
