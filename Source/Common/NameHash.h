#pragma once
// The three hashes of resource names. Letters a-z count as A-Z, so names differing only in
// ASCII case hash alike; all arithmetic wraps at 32 bits. A null name hashes like "".
#include "Common/Types.h"

namespace Zolva {

// h = h * 31 + c
_dword HashName31(const char16_t* name);
// The low byte of the i-th unit is summed into byte lane i mod 4; the lanes are combined as
// L0 | L1 << 8 | L2 << 16 | L3 << 24.
_dword HashNameLanes(const char16_t* name);
// s1 = (s1 + s2) ^ c; s2 = c + s1 + s2 + (s2 << 5) + 3, from fixed seeds; returns s1.
_dword HashNameSeeded(const char16_t* name);

} // namespace Zolva
