#pragma once
// The general allocator (with its out-of-memory report) and shared reference-counted buffers.
#include "Common/Types.h"
#include <cstddef>

namespace Zolva {

void* Allocate(_dword size); // null for 0 or sizes above 0x7FFFFFFE, without a heap call
void Free(void* pointer); // null allowed

// Shared buffer: an 8-byte header (tag, reference count) in front of the caller's bytes.
void* CreateShared(const void* data, _dword size); // data may be null; count starts at 1
void* AddRefShared(void* pointer); // null when the header is not valid
bool ReleaseShared(void* pointer); // true when freed (and for null)

void CopyBytes(void* dest, const void* src, _dword count);
void FillBytes(void* dest, _byte value, _dword count);
bool SameBytes(const void* a, const void* b, _dword count);

// The heap behind Allocate. Tests swap it to exercise the out-of-memory path, which a
// real heap on a 64-bit machine with overcommit never takes. Returns the previous one.
using HeapAllocateFunc = void* (*)(std::size_t size);
HeapAllocateFunc SetHeapAllocate(HeapAllocateFunc func);

} // namespace Zolva
