/*
 * Unit tests for MemoryBlock, a byte buffer that has a size, a cursor, a name, and a flag telling
 * whether it owns its memory or views the caller's. They cover resizing with and without keeping
 * the contents, appending, assigning as a copy or as a view, adopting memory from Allocate, and
 * moving. A swapped-in heap function that can fail shows that a failed growth leaves the contents
 * and the cursor offset untouched.
 */
#include "Common/Memory.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

using namespace Zolva;

namespace {

// The default count of 0xFFFFFFFF means the whole block. Any count is limited to Size().
std::string Text(const MemoryBlock& block, _dword count = 0xFFFFFFFF) {
  return std::string(reinterpret_cast<const char*>(block.Data()), count < block.Size() ? count : block.Size());
}

TEST(MemoryBlock, StartsEmptyAndOwning) {
  MemoryBlock block;
  EXPECT_TRUE(block.Owns());
  EXPECT_EQ(block.Size(), 0u);
  EXPECT_EQ(block.Data(), nullptr);
  EXPECT_EQ(block.Cursor(), nullptr);
  EXPECT_TRUE(block.GetName().IsEmpty());
}

TEST(MemoryBlock, ResizeAllocatesAndPutsCursorAtStart) {
  MemoryBlock block;
  ASSERT_TRUE(block.Resize(10));
  EXPECT_EQ(block.Size(), 10u);
  EXPECT_NE(block.Data(), nullptr);
  EXPECT_EQ(block.Cursor(), block.Data());
  EXPECT_TRUE(block.Owns());

  // Resizing to 0 releases the memory, leaving Data() null rather than pointing at an empty
  // allocation.
  ASSERT_TRUE(block.Resize(0));
  EXPECT_EQ(block.Size(), 0u);
  EXPECT_EQ(block.Data(), nullptr);
  EXPECT_FALSE(block.Resize(0x7FFFFFFF)); // above the allocator's limit
  EXPECT_EQ(block.Data(), nullptr);
}

TEST(MemoryBlock, ResizeKeepKeepsBytesAndClampsCursor) {
  struct Case {
    _dword newSize;
    _dword cursorBefore;
    std::string kept;
    _dword cursorAfter;
  };
  // After ResizeKeep, the cursor offset is the smaller of the old offset and the new size. For
  // example, offset 7 with a new size of 3 gives 3.
  const Case cases[] = {
      {12, 5, "abcdefgh", 5}, // grows: old bytes first, cursor unchanged
      {4, 2, "abcd", 2}, // shrinks before the cursor
      {3, 7, "abc", 3}, // cursor limited to the new end
  };
  for (const Case& c : cases) {
    MemoryBlock block;
    ASSERT_TRUE(block.Assign("abcdefgh", 8, true));
    block.SetCursor(block.Data() + c.cursorBefore);
    ASSERT_TRUE(block.ResizeKeep(c.newSize));
    EXPECT_EQ(block.Size(), c.newSize);
    // Only the kept prefix is compared, because the bytes added by growth have no defined value.
    EXPECT_EQ(Text(block, _dword(c.kept.size())), c.kept);
    EXPECT_EQ(block.CursorOffset(), c.cursorAfter) << c.newSize;
    EXPECT_TRUE(block.Owns());
  }
}

TEST(MemoryBlock, ResizeKeepOfAViewMakesAnOwnedCopy) {
  char foreign[] = "view";
  MemoryBlock block;
  ASSERT_TRUE(block.Assign(foreign, 4, false));
  EXPECT_FALSE(block.Owns());
  // Growing a view must copy the bytes into memory the block owns. The caller's array keeps its
  // contents.
  ASSERT_TRUE(block.ResizeKeep(6));
  EXPECT_TRUE(block.Owns());
  EXPECT_NE(block.Data(), reinterpret_cast<_byte*>(foreign));
  EXPECT_EQ(Text(block, 4), "view");
  EXPECT_STREQ(foreign, "view");
}

// Append keeps the cursor as an offset, because growing may move the data to a new address.
TEST(MemoryBlock, AppendGrowsAndKeepsCursorOffset) {
  MemoryBlock block;
  ASSERT_TRUE(block.Append("abc", 3));
  EXPECT_EQ(block.CursorOffset(), 0u);
  block.SetCursor(block.Data() + 2);
  ASSERT_TRUE(block.Append("de", 2));
  EXPECT_EQ(Text(block), "abcde");
  EXPECT_EQ(block.CursorOffset(), 2u);
  // The source lies inside the block's own data, which growth may move, yet the appended copy is
  // still correct.
  ASSERT_TRUE(block.Append(block.Data(), 3)); // a part of itself
  EXPECT_EQ(Text(block), "abcdeabc");
  // An empty append with null succeeds. A null source with a nonzero count fails and leaves the
  // size at 8.
  EXPECT_TRUE(block.Append(nullptr, 0));
  EXPECT_FALSE(block.Append(nullptr, 4));
  EXPECT_EQ(block.Size(), 8u);
}

TEST(MemoryBlock, AssignWithoutCopyNeverFreesTheCallersMemory) {
  char* foreign = static_cast<char*>(std::malloc(6));
  std::memcpy(foreign, "hello", 6);
  {
    MemoryBlock block;
    ASSERT_TRUE(block.Assign(foreign, 6, false));
    EXPECT_EQ(block.Data(), reinterpret_cast<_byte*>(foreign));
    EXPECT_EQ(block.Cursor(), block.Data());
    EXPECT_FALSE(block.Owns());
    // Reset drops the view and returns the block to the empty, owning state.
    block.Reset();
    EXPECT_TRUE(block.Owns());
    EXPECT_EQ(block.Data(), nullptr);
    ASSERT_TRUE(block.Assign(foreign, 6, false));
  } // destroyed while viewing: must not free
  EXPECT_STREQ(foreign, "hello");
  std::free(foreign); // ASan reports a double free if the block freed it
}

TEST(MemoryBlock, AssignWithCopyOwnsACopy) {
  char source[] = "payload";
  MemoryBlock block;
  ASSERT_TRUE(block.Assign(source, 7, true));
  source[0] = 'X';
  EXPECT_EQ(Text(block), "payload");
  EXPECT_TRUE(block.Owns());
  // Assigning a copy of the block's own bytes works and moves the cursor back to the start.
  ASSERT_TRUE(block.Assign(block.Data() + 3, 4, true)); // from its own bytes
  EXPECT_EQ(Text(block), "load");
  EXPECT_EQ(block.Cursor(), block.Data());
}

TEST(MemoryBlock, MoveTransfersOwnershipAndName) {
  MemoryBlock a;
  ASSERT_TRUE(a.Assign("data", 4, true));
  a.SetName(WString(u"file.bin"));
  _byte* data = a.Data();

  // Moving hands over the same data pointer and the name, and leaves the source empty.
  MemoryBlock b(std::move(a));
  EXPECT_EQ(b.Data(), data);
  EXPECT_EQ(b.GetName(), u"file.bin");
  EXPECT_EQ(a.Data(), nullptr);
  EXPECT_EQ(a.Size(), 0u);

  MemoryBlock c;
  ASSERT_TRUE(c.Resize(3));
  // Move assignment replaces c's own three bytes with b's data.
  c = std::move(b);
  EXPECT_EQ(c.Data(), data);
  EXPECT_EQ(Text(c), "data");
  EXPECT_EQ(b.Data(), nullptr);
}

TEST(MemoryBlock, AdoptTakesAllocatorMemory) {
  _byte* memory = static_cast<_byte*>(Allocate(3));
  ASSERT_NE(memory, nullptr);
  std::memcpy(memory, "xyz", 3);
  MemoryBlock block;
  // Owns() reports true, so the test leaves the allocator memory to the block.
  block.Adopt(memory, 3);
  EXPECT_TRUE(block.Owns());
  EXPECT_EQ(Text(block), "xyz");
  EXPECT_EQ(block.Cursor(), memory);
}

TEST(MemoryBlock, FailedGrowthLeavesTheBlockAsItWas) {
  // The flag is static because a capture-less lambda is needed to convert to HeapAllocateFunc.
  static bool fail;
  fail = false;
  HeapAllocateFunc previous =
      SetHeapAllocate([](std::size_t size) -> void* { return fail ? nullptr : std::malloc(size); });
  OutputSettings saved = GetOutputSettings();
  // The hooks discard the out-of-memory reports so that the test output stays quiet.
  GetOutputSettings().traceHook = GetOutputSettings().errorHook = [](const char16_t*, void*, bool) { return 0; };

  MemoryBlock block;
  ASSERT_TRUE(block.Assign("keep", 4, true));
  block.SetCursor(block.Data() + 1);
  fail = true;
  // Both growths need a new allocation, which fails, and each call reports false.
  EXPECT_FALSE(block.ResizeKeep(100));
  EXPECT_FALSE(block.Append("more", 4));
  fail = false;
  EXPECT_EQ(Text(block), "keep");
  EXPECT_EQ(block.CursorOffset(), 1u);

  GetOutputSettings() = saved;
  SetHeapAllocate(previous);
}

} // namespace
