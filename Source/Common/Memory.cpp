#include "Common/Memory.h"
#include "Common/Assert.h"
#include "Common/Output.h"

#include <cstdlib>
#include <cstring>

namespace Zolva {

namespace {

constexpr _dword kMaxAllocation = 0x7FFFFFFE;
// Marks the header of a shared buffer so that foreign pointers are recognised.
constexpr _dword kSharedTag = 0x5A534852; // "RHSZ" in memory
constexpr _dword kSharedHeader = 8;

void* DefaultHeapAllocate(std::size_t size) { return std::malloc(size); }

HeapAllocateFunc gHeapAllocate = DefaultHeapAllocate;

void ReportOutOfMemory(int line) {
  // The report may allocate too; a failure inside it must not report again, endlessly.
  static thread_local bool reporting = false;
  if (reporting) return;
  reporting = true;
  OutputTrace(u"[KL] Out of memory");
  if (!IsErrorSameAsTrace()) OutputError(u"[KL] Out of memory");
  // The report names the allocator's own module, not the caller's.
  ReportAssertFailure(u"pointer != _null", u"..\\..\\Source\\Common\\Memory", line);
  reporting = false;
}

// Checks a shared buffer's header; the expression texts are the ones every report shows.
bool IsSharedHeaderValid(_byte* realbuffer) {
  // clang-format off
  if (!ZOLVA_ASSERT( ( (_dword*) realbuffer )[0] == kSharedTag )) return false;
  // clang-format on
  // clang-format off
  return ZOLVA_ASSERT( ( (_dword*) realbuffer )[1] >= 1 );
  // clang-format on
}

} // namespace

HeapAllocateFunc SetHeapAllocate(HeapAllocateFunc func) {
  HeapAllocateFunc previous = gHeapAllocate;
  gHeapAllocate = func ? func : DefaultHeapAllocate;
  return previous;
}

void* Allocate(_dword size) {
  if (size == 0 || size > kMaxAllocation) return nullptr;
  void* pointer = gHeapAllocate(size);
  if (pointer == nullptr) ReportOutOfMemory(__LINE__);
  return pointer;
}

void Free(void* pointer) { std::free(pointer); }

void* CreateShared(const void* data, _dword size) {
  if (size == 0 || size > kMaxAllocation - kSharedHeader) return nullptr;
  _byte* realbuffer = static_cast<_byte*>(Allocate(size + kSharedHeader));
  if (realbuffer == nullptr) return nullptr;
  _dword header[2] = {kSharedTag, 1};
  std::memcpy(realbuffer, header, sizeof(header));
  if (data != nullptr) std::memcpy(realbuffer + kSharedHeader, data, size);
  return realbuffer + kSharedHeader;
}

void* AddRefShared(void* pointer) {
  if (pointer == nullptr) return nullptr;
  _byte* realbuffer = static_cast<_byte*>(pointer) - kSharedHeader;
  if (!IsSharedHeaderValid(realbuffer)) return nullptr;
  ((_dword*)realbuffer)[1]++;
  return pointer;
}

bool ReleaseShared(void* pointer) {
  if (pointer == nullptr) return true;
  _byte* realbuffer = static_cast<_byte*>(pointer) - kSharedHeader;
  // A bad header is refused: freeing it would corrupt the heap.
  if (!IsSharedHeaderValid(realbuffer)) return false;
  if (--((_dword*)realbuffer)[1] > 0) return false;
  Free(realbuffer);
  return true;
}

void CopyBytes(void* dest, const void* src, _dword count) {
  if (count > 0) std::memmove(dest, src, count);
}

void FillBytes(void* dest, _byte value, _dword count) {
  if (count > 0) std::memset(dest, value, count);
}

bool SameBytes(const void* a, const void* b, _dword count) { return count == 0 || std::memcmp(a, b, count) == 0; }

} // namespace Zolva
