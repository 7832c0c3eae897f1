#pragma once
// HashArchive (kind 2): the hashed single-file pack. Resources are found by the 96-bit key of
// their normalized name; names live only inside the chunks, scrambled. Freed space is kept in
// a free list and reused, a free tail shrinks the file, and a read-only base file can sit under
// a writable file that holds replacements and deletion markers.
//
// Every change is written to the file at once and ordered so that an interrupted process
// leaves each resource with its old or its new content: new bytes go to free space first and a
// single slot write switches to them. Slots whose chunk lies outside the file or overlaps a
// chunk already accepted are ignored (and logged) when a file is opened, so a damaged table can
// never make a write land on live data.
#include "Storage/KeyIndex.h"
#include "Storage/PackArchive.h"
#include <vector>

namespace Zolva {

inline constexpr _dword _CHUNK_USE_CODE = 0x00455355; // "USE"
inline constexpr _dword _CHUNK_DEL_CODE = 0x004C4544; // "DEL"
inline constexpr _dword _CHUNK_NOT_CODE = 0x00544F4E; // "NOT"
inline constexpr _dword _PACK_TOKEN = 0x00485350; // "PSH"

// One item slot, kept plain in memory (72 bytes scrambled in the file).
struct HashSlot {
  _dword mMagicCode = 0;
  _dword mChunkOffset = 0;
  _dword mChunkLength = 0;
  _dword mDataOffset = 0;
  _dword mDataLength = 0;
  _dword mCompressed = 0;
  _dword mNameOffset = 0;
  _dword mNameBytes = 0;
  _dword mNameKey = 0;
  _dword mKey[3] = {0, 0, 0};
  _dword mSourceFile = 0; // in memory: 0 read through the writable file, 1 through the read-only one
  _dword mReserved = 0;
  ResourceInfo mInfo;
};

inline constexpr _dword kHashSlotSize = 72;
inline constexpr _dword kHashHeaderSize = 40;
inline constexpr _dword kHashMinItems = 64;
inline constexpr _dword kHashMaxItems = 65536;

// The key byte of the slot at table byte position `position` (index × 72).
_byte HashSlotScrambleKey(_dword position);
void EncodeHashSlot(const HashSlot& slot, _dword index, _byte out[kHashSlotSize]);
HashSlot DecodeHashSlot(const _byte in[kHashSlotSize], _dword index);

class HashArchive : public PackArchive {
public:
  HashArchive(Lock* lock, const char16_t* root, const PackKey* key = nullptr);
  ~HashArchive() override;

  bool Create(const char16_t* path, _dword itemCount);
  bool Open(const char16_t* path, bool writable, _dword headerOffset, _dword length);
  // The base read-only first, then the writable file; both must open.
  bool OpenLayered(const char16_t* writablePath, const char16_t* basePath, _dword writableHeaderOffset,
                   _dword writableLength, _dword baseHeaderOffset, _dword baseLength);
  bool CreateLayered(const char16_t* newPath, const char16_t* basePath, _dword itemCount, _dword baseHeaderOffset,
                     _dword baseLength);

  _dword GetType() const override { return _ARCHIVE_HASH; }
  void SetVersion(_dword version) override;
  IDataStream* OpenStream(const char16_t* name) override;
  bool Write(const char16_t* name, const void* data, _dword length, const ResourceInfo& info) override;
  bool Delete(const char16_t* name) override;
  bool GetInfo(const char16_t* name, _dword& size, ResourceInfo& info) override;
  bool Exists(const char16_t* name) override;
  int Enumerate(EnumerateResourceCallback callback, void* user1, void* user2) override;

  // Inspection for tools and tests.
  _dword GetSlotCount() const { return _dword(mSlots.size()); }
  const HashSlot* GetWritableSlot(_dword index) const { return index < mSlots.size() ? &mSlots[index] : nullptr; }
  _dword GetFreeCount() const { return _dword(mFreeItems.size()); }
  _dword GetIgnoredCount() const { return mIgnoredCount; }
  // Slots refused when the files were opened (damaged: a chunk outside the file, overlapping
  // another, or an unknown magic code). Their resources cannot be read.
  struct RefusedSlot {
    _dword mSource; // 0 writable file, 1 read-only file
    _dword mIndex;
    HashSlot mSlot;
  };
  const std::vector<RefusedSlot>& GetRefusedSlots() const { return mRefused; }
  // The slot a name resolves to (null when absent).
  const HashSlot* FindSlot(const char16_t* name) const;

private:
  struct SlotRef {
    _dword mSource; // 0 writable table, 1 read-only table
    _dword mIndex;
  };
  struct LookupEntry {
    NameKey mKey;
    SlotRef mRef;
    _dword mNext; // position of the next entry with this key, in insertion order (or kNone)
    _dword mLast; // on a key's first entry: position of the key's last entry
    bool mLive;
  };

  bool OpenFile(const char16_t* path, bool writable, _dword headerOffset, _dword length);
  bool ReadTable(File& file, _dword headerOffset, const char16_t* path, bool writable, std::vector<HashSlot>& slots);
  void ClassifySlots(std::vector<HashSlot>& slots, _dword source, _qword tableEnd, _qword fileLength,
                     const char16_t* path);

  HashSlot& SlotOf(const SlotRef& ref) { return ref.mSource == 0 ? mSlots[ref.mIndex] : mReadOnlySlots[ref.mIndex]; }
  const HashSlot& SlotOf(const SlotRef& ref) const {
    return ref.mSource == 0 ? mSlots[ref.mIndex] : mReadOnlySlots[ref.mIndex];
  }
  File& FileOf(_dword source) { return source == 0 ? mFile : mReadOnlyFile; }

  // Lookup table: entries in insertion order, each key's entries chained from its first, and a
  // flat index from key to that first entry (the one a lookup returns).
  void LookupInsert(const NameKey& key, SlotRef ref);
  const LookupEntry* LookupFirst(const NameKey& key) const;
  bool LookupRemove(const NameKey& key, const SlotRef& ref);
  bool LookupRemoveFirst(const NameKey& key);
  std::vector<SlotRef> LookupAll(const NameKey& key) const;
  // Drops removed entries once they outnumber the live ones.
  void LookupCompact();

  bool WriteSlot(_dword index);
  bool WriteChunk(_dword chunkOffset, _dword chunkLength, const WString& normalized, _dword nameKey, const void* data,
                  _dword length);
  // Finds a slot for a chunk of `size` bytes; the slot's chunk offset is 0 when the chunk must
  // be appended. false when the table is full.
  bool Allocate(_dword size, _dword& slotIndex);
  // Whether the slot spans a page boundary of the file (see the definition).
  bool SlotIsFragile(_dword index) const;
  bool FindUnusedSlot(_dword& slotIndex);
  // Gives the chunk (offset, length) to the free list, using slot `carrier` (which holds no
  // live data) to describe it when needed, and writes every changed slot. With kNoSlot the
  // chunk can only join a free neighbour; otherwise its bytes stay undescribed.
  bool ReleaseChunk(_dword carrier, _dword offset, _dword length, bool persist);
  // Writes a new chunk where `place` says (chunk offset 0: at the end of the file) and fills a
  // copy of `place` for it (not yet written to the table).
  bool PlaceChunk(const HashSlot& place, _dword magic, const WString& normalized, const NameKey& key, const void* data,
                  _dword length, const ResourceInfo& info, HashSlot& filled);
  bool WriteNew(_dword magic, const WString& normalized, const NameKey& key, const void* data, _dword length,
                const ResourceInfo& info, _dword& slotIndex);
  bool ReleaseWritableEntry(_dword index);
  // A marker that hides the base file's resources of the name; drops them from the lookup.
  bool HideBase(const WString& normalized, const NameKey& key, const std::vector<SlotRef>& refs);
  // The replacement of a full table: the new chunk is cut from a free chunk touching the old one.
  bool ReplaceBesideFreeNeighbour(_dword target, _dword size, const WString& normalized, const NameKey& key,
                                  const void* data, _dword length, const ResourceInfo& info);
  // Lets free chunks of a file of its own grow over neighbouring bytes that no slot describes
  // (left by an interrupted write); in memory only.
  void ReclaimUndescribedBytes(const std::vector<HashSlot>& slots, _qword tableEnd, _qword fileLength);

  // Whether no slot other than a free one describes bytes at or after `position`.
  bool NothingDescribedFrom(_qword position) const;

  static constexpr _dword kNoSlot = 0xFFFFFFFF;

  std::vector<HashSlot> mSlots; // the writable table
  std::vector<_byte> mIgnored; // writable slots refused at open: never reused or written
  std::vector<HashSlot> mReadOnlySlots;
  std::vector<_dword> mFreeItems; // writable slot indices, sorted by chunk offset
  _dword mCursor = 0;
  bool mWritableLoaded = false;
  _dword mReadOnlyHeaderOffset = 0;
  _dword mIgnoredCount = 0;
  std::vector<RefusedSlot> mRefused;
  // End of the furthest chunk a refused writable slot claims: new chunks go after it, so that a
  // file that grows back (a cut tail) never lets a refused slot claim a later write's bytes.
  _qword mRefusedEnd = 0;
  bool mUndescribedTail = false; // the file ends in bytes no slot describes (an interrupted append)
  std::vector<LookupEntry> mLookupOrder; // removed entries stay as holes until compacted
  _dword mLookupLive = 0;
  KeyIndex mLookup; // key → position of its first entry
};

} // namespace Zolva
