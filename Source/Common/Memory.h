#pragma once
// The general allocator (with its out-of-memory report) and shared reference-counted buffers.
#include "Common/Types.h"

namespace Zolva {

void* Allocate(_dword size);     // null for 0 or sizes above 0x7FFFFFFE, without a heap call
void Free(void* pointer);        // null allowed

void* CreateShared(const void* data, _dword size);
void* AddRefShared(void* pointer);
bool ReleaseShared(void* pointer);   // true when freed (and for null)

void CopyBytes(void* dest, const void* src, _dword count);
void FillBytes(void* dest, _byte value, _dword count);
bool SameBytes(const void* a, const void* b, _dword count);

} // namespace Zolva
