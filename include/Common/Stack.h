/*
 * Stack keeps its items in one block from Allocate, bottom at index 0. Only slots below mLength
 * hold constructed items. Push builds each item in place at mLength. When the stack is full,
 * Reallocate moves the items into a larger block first. Top and Pop assert that the stack is not
 * empty.
 */
#pragma once
// Stack: last-in first-out. Capacity doubles when full (16 on the first push).
#include "Common/Assert.h"
#include "Common/Memory.h"

#include <cstddef>
#include <new>
#include <utility>

namespace Zolva {

template <typename T>
class Stack {
  static_assert(alignof(T) <= alignof(std::max_align_t), "Allocate gives max_align_t alignment");

public:
  Stack() noexcept = default;
  Stack(const Stack& other) {
    // The copy allocates exactly other.mLength slots; if that fails, the copy stays empty.
    if (other.mLength > 0 && Reallocate(other.mLength)) {
      for (_dword i = 0; i < other.mLength; i++) ::new (static_cast<void*>(mItems + i)) T(other.mItems[i]);
      mLength = other.mLength;
    }
  }
  Stack(Stack&& other) noexcept { Swap(other); }
  ~Stack() {
    Clear();
    Free(mItems);
  }
  Stack& operator=(const Stack& other) {
    if (this != &other) {
      // The swap hands the old items to copy, which destroys them when it goes out of scope.
      Stack copy(other);
      Swap(copy);
    }
    return *this;
  }
  Stack& operator=(Stack&& other) noexcept {
    if (this != &other) {
      Stack taken(std::move(other));
      Swap(taken);
    }
    return *this;
  }
  void Swap(Stack& other) noexcept {
    std::swap(mCapacity, other.mCapacity);
    std::swap(mLength, other.mLength);
    std::swap(mItems, other.mItems);
  }

  _dword Length() const noexcept { return mLength; }
  _dword Capacity() const noexcept { return mCapacity; }
  bool IsEmpty() const noexcept { return mLength == 0; }

  bool Push(const T& value) { return Push(T(value)); }
  bool Push(T&& value) {
    if (mLength == mCapacity) {
      T item(std::move(value)); // the value may be an item of this stack
      // Capacity goes 0 to 16, then 16 to 32, 32 to 64; on failure the stack and value are left as
      // they were.
      if (mCapacity > 0x7FFFFFFF || !Reallocate(mCapacity == 0 ? 16 : mCapacity + mCapacity)) return false;
      ::new (static_cast<void*>(mItems + mLength)) T(std::move(item));
    } else {
      ::new (static_cast<void*>(mItems + mLength)) T(std::move(value));
    }
    mLength++;
    return true;
  }

  // The newest item; an empty stack is reported and gives a scratch default value.
  T& Top() {
    if (!ZOLVA_ASSERT(mLength > 0)) return Scratch();
    return mItems[mLength - 1];
  }
  const T& Top() const {
    if (!ZOLVA_ASSERT(mLength > 0)) return Scratch();
    return mItems[mLength - 1];
  }
  // Removes the newest item; false for an empty stack.
  bool Pop() {
    if (!ZOLVA_ASSERT(mLength > 0)) return false;
    // Decrementing first makes mLength - 1 the index of the item being destroyed.
    mItems[--mLength].~T();
    return true;
  }
  bool Pop(T& value) {
    if (!ZOLVA_ASSERT(mLength > 0)) return false;
    // The item is moved out before Pop destroys what is left in its slot.
    value = std::move(mItems[mLength - 1]);
    return Pop();
  }

  // Bottom-to-top access for walking the stack (for example a call trace).
  T* begin() noexcept { return mItems; }
  T* end() noexcept { return mItems + mLength; }
  const T* begin() const noexcept { return mItems; }
  const T* end() const noexcept { return mItems + mLength; }

  void Clear() noexcept {
    while (mLength > 0) mItems[--mLength].~T();
  }

private:
  static T& Scratch() {
    static thread_local T scratch{};
    // Resetting on every call hides earlier writes, but the same per-thread object is returned
    // each time.
    scratch = T{};
    return scratch;
  }

  bool Reallocate(_dword capacity) {
    // The limit keeps capacity * sizeof(T) within _dword, so the multiplication below cannot
    // overflow.
    if (capacity > 0x7FFFFFFE / sizeof(T)) return false;
    T* items = static_cast<T*>(Allocate(_dword(capacity * sizeof(T))));
    if (items == nullptr) return false;
    // Each item is moved into the new block and its old copy destroyed before the old block is
    // freed.
    for (_dword i = 0; i < mLength; i++) {
      ::new (static_cast<void*>(items + i)) T(std::move(mItems[i]));
      mItems[i].~T();
    }
    Free(mItems);
    mItems = items;
    mCapacity = capacity;
    return true;
  }

  _dword mCapacity = 0;
  _dword mLength = 0;
  T* mItems = nullptr;
};

} // namespace Zolva
