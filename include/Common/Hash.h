#pragma once
// Hash: a bucketed table from keys to values. A key goes to bucket (key number modulo the
// divisor, 397 unless given); the buckets are made on the first insert. Inside a bucket the
// entries stay in ascending key order, and several entries may share a key: a lookup finds
// the one inserted first. Every entry is also on a list in insertion order, which is the
// iteration order:
//   Hash<_dword, WString> names;  names.Insert(7, u"seven");
//   for (auto& entry : names) use(entry.key, entry.value);
#include "Common/Assert.h"
#include "Common/Memory.h"
#include "Common/WString.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace Zolva {

// What Hash needs from a key: its number (for the bucket) and an order (inside a bucket).
// Integers, enums and pointers are their own numbers; other keys specialise this.
template <typename Key, typename = void>
struct HashKeyTraits;

template <typename Key>
struct HashKeyTraits<Key, std::enable_if_t<std::is_integral_v<Key> || std::is_enum_v<Key>>> {
  static _qword Number(Key key) noexcept { return _qword(key); }
  static bool Less(Key a, Key b) noexcept { return a < b; }
};

template <typename Key>
struct HashKeyTraits<Key, std::enable_if_t<std::is_pointer_v<Key>>> {
  static _qword Number(Key key) noexcept { return _qword(reinterpret_cast<std::uintptr_t>(key)); }
  static bool Less(Key a, Key b) noexcept {
    return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
  }
};

// Text keys, case-sensitive (callers normalise names first where case must not matter).
template <>
struct HashKeyTraits<WString> {
  static _qword Number(const WString& key) noexcept {
    _dword number = 2166136261u;
    for (_dword i = 0; i < key.Length(); i++) number = (number ^ _dword(key[i])) * 16777619u;
    return number;
  }
  static bool Less(const WString& a, const WString& b) noexcept { return a.Compare(b) < 0; }
};

template <typename Key, typename Value, typename Traits = HashKeyTraits<Key>>
class Hash {
public:
  static constexpr _dword kDefaultDivisor = 397;

  class Entry {
  public:
    Key key;
    Value value;

  private:
    friend class Hash;
    template <typename K, typename V>
    Entry(K&& k, V&& v) : key(std::forward<K>(k)), value(std::forward<V>(v)) {}
    Entry* mBucketNext = nullptr;
    Entry* mPrev = nullptr;
    Entry* mNext = nullptr;
  };

  explicit Hash(_dword divisor = kDefaultDivisor) noexcept : mDivisor(divisor) {}
  Hash(const Hash& other) : mDivisor(other.mDivisor) { CopyEntries(other); }
  Hash(Hash&& other) noexcept { Swap(other); }
  ~Hash() {
    Clear();
    Free(mBuckets);
  }
  Hash& operator=(const Hash& other) {
    if (this != &other) {
      Hash copy(other);
      Swap(copy);
    }
    return *this;
  }
  Hash& operator=(Hash&& other) noexcept {
    if (this != &other) {
      Hash taken(std::move(other));
      Swap(taken);
    }
    return *this;
  }
  void Swap(Hash& other) noexcept {
    std::swap(mDivisor, other.mDivisor);
    std::swap(mBuckets, other.mBuckets);
    std::swap(mNumber, other.mNumber);
    std::swap(mFirst, other.mFirst);
    std::swap(mLast, other.mLast);
  }

  _dword Number() const noexcept { return mNumber; }
  bool IsEmpty() const noexcept { return mNumber == 0; }
  _dword Divisor() const noexcept { return mDivisor; }
  bool HasBuckets() const noexcept { return mBuckets != nullptr; }

  // The divisor can change only while the table has no buckets yet.
  bool SetDivisor(_dword divisor) noexcept {
    if (mBuckets != nullptr) return false;
    mDivisor = divisor;
    return true;
  }

  // Adds an entry (after any entries with an equal key); null when it cannot be added.
  template <typename V>
  Value* Insert(const Key& key, V&& value) {
    Entry** slot = Bucket(key, true);
    if (slot == nullptr) return nullptr;
    void* memory = Allocate(_dword(sizeof(Entry)));
    if (memory == nullptr) return nullptr;
    Entry* entry = ::new (memory) Entry(key, std::forward<V>(value));
    while (*slot != nullptr && !Traits::Less(key, (*slot)->key)) slot = &(*slot)->mBucketNext;
    entry->mBucketNext = *slot;
    *slot = entry;
    entry->mPrev = mLast;
    if (mLast != nullptr)
      mLast->mNext = entry;
    else
      mFirst = entry;
    mLast = entry;
    mNumber++;
    return &entry->value;
  }
  Value* Insert(const Key& key) { return Insert(key, Value()); }

  // The value of the first entry inserted with this key, or null.
  Value* Find(const Key& key) const {
    Entry* entry = FindEntry(key);
    return entry != nullptr ? &entry->value : nullptr;
  }
  bool Contains(const Key& key) const { return FindEntry(key) != nullptr; }

  // The existing value, or a new default one.
  Value* FindOrInsert(const Key& key) {
    Value* value = Find(key);
    return value != nullptr ? value : Insert(key);
  }

  // Removes the first entry inserted with this key.
  bool Remove(const Key& key) {
    Entry* entry = FindEntry(key);
    if (entry == nullptr) return false;
    Destroy(entry);
    return true;
  }

  void Clear() noexcept {
    Entry* entry = mFirst;
    while (entry != nullptr) {
      Entry* next = entry->mNext;
      entry->~Entry();
      Free(entry);
      entry = next;
    }
    if (mBuckets != nullptr) FillBytes(mBuckets, 0, _dword(mDivisor * sizeof(Entry*)));
    mFirst = mLast = nullptr;
    mNumber = 0;
  }

  Entry* First() const noexcept { return mFirst; }
  Entry* Last() const noexcept { return mLast; }
  static Entry* Next(const Entry* entry) noexcept { return entry != nullptr ? entry->mNext : nullptr; }
  static Entry* Prev(const Entry* entry) noexcept { return entry != nullptr ? entry->mPrev : nullptr; }

  template <typename EntryT>
  class BasicIterator {
  public:
    explicit BasicIterator(Entry* entry) noexcept : mEntry(entry) {}
    EntryT& operator*() const noexcept { return *mEntry; }
    EntryT* operator->() const noexcept { return mEntry; }
    BasicIterator& operator++() noexcept {
      mEntry = Hash::Next(mEntry);
      return *this;
    }
    bool operator==(const BasicIterator& other) const noexcept { return mEntry == other.mEntry; }
    bool operator!=(const BasicIterator& other) const noexcept { return mEntry != other.mEntry; }

  private:
    friend class Hash;
    Entry* mEntry;
  };
  using Iterator = BasicIterator<Entry>;
  using ConstIterator = BasicIterator<const Entry>;

  Iterator begin() noexcept { return Iterator(mFirst); }
  Iterator end() noexcept { return Iterator(nullptr); }
  ConstIterator begin() const noexcept { return ConstIterator(mFirst); }
  ConstIterator end() const noexcept { return ConstIterator(nullptr); }

  // Removes the entry at the iterator; gives the iterator to the entry after it.
  Iterator Remove(Iterator position) {
    Entry* entry = position.mEntry;
    if (!ZOLVA_ASSERT(entry != _null)) return end();
    Entry* next = entry->mNext;
    Destroy(entry);
    return Iterator(next);
  }

private:
  // The bucket's head slot for key; null when the divisor is 0 or the buckets are missing.
  Entry** Bucket(const Key& key, bool create) const {
    _dword divisor = mDivisor;
    if (!ZOLVA_ASSERT(divisor > 0)) return nullptr;
    if (mBuckets == nullptr) {
      if (!create || divisor > 0x7FFFFFFE / sizeof(Entry*)) return nullptr;
      mBuckets = static_cast<Entry**>(Allocate(_dword(divisor * sizeof(Entry*))));
      if (mBuckets == nullptr) return nullptr;
      FillBytes(mBuckets, 0, _dword(divisor * sizeof(Entry*)));
    }
    return &mBuckets[Traits::Number(key) % divisor];
  }

  Entry* FindEntry(const Key& key) const {
    if (mBuckets == nullptr) return nullptr;
    Entry** slot = Bucket(key, false);
    if (slot == nullptr) return nullptr;
    for (Entry* entry = *slot; entry != nullptr; entry = entry->mBucketNext) {
      if (Traits::Less(entry->key, key)) continue;
      return Traits::Less(key, entry->key) ? nullptr : entry;
    }
    return nullptr;
  }

  void Destroy(Entry* entry) {
    Entry** slot = Bucket(entry->key, false);
    while (slot != nullptr && *slot != nullptr && *slot != entry) slot = &(*slot)->mBucketNext;
    if (slot != nullptr && *slot == entry) *slot = entry->mBucketNext;
    if (entry->mPrev != nullptr)
      entry->mPrev->mNext = entry->mNext;
    else
      mFirst = entry->mNext;
    if (entry->mNext != nullptr)
      entry->mNext->mPrev = entry->mPrev;
    else
      mLast = entry->mPrev;
    mNumber--;
    entry->~Entry();
    Free(entry);
  }

  void CopyEntries(const Hash& other) {
    for (const Entry* entry = other.mFirst; entry != nullptr; entry = entry->mNext) Insert(entry->key, entry->value);
  }

  _dword mDivisor = kDefaultDivisor;
  mutable Entry** mBuckets = nullptr;
  _dword mNumber = 0;
  Entry* mFirst = nullptr;
  Entry* mLast = nullptr;
};

} // namespace Zolva
