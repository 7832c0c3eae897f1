#pragma once
// A small open-addressing table keyed by object address, for the native-call path: lookups are
// a multiply and a short probe with no allocation. Null keys are never stored.
#include "Common/Types.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Zolva {

template <class Value>
class AddressTable {
public:
  Value Find(const void* key) const {
    if (key == nullptr || mCount == 0) return Value{};
    for (size_t i = Home(key);; i = (i + 1) & mMask) {
      if (mSlots[i].key == key) return mSlots[i].value;
      if (mSlots[i].key == nullptr) return Value{};
    }
  }

  // Adds the entry or replaces the value of an existing key.
  void Insert(const void* key, Value value) {
    if (key == nullptr) return;
    if ((mCount + 1) * 2 > mSlots.size()) Grow();
    size_t i = Home(key);
    while (mSlots[i].key != nullptr && mSlots[i].key != key) i = (i + 1) & mMask;
    if (mSlots[i].key == nullptr) mCount++;
    mSlots[i] = Entry{key, value};
  }

  // Removes key's entry; with an expected value, only when the entry holds it. True if removed.
  bool Erase(const void* key, Value expected = Value{}) {
    if (key == nullptr || mCount == 0) return false;
    size_t i = Home(key);
    while (mSlots[i].key != key) {
      if (mSlots[i].key == nullptr) return false;
      i = (i + 1) & mMask;
    }
    if (expected != Value{} && mSlots[i].value != expected) return false;
    // Shift later entries of the run back, so every probe still reaches its entry.
    for (size_t j = (i + 1) & mMask; mSlots[j].key != nullptr; j = (j + 1) & mMask) {
      const size_t home = Home(mSlots[j].key);
      const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (stays) continue;
      mSlots[i] = mSlots[j];
      i = j;
    }
    mSlots[i] = Entry{};
    mCount--;
    return true;
  }

  void Clear() {
    std::fill(mSlots.begin(), mSlots.end(), Entry{});
    mCount = 0;
  }
  size_t Count() const { return mCount; }

private:
  struct Entry {
    const void* key = nullptr;
    Value value{};
  };
  size_t Home(const void* key) const {
    return size_t((reinterpret_cast<std::uintptr_t>(key) >> 3) * 0x9E3779B97F4A7C15ull >> 20) & mMask;
  }
  void Grow() {
    std::vector<Entry> old(mSlots.size() * 2);
    old.swap(mSlots);
    mMask = mSlots.size() - 1;
    mCount = 0;
    for (const Entry& entry : old)
      if (entry.key != nullptr) Insert(entry.key, entry.value);
  }

  std::vector<Entry> mSlots = std::vector<Entry>(16);
  size_t mMask = 15;
  size_t mCount = 0;
};

} // namespace Zolva
