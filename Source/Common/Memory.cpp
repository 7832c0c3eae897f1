#include "Common/Memory.h"
#include "Common/Assert.h"
#include "Common/Output.h"

#include <cstdlib>
#include <cstring>

namespace Zolva {

namespace {

constexpr _dword cMaxAllocation = 0x7FFFFFFE;
// Marks the header of a shared buffer so that foreign pointers are recognised.
constexpr _dword cSharedTag = 0x5A534852; // "RHSZ" in memory
constexpr _dword cSharedHeader = 8;

void* DefaultHeapAllocate(std::size_t size) { return std::malloc(size); }

HeapAllocateFunc gHeapAllocate = DefaultHeapAllocate;

void ReportOutOfMemory(int line) {
  // The report may allocate too; a failure inside it must not report again, endlessly.
  static thread_local bool reporting = false;
  if (reporting)
    return;
  reporting = true;
  OutputTrace(u"[KL] Out of memory");
  if (!IsErrorSameAsTrace())
    OutputError(u"[KL] Out of memory");
  // The report names the allocator's own module, not the caller's.
  ReportAssertFailure(u"pointer != _null", u"..\\..\\Source\\Common\\Memory", line);
  reporting = false;
}

// Checks a shared buffer's header; the expression texts are the ones every report shows.
bool IsSharedHeaderValid(_byte* realbuffer) {
  if (!ZOLVA_ASSERT( ( (_dword*) realbuffer )[0] == cSharedTag ))
    return false;
  return ZOLVA_ASSERT( ( (_dword*) realbuffer )[1] >= 1 );
}

} // namespace

HeapAllocateFunc SetHeapAllocate(HeapAllocateFunc func) {
  HeapAllocateFunc previous = gHeapAllocate;
  gHeapAllocate = func ? func : DefaultHeapAllocate;
  return previous;
}

void* Allocate(_dword size) {
  if (size == 0 || size > cMaxAllocation)
    return _null;
  void* pointer = gHeapAllocate(size);
  if (pointer == _null)
    ReportOutOfMemory(__LINE__);
  return pointer;
}

void Free(void* pointer) {
  std::free(pointer);
}

void* CreateShared(const void* data, _dword size) {
  if (size == 0 || size > cMaxAllocation - cSharedHeader)
    return _null;
  _byte* realbuffer = static_cast<_byte*>(Allocate(size + cSharedHeader));
  if (realbuffer == _null)
    return _null;
  _dword header[2] = {cSharedTag, 1};
  std::memcpy(realbuffer, header, sizeof(header));
  if (data != _null)
    std::memcpy(realbuffer + cSharedHeader, data, size);
  return realbuffer + cSharedHeader;
}

void* AddRefShared(void* pointer) {
  if (pointer == _null)
    return _null;
  _byte* realbuffer = static_cast<_byte*>(pointer) - cSharedHeader;
  if (!IsSharedHeaderValid(realbuffer))
    return _null;
  ( (_dword*) realbuffer )[1]++;
  return pointer;
}

bool ReleaseShared(void* pointer) {
  if (pointer == _null)
    return true;
  _byte* realbuffer = static_cast<_byte*>(pointer) - cSharedHeader;
  // A bad header is refused: freeing it would corrupt the heap.
  if (!IsSharedHeaderValid(realbuffer))
    return false;
  if (--( (_dword*) realbuffer )[1] > 0)
    return false;
  Free(realbuffer);
  return true;
}

void CopyBytes(void* dest, const void* src, _dword count) {
  if (count > 0)
    std::memmove(dest, src, count);
}

void FillBytes(void* dest, _byte value, _dword count) {
  if (count > 0)
    std::memset(dest, value, count);
}

bool SameBytes(const void* a, const void* b, _dword count) {
  return count == 0 || std::memcmp(a, b, count) == 0;
}

} // namespace Zolva
