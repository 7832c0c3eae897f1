#pragma once
// Array: a contiguous container. Capacity doubles when full (16 on the first insert).
// In an ordered array, Add keeps the elements sorted by a key (ascending or descending);
// a new element goes after the elements with an equal key. Unordered arrays append.
// Elements are constructed and destroyed properly, so owning types (WString, ...) are fine.
#include "Common/Assert.h"
#include "Common/Memory.h"

#include <cstddef>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

namespace Zolva {

enum class ArrayOrder { None, Ascending, Descending };

// The key of an element is the element itself unless a key projection is given, e.g.
//   struct ByOrder { _word operator()(const Item& item) const { return item.order; } };
//   Array<Item, ByOrder> items(ArrayOrder::Ascending);
struct ArrayIdentityKey {
  template <typename T>
  const T& operator()(const T& value) const noexcept {
    return value;
  }
};

template <typename T, typename KeyOf = ArrayIdentityKey>
class Array {
  static_assert(alignof(T) <= alignof(std::max_align_t), "Allocate gives max_align_t alignment");

public:
  static constexpr _dword kInvalidIndex = 0xFFFFFFFF;

  Array() noexcept = default;
  explicit Array(ArrayOrder order) noexcept : mOrder(order) {}
  Array(std::initializer_list<T> values, ArrayOrder order = ArrayOrder::None) : mOrder(order) {
    Reserve(_dword(values.size()));
    for (const T& value : values) Add(value);
  }
  Array(const Array& other) : mOrder(other.mOrder) { CopyElements(other); }
  Array(Array&& other) noexcept { Swap(other); }
  ~Array() {
    Clear();
    Free(mElements);
  }

  Array& operator=(const Array& other) {
    if (this != &other) {
      Clear();
      mOrder = other.mOrder;
      CopyElements(other);
    }
    return *this;
  }
  Array& operator=(Array&& other) noexcept {
    if (this != &other) {
      Array taken(std::move(other)); // leaves other empty; our old storage dies with taken
      Swap(taken);
    }
    return *this;
  }

  void Swap(Array& other) noexcept {
    std::swap(mCapacity, other.mCapacity);
    std::swap(mNumber, other.mNumber);
    std::swap(mElements, other.mElements);
    std::swap(mOrder, other.mOrder);
  }

  _dword Number() const noexcept { return mNumber; }
  _dword Capacity() const noexcept { return mCapacity; }
  bool IsEmpty() const noexcept { return mNumber == 0; }
  ArrayOrder Order() const noexcept { return mOrder; }
  bool IsIndexValid(_dword index) const noexcept { return index < mNumber; }

  // Changing the order re-sorts the existing elements (stable) so the invariant holds.
  void SetOrder(ArrayOrder order) {
    mOrder = order;
    if (order == ArrayOrder::None) return;
    for (_dword i = 1; i < mNumber; i++) {
      _dword j = i;
      while (j > 0 && Before(mElements[i], mElements[j - 1])) j--;
      if (j != i) Rotate(j, i);
    }
  }

  // Index access; an invalid index is reported and refused: the caller gets a scratch
  // default value instead of memory outside the array.
  T& operator[](_dword index) {
    // clang-format off
    if (!ZOLVA_ASSERT(IsIndexValid( index ))) return Scratch();
    // clang-format on
    return mElements[index];
  }
  const T& operator[](_dword index) const {
    // clang-format off
    if (!ZOLVA_ASSERT(IsIndexValid( index ))) return Scratch();
    // clang-format on
    return mElements[index];
  }
  // Null for an invalid index, without a report.
  T* At(_dword index) noexcept { return index < mNumber ? mElements + index : nullptr; }
  const T* At(_dword index) const noexcept { return index < mNumber ? mElements + index : nullptr; }

  T* begin() noexcept { return mElements; }
  T* end() noexcept { return mElements + mNumber; }
  const T* begin() const noexcept { return mElements; }
  const T* end() const noexcept { return mElements + mNumber; }
  T* Data() noexcept { return mElements; }
  const T* Data() const noexcept { return mElements; }

  // Adds by the order mode; returns the element's index, or kInvalidIndex when out of memory.
  _dword Add(const T& value) { return Add(T(value)); }
  _dword Add(T&& value) {
    _dword index = mNumber;
    if (mOrder != ArrayOrder::None) index = UpperBound(value);
    return InsertAt(index, std::move(value));
  }
  template <typename... Args>
  _dword Emplace(Args&&... args) {
    return Add(T(std::forward<Args>(args)...));
  }

  // Positional insert (index == Number() appends). Meant for unordered arrays: in an
  // ordered one it would break the order, so the element goes where Add puts it instead.
  _dword Insert(_dword index, const T& value) { return Insert(index, T(value)); }
  _dword Insert(_dword index, T&& value) {
    if (mOrder != ArrayOrder::None) return Add(std::move(value));
    if (!ZOLVA_ASSERT(index <= mNumber)) return kInvalidIndex;
    return InsertAt(index, std::move(value));
  }

  bool Remove(_dword index) {
    // clang-format off
    if (!ZOLVA_ASSERT(IsIndexValid( index ))) return false;
    // clang-format on
    for (_dword i = index; i + 1 < mNumber; i++) mElements[i] = std::move(mElements[i + 1]);
    mElements[mNumber - 1].~T();
    mNumber--;
    return true;
  }
  // Removes the first element equal to value; false when there is none.
  bool RemoveValue(const T& value) {
    _dword index = IndexOf(value);
    return index != kInvalidIndex && Remove(index);
  }
  // Destroys the elements; the storage stays for reuse.
  void Clear() noexcept {
    for (_dword i = mNumber; i > 0; i--) mElements[i - 1].~T();
    mNumber = 0;
  }
  // Destroys the elements and frees the storage.
  void Release() noexcept {
    Clear();
    Free(mElements);
    mElements = nullptr;
    mCapacity = 0;
  }

  bool Reserve(_dword capacity) {
    if (capacity <= mCapacity) return true;
    return Reallocate(capacity);
  }

  // Index of the first element equal to value (linear), or kInvalidIndex.
  _dword IndexOf(const T& value) const {
    for (_dword i = 0; i < mNumber; i++) {
      if (mElements[i] == value) return i;
    }
    return kInvalidIndex;
  }
  bool Contains(const T& value) const { return IndexOf(value) != kInvalidIndex; }

  // Index of the first element with the given key: binary search in an ordered array,
  // linear otherwise. kInvalidIndex when there is none.
  template <typename Key>
  _dword FindKey(const Key& key) const {
    KeyOf keyOf;
    if (mOrder == ArrayOrder::None) {
      for (_dword i = 0; i < mNumber; i++) {
        if (!(keyOf(mElements[i]) < key) && !(key < keyOf(mElements[i]))) return i;
      }
      return kInvalidIndex;
    }
    _dword low = 0, high = mNumber;
    while (low < high) {
      _dword middle = low + (high - low) / 2;
      bool keyBefore =
          mOrder == ArrayOrder::Ascending ? keyOf(mElements[middle]) < key : key < keyOf(mElements[middle]);
      if (keyBefore)
        low = middle + 1;
      else
        high = middle;
    }
    if (low < mNumber && !(keyOf(mElements[low]) < key) && !(key < keyOf(mElements[low]))) return low;
    return kInvalidIndex;
  }

  T& First() { return (*this)[0]; }
  T& Last() { return (*this)[mNumber - 1]; }
  const T& First() const { return (*this)[0]; }
  const T& Last() const { return (*this)[mNumber - 1]; }

private:
  static T& Scratch() {
    static thread_local T scratch{};
    scratch = T{};
    return scratch;
  }

  // Whether a goes strictly before b under the order mode.
  bool Before(const T& a, const T& b) const {
    KeyOf keyOf;
    if (mOrder == ArrayOrder::Ascending) return keyOf(a) < keyOf(b);
    if (mOrder == ArrayOrder::Descending) return keyOf(b) < keyOf(a);
    return false;
  }

  // The first position whose element goes strictly after value: after all equal keys.
  _dword UpperBound(const T& value) const {
    _dword low = 0, high = mNumber;
    while (low < high) {
      _dword middle = low + (high - low) / 2;
      if (Before(value, mElements[middle]))
        high = middle;
      else
        low = middle + 1;
    }
    return low;
  }

  // Moves the element at `from` to `to` (to < from), shifting the ones between up.
  void Rotate(_dword to, _dword from) {
    T moving(std::move(mElements[from]));
    for (_dword i = from; i > to; i--) mElements[i] = std::move(mElements[i - 1]);
    mElements[to] = std::move(moving);
  }

  // value is taken by value: it may refer into this array, whose storage can move.
  _dword InsertAt(_dword index, T value) {
    if (mNumber == mCapacity) {
      if (mCapacity > 0x7FFFFFFF || !Reallocate(mCapacity == 0 ? 16 : mCapacity + mCapacity)) return kInvalidIndex;
    }
    if (index == mNumber) {
      ::new (static_cast<void*>(mElements + mNumber)) T(std::move(value));
    } else {
      ::new (static_cast<void*>(mElements + mNumber)) T(std::move(mElements[mNumber - 1]));
      for (_dword i = mNumber - 1; i > index; i--) mElements[i] = std::move(mElements[i - 1]);
      mElements[index] = std::move(value);
    }
    mNumber++;
    return index;
  }

  bool Reallocate(_dword capacity) {
    if (capacity > 0x7FFFFFFE / sizeof(T)) return false;
    T* elements = static_cast<T*>(Allocate(_dword(capacity * sizeof(T))));
    if (elements == nullptr) return false;
    for (_dword i = 0; i < mNumber; i++) {
      ::new (static_cast<void*>(elements + i)) T(std::move(mElements[i]));
      mElements[i].~T();
    }
    Free(mElements);
    mElements = elements;
    mCapacity = capacity;
    return true;
  }

  void CopyElements(const Array& other) {
    if (other.mNumber == 0 || !Reserve(other.mNumber)) return;
    for (_dword i = 0; i < other.mNumber; i++) ::new (static_cast<void*>(mElements + i)) T(other.mElements[i]);
    mNumber = other.mNumber;
  }

  _dword mCapacity = 0;
  _dword mNumber = 0;
  T* mElements = nullptr;
  ArrayOrder mOrder = ArrayOrder::None;
};

} // namespace Zolva
