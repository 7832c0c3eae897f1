#pragma once
// KeyIndex: a flat map from 128-bit name keys to entry numbers (open addressing, linear
// probing). Tables of many thousand resources are filled and searched by key on hot paths;
// one array of cells instead of a node per entry keeps that free of per-entry allocation.
#include "Storage/StorageTypes.h"
#include <cstddef>
#include <vector>

namespace Zolva {

class KeyIndex {
public:
  static constexpr _dword kNone = 0xFFFFFFFF;

  // The number stored under `key`, or kNone.
  _dword Find(const NameKey& key) const {
    if (mCount == 0) return kNone;
    for (size_t at = Home(key);; at = (at + 1) & mMask) {
      const Cell& cell = mCells[at];
      if (cell.mNumber == kNone) return kNone;
      if (cell.mKey == key) return cell.mNumber;
    }
  }

  // Stores `number` (not kNone) under `key`, replacing what was there.
  void Set(const NameKey& key, _dword number) {
    if ((mCount + 1) * 4 > mCells.size() * 3) Grow(mCount + 1);
    size_t at = Home(key);
    while (mCells[at].mNumber != kNone && mCells[at].mKey != key) at = (at + 1) & mMask;
    if (mCells[at].mNumber == kNone) ++mCount;
    mCells[at].mKey = key;
    mCells[at].mNumber = number;
  }

  bool Remove(const NameKey& key) {
    if (mCount == 0) return false;
    size_t at = Home(key);
    while (mCells[at].mKey != key || mCells[at].mNumber == kNone) {
      if (mCells[at].mNumber == kNone) return false;
      at = (at + 1) & mMask;
    }
    // Backward shift: pull later cells of the probe run into the hole, so no tombstones.
    size_t hole = at;
    for (size_t next = (hole + 1) & mMask; mCells[next].mNumber != kNone; next = (next + 1) & mMask) {
      size_t home = Home(mCells[next].mKey);
      // The cell may move to the hole when its home is not inside (hole, next].
      if (((next - home) & mMask) >= ((next - hole) & mMask)) {
        mCells[hole] = mCells[next];
        hole = next;
      }
    }
    mCells[hole].mNumber = kNone;
    --mCount;
    return true;
  }

  // Makes room for `count` keys without growing again.
  void Reserve(size_t count) {
    if (count * 4 > mCells.size() * 3) Grow(count);
  }

  void Clear() {
    mCells.clear();
    mMask = 0;
    mCount = 0;
  }
  size_t Count() const { return mCount; }

private:
  struct Cell {
    NameKey mKey;
    _dword mNumber = kNone;
  };

  size_t Home(const NameKey& key) const {
    // The key words are hashes already; mixing two of them spreads any table size.
    _qword mixed = ((_qword(key.mWords[1]) << 32) | key.mWords[0]) ^ (_qword(key.mWords[2]) << 16);
    mixed *= 0x9E3779B97F4A7C15ull;
    return size_t(mixed >> 32) & mMask;
  }

  void Grow(size_t count) {
    size_t size = 16;
    while (size * 3 < count * 4) size *= 2;
    std::vector<Cell> old;
    old.swap(mCells);
    mCells.assign(size, Cell());
    mMask = size - 1;
    mCount = 0;
    for (const Cell& cell : old)
      if (cell.mNumber != kNone) Set(cell.mKey, cell.mNumber);
  }

  std::vector<Cell> mCells;
  size_t mMask = 0;
  size_t mCount = 0;
};

} // namespace Zolva
