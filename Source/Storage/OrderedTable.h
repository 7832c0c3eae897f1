#pragma once
// A table that finds values by key and walks them in insertion order (the order archives and
// manifests enumerate in). One value per key.
#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

namespace Zolva {

template <typename Key, typename Value, typename Hasher>
class OrderedTable {
public:
  using Entry = std::pair<Key, Value>;
  using Iterator = typename std::list<Entry>::iterator;
  using ConstIterator = typename std::list<Entry>::const_iterator;

  Value* Find(const Key& key) {
    auto found = mIndex.find(key);
    return found == mIndex.end() ? nullptr : &found->second->second;
  }
  const Value* Find(const Key& key) const {
    auto found = mIndex.find(key);
    return found == mIndex.end() ? nullptr : &found->second->second;
  }
  bool Contains(const Key& key) const { return mIndex.count(key) != 0; }

  // Replaces the value of an existing key in place (its position stays), else appends.
  Value& Set(const Key& key, Value value) {
    auto found = mIndex.find(key);
    if (found != mIndex.end()) {
      found->second->second = std::move(value);
      return found->second->second;
    }
    mOrder.emplace_back(key, std::move(value));
    auto last = std::prev(mOrder.end());
    mIndex.emplace(key, last);
    return last->second;
  }

  bool Remove(const Key& key) {
    auto found = mIndex.find(key);
    if (found == mIndex.end()) return false;
    mOrder.erase(found->second);
    mIndex.erase(found);
    return true;
  }

  void Reserve(std::size_t count) { mIndex.reserve(count); }

  void Clear() {
    mIndex.clear();
    mOrder.clear();
  }
  std::size_t Count() const { return mOrder.size(); }

  Iterator begin() { return mOrder.begin(); }
  Iterator end() { return mOrder.end(); }
  ConstIterator begin() const { return mOrder.begin(); }
  ConstIterator end() const { return mOrder.end(); }

private:
  std::list<Entry> mOrder;
  std::unordered_map<Key, Iterator, Hasher> mIndex;
};

} // namespace Zolva
