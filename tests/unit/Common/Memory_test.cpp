/*
 * Unit tests for the low-level allocator, reference-counted shared buffers and byte helpers.
 * FakeHeap swaps in a counting, failable heap function, and CapturedOutput redirects the trace and
 * error hooks into vectors. Both put the previous settings back in their destructors, so each test
 * creates them before the calls it checks. Out-of-memory is reported as a message on both channels
 * followed by an assertion report. The message is written only once when both channels lead to the
 * same sink, and a sink that allocates while reporting is shown not to recurse.
 */
#include "Common/Memory.h"
#include "Common/Output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace Zolva;

namespace {

// Collects the messages (not the time stamps) of both channels.
class CapturedOutput {
public:
  // With sameSink, both channels use the same hook and the same user pointer. Memory treats that
  // as one sink and writes the message only once.
  explicit CapturedOutput(bool sameSink = false) : mSaved(GetOutputSettings()) {
    OutputSettings& settings = GetOutputSettings();
    settings.traceHook = Hook;
    settings.traceUser = &trace;
    settings.errorHook = Hook;
    settings.errorUser = sameSink ? &trace : &error;
  }
  ~CapturedOutput() { GetOutputSettings() = mSaved; }

  std::vector<std::u16string> trace;
  std::vector<std::u16string> error;

private:
  // Keeps only calls that end a line. The time stamp arrives in a separate call without a line
  // end, so it is dropped.
  static int Hook(const char16_t* text, void* user, bool lineEnd) {
    if (lineEnd) // the stamp comes in its own call without a line end
      static_cast<std::vector<std::u16string>*>(user)->push_back(text);
    return 0;
  }
  OutputSettings mSaved;
};

// Counts heap calls and can fail them.
struct FakeHeap {
  // Static because SetHeapAllocate takes a plain function pointer, which cannot carry instance
  // state.
  static inline int calls = 0;
  static inline bool fail = false;
  static void* Allocate(std::size_t size) {
    calls++;
    return fail ? nullptr : std::malloc(size);
  }
  // Resets the counters so that each test starts from zero calls and a working heap.
  FakeHeap() {
    calls = 0;
    fail = false;
    mPrevious = SetHeapAllocate(Allocate);
  }
  ~FakeHeap() { SetHeapAllocate(mPrevious); }
  HeapAllocateFunc mPrevious;
};

bool Contains(const std::u16string& text, const std::u16string& part) {
  return text.find(part) != std::u16string::npos;
}

TEST(Memory, InvalidSizesGiveNullWithoutHeapCallOrReport) {
  FakeHeap heap;
  CapturedOutput output;
  // A size of 0 and the two largest sizes are all refused before the heap is called, and without
  // any report.
  for (_dword size : {0u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    EXPECT_EQ(Allocate(size), nullptr) << size;
    EXPECT_EQ(CreateShared(nullptr, size), nullptr) << size;
  }
  EXPECT_EQ(heap.calls, 0);
  EXPECT_TRUE(output.trace.empty());
  EXPECT_TRUE(output.error.empty());

  void* largest = Allocate(1);
  EXPECT_NE(largest, nullptr);
  EXPECT_EQ(heap.calls, 1);
  Free(largest);
  Free(nullptr);
}

// The message goes to trace and to error. The error channel then also gets an assertion report
// naming the failed expression and the source path.
TEST(Memory, OutOfMemoryIsReportedOnBothChannelsThenAsAssertion) {
  FakeHeap heap;
  CapturedOutput output;
  heap.fail = true;
  EXPECT_EQ(Allocate(100), nullptr);

  ASSERT_EQ(output.trace.size(), 1u);
  EXPECT_EQ(output.trace[0], u"[KL] Out of memory");
  ASSERT_EQ(output.error.size(), 2u);
  EXPECT_EQ(output.error[0], u"[KL] Out of memory");
  EXPECT_TRUE(Contains(output.error[1], u"Assertion Failed : pointer != _null\r\n"));
  EXPECT_TRUE(Contains(output.error[1], u"\r\n..\\..\\Source\\Common\\Memory:"));
}

TEST(Memory, OutOfMemoryOnOneSinkIsWrittenOnce) {
  FakeHeap heap;
  CapturedOutput output(true);
  heap.fail = true;
  EXPECT_EQ(CreateShared("abc", 3), nullptr);
  // Two lines instead of three, because the same message is not repeated for the shared sink.
  ASSERT_EQ(output.trace.size(), 2u); // the message, then the assertion report
  EXPECT_EQ(output.trace[0], u"[KL] Out of memory");
  EXPECT_TRUE(Contains(output.trace[1], u"pointer != _null"));
}

TEST(Memory, ASinkThatAllocatesDuringTheReportDoesNotRecurse) {
  FakeHeap heap;
  OutputSettings saved = GetOutputSettings();
  static int lines;
  lines = 0;
  // With both users null and the same hook, the two channels count as one sink. The Allocate
  // inside the hook fails as well, but adds no further report lines.
  GetOutputSettings().traceHook = GetOutputSettings().errorHook = [](const char16_t*, void*, bool lineEnd) {
    lines += lineEnd ? 1 : 0;
    Free(Allocate(32)); // fails as well while the heap is exhausted
    return 0;
  };
  GetOutputSettings().traceUser = GetOutputSettings().errorUser = nullptr;
  heap.fail = true;
  EXPECT_EQ(Allocate(8), nullptr);
  GetOutputSettings() = saved;
  EXPECT_EQ(lines, 2); // one sink: the message and the assertion report, once each
}

TEST(Memory, SharedBufferCopiesDataAndCountsReferences) {
  const char data[] = "shared bytes";
  // The returned pointer is a copy of data, placed after a hidden header.
  char* shared = static_cast<char*>(CreateShared(data, sizeof(data)));
  ASSERT_NE(shared, nullptr);
  EXPECT_STREQ(shared, data);
  EXPECT_NE(shared, data);
  EXPECT_EQ(reinterpret_cast<_dword*>(shared)[-1], 1u); // count right before the data

  EXPECT_EQ(AddRefShared(shared), shared);
  EXPECT_EQ(reinterpret_cast<_dword*>(shared)[-1], 2u);
  // ReleaseShared returns true only when this call frees the buffer.
  EXPECT_FALSE(ReleaseShared(shared)); // count 2 → 1: still alive
  EXPECT_STREQ(shared, data);
  EXPECT_TRUE(ReleaseShared(shared)); // count 1 → freed
  // Releasing null counts as already freed, and adding a reference to null gives null.
  EXPECT_TRUE(ReleaseShared(nullptr));
  EXPECT_EQ(AddRefShared(nullptr), nullptr);

  // A null source gives a buffer of the requested size without copying anything into it.
  void* blank = CreateShared(nullptr, 16);
  ASSERT_NE(blank, nullptr);
  EXPECT_TRUE(ReleaseShared(blank));
}

TEST(Memory, BadSharedHeaderIsReportedAndRefused) {
  CapturedOutput output;
  _dword* shared = static_cast<_dword*>(CreateShared(nullptr, 8));
  ASSERT_NE(shared, nullptr);

  // Both calls refuse a count of 0, and each writes one assertion report, which makes two entries.
  shared[-1] = 0; // a count of 0: already released
  EXPECT_FALSE(ReleaseShared(shared));
  EXPECT_EQ(AddRefShared(shared), nullptr);
  ASSERT_EQ(output.error.size(), 2u);
  EXPECT_TRUE(Contains(output.error[0], u"Assertion Failed : ( (_dword*) realbuffer )[1] >= 1\r\n"));

  // The word before the count marks the buffer as shared. A changed value makes ReleaseShared
  // refuse, adding a third report.
  const _dword tag = shared[-2];
  shared[-2] = tag + 1; // not a shared buffer
  shared[-1] = 1;
  EXPECT_FALSE(ReleaseShared(shared));
  // The reports go only to the error channel.
  EXPECT_EQ(output.error.size(), 3u);
  EXPECT_TRUE(output.trace.empty());

  shared[-2] = tag;
  EXPECT_TRUE(ReleaseShared(shared));
}

TEST(Memory, CopyFillAndCompareBytes) {
  _byte buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The copy behaves like memmove: bytes 0 to 3 (1, 2, 3, 4) land at 2 to 5, even though the
  // ranges overlap.
  CopyBytes(buffer + 2, buffer, 4); // overlapping copies are allowed
  const _byte moved[8] = {1, 2, 1, 2, 3, 4, 7, 8};
  EXPECT_TRUE(SameBytes(buffer, moved, 8));
  // Only bytes 0 to 2 are filled, so byte 3 keeps the 2 copied there.
  FillBytes(buffer, 0xAB, 3);
  EXPECT_EQ(buffer[2], 0xAB);
  EXPECT_EQ(buffer[3], 2);
  EXPECT_FALSE(SameBytes(buffer, moved, 8));
  EXPECT_TRUE(SameBytes(buffer + 3, moved + 3, 5));
  EXPECT_TRUE(SameBytes(nullptr, nullptr, 0));
  // Zero-length calls with null pointers are accepted without touching memory.
  CopyBytes(nullptr, nullptr, 0);
  FillBytes(nullptr, 0, 0);
}

} // namespace
