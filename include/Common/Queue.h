#pragma once
// Queue: a first-in first-out ring buffer of capacity + 1 slots (one stays free, so front
// == back means empty). A push that finds it full grows it by its capacity (16 when 0) and
// re-packs the items from the front, keeping their order.
#include "Common/Assert.h"
#include "Common/Memory.h"

#include <cstddef>
#include <new>
#include <utility>

namespace Zolva {

template <typename T>
class Queue {
  static_assert(alignof(T) <= alignof(std::max_align_t), "Allocate gives max_align_t alignment");

public:
  Queue() noexcept = default;
  Queue(const Queue& other) {
    if (other.mNumber > 0 && Grow(other.mNumber)) {
      for (_dword i = 0; i < other.mNumber; i++)
        ::new (static_cast<void*>(mSlots + i)) T(other.mSlots[other.SlotOf(i)]);
      mNumber = other.mNumber;
      mBack = mNumber;
    }
  }
  Queue(Queue&& other) noexcept { Swap(other); }
  ~Queue() {
    Clear();
    Free(mSlots);
  }
  Queue& operator=(const Queue& other) {
    if (this != &other) {
      Queue copy(other);
      Swap(copy);
    }
    return *this;
  }
  Queue& operator=(Queue&& other) noexcept {
    if (this != &other) {
      Queue taken(std::move(other));
      Swap(taken);
    }
    return *this;
  }
  void Swap(Queue& other) noexcept {
    std::swap(mCapacity, other.mCapacity);
    std::swap(mNumber, other.mNumber);
    std::swap(mFront, other.mFront);
    std::swap(mBack, other.mBack);
    std::swap(mSlots, other.mSlots);
  }

  _dword Number() const noexcept { return mNumber; }
  _dword Capacity() const noexcept { return mCapacity; }
  bool IsEmpty() const noexcept { return mNumber == 0; }

  // Whether the slot index holds an item.
  bool IsIndexValid(_dword index) const noexcept {
    if (mNumber == 0 || index > mCapacity) return false;
    if (mFront < mBack) return index >= mFront && index < mBack;
    return index >= mFront || index < mBack;
  }

  bool Push(const T& value) { return Push(T(value)); }
  bool Push(T&& value) {
    if (mNumber == mCapacity) {
      // Moved out first: the value may be an item of this queue, whose slots move.
      T item(std::move(value));
      if (mCapacity > 0x7FFFFFFF || !Grow(mCapacity == 0 ? 16 : mCapacity + mCapacity)) return false;
      return PushSlot(std::move(item));
    }
    return PushSlot(std::move(value));
  }

  // The oldest item; an empty queue is reported and gives a scratch default value.
  T& Front() {
    // clang-format off
    if (!ZOLVA_ASSERT(IsIndexValid( mFront ))) return Scratch();
    // clang-format on
    return mSlots[mFront];
  }
  const T& Front() const {
    // clang-format off
    if (!ZOLVA_ASSERT(IsIndexValid( mFront ))) return Scratch();
    // clang-format on
    return mSlots[mFront];
  }
  // The item at position i from the front (0 is the front), or null.
  T* At(_dword i) noexcept { return i < mNumber ? mSlots + SlotOf(i) : nullptr; }
  const T* At(_dword i) const noexcept { return i < mNumber ? mSlots + SlotOf(i) : nullptr; }

  // Removes the front item; false for an empty queue.
  bool Pop() {
    // clang-format off
    if (!ZOLVA_ASSERT(IsIndexValid( mFront ))) return false;
    // clang-format on
    mSlots[mFront].~T();
    mFront = mFront == mCapacity ? 0 : mFront + 1;
    mNumber--;
    return true;
  }
  // Moves the front item into value and removes it; false for an empty queue.
  bool Pop(T& value) {
    // clang-format off
    if (!ZOLVA_ASSERT(IsIndexValid( mFront ))) return false;
    // clang-format on
    value = std::move(mSlots[mFront]);
    return Pop();
  }

  void Clear() noexcept {
    for (_dword i = 0; i < mNumber; i++) mSlots[SlotOf(i)].~T();
    mNumber = 0;
    mFront = mBack = 0;
  }

private:
  static T& Scratch() {
    static thread_local T scratch{};
    scratch = T{};
    return scratch;
  }

  _dword SlotOf(_dword i) const noexcept {
    _dword slots = mCapacity + 1;
    return mFront + i < slots ? mFront + i : mFront + i - slots;
  }

  bool PushSlot(T&& value) {
    ::new (static_cast<void*>(mSlots + mBack)) T(std::move(value));
    mBack = mBack == mCapacity ? 0 : mBack + 1;
    mNumber++;
    return true;
  }

  // New slots for the capacity; the items move to slots 0.. in order.
  bool Grow(_dword capacity) {
    if (capacity >= 0x7FFFFFFE / sizeof(T)) return false;
    T* slots = static_cast<T*>(Allocate(_dword((capacity + 1) * sizeof(T))));
    if (slots == nullptr) return false;
    for (_dword i = 0; i < mNumber; i++) {
      T& item = mSlots[SlotOf(i)];
      ::new (static_cast<void*>(slots + i)) T(std::move(item));
      item.~T();
    }
    Free(mSlots);
    mSlots = slots;
    mCapacity = capacity;
    mFront = 0;
    mBack = mNumber;
    return true;
  }

  _dword mCapacity = 0;
  _dword mNumber = 0;
  _dword mFront = 0;
  _dword mBack = 0;
  T* mSlots = nullptr;
};

} // namespace Zolva
