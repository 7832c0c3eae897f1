#pragma once
// ManifestTable: the data of a resource manifest (also the name map of a folder archive):
// entries keyed by the 128-bit name key in insertion order, the group names, the version,
// the total size of the pack the entries describe and a base path.
//
// A manifest lists every resource of a build (a hundred thousand entries is ordinary), and the
// binary form exists to load fast: entries live in one array, found through a flat key index,
// their names in a shared text store and their groups as numbers into the group list, so
// loading allocates per block of entries rather than per entry.
#include "Storage/KeyIndex.h"
#include "Storage/StorageTypes.h"
#include <memory>
#include <string_view>
#include <unordered_map>
#include <string>
#include <vector>

namespace Zolva {

class MemoryBlock;

struct ManifestEntry {
  const char16_t* mName = nullptr; // normalized, in the table's text store; null: removed
  NameKey mKey;
  int mLength = -1; // -1: unknown
  int mOffset = -1; // -1: not inside a pack file
  ResourceInfo mInfo;
  _dword mGroup = 0; // index into the group list
  _dword mNameLength = 0;
};

// Terminated texts kept until Clear, in blocks that never move, so their pointers stay valid
// while the table grows.
class TextStore {
public:
  const char16_t* Add(const char16_t* text, size_t length);
  void Clear();

private:
  static constexpr size_t kBlockUnits = 32768;
  std::vector<std::unique_ptr<char16_t[]>> mBlocks;
  size_t mUsed = kBlockUnits; // units used in the last block (full: none yet)
};

class ManifestTable {
public:
  _dword mVersion = 0;
  _dword mTotalSize = 0;
  WString mBase;

  void Clear();
  // Updates the entry with the name's key or appends one; the group joins the list when new
  // and the total size grows to cover offset + length.
  void Set(const char16_t* name, int length, int offset, const ResourceInfo& info, const char16_t* group);
  const ManifestEntry* Find(const char16_t* name) const;
  bool Remove(const char16_t* name);
  bool HasGroup(const char16_t* group) const;
  void AddGroup(const char16_t* group);

  _dword Count() const { return mLive; }
  _dword GroupCount() const { return _dword(mGroups.size()); }
  // Empty text for an index out of range.
  WString GetGroup(_dword index) const { return index < mGroups.size() ? mGroups[index] : WString(); }
  const char16_t* GroupOf(const ManifestEntry& entry) const { return mGroups[entry.mGroup]; }
  // Entries in insertion order: positions 0 .. Positions() - 1, null at removed ones.
  _dword Positions() const { return _dword(mEntries.size()); }
  const ManifestEntry* AtPosition(_dword position) const {
    return position < mEntries.size() && mEntries[position].mName != nullptr ? &mEntries[position] : nullptr;
  }

  // The two stored forms. Both clear the table first; LoadBinary only when the magic matches.
  static bool HasBinaryMagic(const MemoryBlock& block);
  bool LoadBinary(const MemoryBlock& block);
  bool LoadText(const MemoryBlock& block);
  // Any form, expanded first when compressed. True when at least one entry was loaded.
  bool Load(const MemoryBlock& block);
  bool SaveText(const char16_t* path) const;
  // The text form's bytes, as SaveText writes them.
  std::string FormatText() const;
  // False (and the block unchanged) when an entry cannot be written so that readers get it
  // back: an empty name or group is read as the end of the list, a longer one than readers
  // keep is cut, and a zero unit ends it early.
  bool SaveBinary(MemoryBlock& block) const;

private:
  // Set with the name already normalized and the group given with its length.
  void SetNormalized(const char16_t* name, size_t nameLength, const NameKey& key, int length, int offset,
                     const ResourceInfo& info, const char16_t* group, size_t groupLength);
  _dword GroupIndex(const char16_t* group, size_t length);
  // Drops removed entries once they outnumber the live ones.
  void Compact();

  std::vector<ManifestEntry> mEntries; // insertion order
  KeyIndex mIndex; // key → position in mEntries
  TextStore mNames;
  _dword mLive = 0;
  std::vector<WString> mGroups;
  std::unordered_map<std::u16string_view, _dword> mGroupIndex; // views into mGroups' texts
  _dword mLastGroup = KeyIndex::kNone; // consecutive entries mostly share a group
};

} // namespace Zolva
