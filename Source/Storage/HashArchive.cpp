/*
 * Reads and updates a pack archive made of a header, a fixed-size table of scrambled slots, and
 * the chunks those slots point at. A writable file (source 0) may be layered over a read-only base
 * file (source 1). Both tables are loaded, checked by ClassifySlots and indexed by name key in a
 * lookup whose chains keep insertion order, so a key's first entry is the one readers get.
 * Deletion markers in the writable file hide base resources. Free chunks live in slots listed in
 * mFreeItems in file order. Updates are ordered so that one slot write switches a resource from
 * old bytes to new.
 */
#include "Storage/HashArchive.h"
#include "Storage/DataStream.h"
#include "Storage/LockScope.h"
#include "Storage/PackKey.h"
#include "Storage/ResourceNames.h"
#include "Storage/StorageContext.h"
#include "Common/Assert.h"
#include "Common/Compression.h"
#include "Common/Output.h"
#include <algorithm>
#include <map>
#include <random>

namespace Zolva {

namespace {

// The slot-scrambling constant C of the pack format: every slot is XORed with
// (sum of the bytes of its table position + C) mod 256. Writers and readers must agree on it,
// so it must never change.
constexpr _byte kSlotScrambleConstant = 0xA7;

// Little-endian 32-bit read and write; every header, slot and chunk-header field uses this byte
// order.
_dword GetU32(const _byte* p) {
  return _dword(p[0]) | (_dword(p[1]) << 8) | (_dword(p[2]) << 16) | (_dword(p[3]) << 24);
}
void PutU32(_byte* p, _dword v) {
  p[0] = _byte(v);
  p[1] = _byte(v >> 8);
  p[2] = _byte(v >> 16);
  p[3] = _byte(v >> 24);
}

// The result lies in 1..255, so it is never 0, and a name XORed with it never keeps its plain
// bytes.
_dword RandomNameKey() {
  static std::minstd_rand generator{std::random_device{}()};
  return _dword(generator() % 255) + 1;
}

// The table follows the header at headerOffset. The sum is 64-bit, so a large index past a high
// header offset cannot wrap.
_qword SlotPosition(_dword headerOffset, _dword index) {
  return _qword(headerOffset) + kHashHeaderSize + _qword(index) * kHashSlotSize;
}

} // namespace

// Callers pass a position relative to the table's start (index times slot size), not to the file.
// Example: position 0x0148 gives 0x48 + 0x01 + 0xA7 = 0xF0, with the sum reduced modulo 256 by the
// _byte conversion.
_byte HashSlotScrambleKey(_dword position) {
  return _byte((position & 0xFF) + ((position >> 8) & 0xFF) + ((position >> 16) & 0xFF) + ((position >> 24) & 0xFF) +
               kSlotScrambleConstant);
}

// Fields go out in the order DecodeHashSlot reads them back, then every byte is XORed with the
// single key of the slot's position. Source file and reserved are written as 0, whatever they hold
// in memory.
void EncodeHashSlot(const HashSlot& slot, _dword index, _byte out[kHashSlotSize]) {
  const _dword fields[14] = {slot.mMagicCode,
                             slot.mChunkOffset,
                             slot.mChunkLength,
                             slot.mDataOffset,
                             slot.mDataLength,
                             slot.mCompressed,
                             slot.mNameOffset,
                             slot.mNameBytes,
                             slot.mNameKey,
                             slot.mKey[0],
                             slot.mKey[1],
                             slot.mKey[2],
                             0,
                             0}; // source file and reserved are 0 in the file
  for (int i = 0; i < 14; ++i) PutU32(out + 4 * i, fields[i]);
  for (int i = 0; i < 4; ++i) PutU32(out + 56 + 4 * i, slot.mInfo.words[i]);
  _byte key = HashSlotScrambleKey(index * kHashSlotSize);
  for (_dword i = 0; i < kHashSlotSize; ++i) out[i] ^= key;
}

// The same position key undoes the XOR. ClassifySlots later overwrites mSourceFile with the file
// the slot came from.
HashSlot DecodeHashSlot(const _byte in[kHashSlotSize], _dword index) {
  _byte plain[kHashSlotSize];
  _byte key = HashSlotScrambleKey(index * kHashSlotSize);
  for (_dword i = 0; i < kHashSlotSize; ++i) plain[i] = in[i] ^ key;
  HashSlot slot;
  slot.mMagicCode = GetU32(plain + 0);
  slot.mChunkOffset = GetU32(plain + 4);
  slot.mChunkLength = GetU32(plain + 8);
  slot.mDataOffset = GetU32(plain + 12);
  slot.mDataLength = GetU32(plain + 16);
  slot.mCompressed = GetU32(plain + 20);
  slot.mNameOffset = GetU32(plain + 24);
  slot.mNameBytes = GetU32(plain + 28);
  slot.mNameKey = GetU32(plain + 32);
  for (int i = 0; i < 3; ++i) slot.mKey[i] = GetU32(plain + 36 + 4 * i);
  slot.mSourceFile = GetU32(plain + 48);
  slot.mReserved = GetU32(plain + 52);
  for (int i = 0; i < 4; ++i) slot.mInfo.words[i] = GetU32(plain + 56 + 4 * i);
  return slot;
}

namespace {
// Slots keep only three key words; Write refuses keys with a non-zero fourth word, so this key
// equals the one lookups compute.
NameKey KeyOfSlot(const HashSlot& slot) {
  NameKey key;
  key.mWords[0] = slot.mKey[0];
  key.mWords[1] = slot.mKey[1];
  key.mWords[2] = slot.mKey[2];
  return key;
}
} // namespace

HashArchive::HashArchive(Lock* lock, const char16_t* root, const PackKey* key) : PackArchive(lock, root, key) {}

HashArchive::~HashArchive() {
  // ReadTable zeroes this flag area on every writable open, so a file still zero there was not
  // closed through this destructor.
  if (mWritableLoaded && mWritable && mFile.IsOpen()) {
    // The package flag tells outside tools that the file was closed cleanly.
    _byte flag[24] = {};
    PutU32(flag, _PACK_TOKEN);
    if (mFile.Seek(_int64(mHeaderOffset) + 12)) mFile.Write(flag, 20);
  }
  mFile.Close();
  mReadOnlyFile.Close();
}

// ---- lookup table ---------------------------------------------------------------------------

void HashArchive::LookupInsert(const NameKey& key, SlotRef ref) {
  // Entries are only appended, and only LookupCompact reorders them. The key's first entry holds
  // the chain tail in mLast, so an append costs constant time. Example: inserting A then B for one
  // key gives positions 0 and 1, with order[0].mNext = 1 and order[0].mLast = 1; LookupFirst still
  // returns A.
  const _dword position = _dword(mLookupOrder.size());
  mLookupOrder.push_back(LookupEntry{key, ref, KeyIndex::kNone, position, true});
  ++mLookupLive;
  const _dword first = mLookup.Find(key);
  if (first == KeyIndex::kNone) {
    mLookup.Set(key, position);
    return;
  }
  mLookupOrder[mLookupOrder[first].mLast].mNext = position;
  mLookupOrder[first].mLast = position;
}

// The pointer goes into mLookupOrder, so any insert, or a compaction started by LookupRemove,
// invalidates it.
const HashArchive::LookupEntry* HashArchive::LookupFirst(const NameKey& key) const {
  _dword at = mLookup.Find(key);
  return at == KeyIndex::kNone ? nullptr : &mLookupOrder[at];
}

// Refs are copied out in chain order, so callers may remove entries while walking the result.
std::vector<HashArchive::SlotRef> HashArchive::LookupAll(const NameKey& key) const {
  std::vector<SlotRef> refs;
  for (_dword at = mLookup.Find(key); at != KeyIndex::kNone; at = mLookupOrder[at].mNext)
    refs.push_back(mLookupOrder[at].mRef);
  return refs;
}

// An entry matches on source and slot index, so only that slot's entry goes when several slots
// share a key.
bool HashArchive::LookupRemove(const NameKey& key, const SlotRef& ref) {
  const _dword first = mLookup.Find(key);
  _dword previous = KeyIndex::kNone;
  for (_dword at = first; at != KeyIndex::kNone; previous = at, at = mLookupOrder[at].mNext) {
    LookupEntry& entry = mLookupOrder[at];
    if (entry.mRef.mSource != ref.mSource || entry.mRef.mIndex != ref.mIndex) continue;
    if (previous == KeyIndex::kNone) {
      // The key's first entry: the next one (if any) takes over the chain.
      if (entry.mNext == KeyIndex::kNone) {
        mLookup.Remove(key);
      } else {
        mLookupOrder[entry.mNext].mLast = entry.mLast;
        mLookup.Set(key, entry.mNext);
      }
    } else {
      mLookupOrder[previous].mNext = entry.mNext;
      // When the tail is removed, the first entry's mLast must step back; otherwise the next
      // insert would link after a dead entry.
      if (mLookupOrder[first].mLast == at) mLookupOrder[first].mLast = previous;
    }
    entry.mLive = false;
    entry.mNext = KeyIndex::kNone;
    --mLookupLive;
    // Compacts once dead entries outnumber live ones: 10 entries with 4 live gives 6 > 4.
    if (mLookupOrder.size() - mLookupLive > mLookupLive) LookupCompact();
    return true;
  }
  return false;
}

bool HashArchive::LookupRemoveFirst(const NameKey& key) {
  const LookupEntry* first = LookupFirst(key);
  if (first == nullptr) return false;
  // The ref is copied because LookupRemove may compact mLookupOrder and leave first dangling.
  SlotRef ref = first->mRef;
  return LookupRemove(key, ref);
}

// Live entries are reinserted in their old order, so every chain keeps its order and each key's
// first entry stays first.
void HashArchive::LookupCompact() {
  std::vector<LookupEntry> entries;
  entries.swap(mLookupOrder);
  mLookup.Clear();
  mLookupLive = 0;
  mLookupOrder.reserve(entries.size() / 2 + 1);
  for (const LookupEntry& entry : entries)
    if (entry.mLive) LookupInsert(entry.mKey, entry.mRef);
}

// ---- create and open ------------------------------------------------------------------------

bool HashArchive::Create(const char16_t* path, _dword itemCount) {
  // The count is clamped to the format's limits, so even 0 makes a valid table.
  _dword count = std::clamp<_dword>(itemCount, kHashMinItems, kHashMaxItems);
  if (!mFile.Create(path)) return false;
  mWritable = true;
  mReadOnly = false;
  mHeaderOffset = 0;
  mVersion = 0;
  // Header and table go out in one write. The flag area at 12..35 stays zero until the destructor
  // writes the token.
  std::vector<_byte> image(kHashHeaderSize + _qword(count) * kHashSlotSize, 0);
  PutU32(image.data() + 0, _PACK_TOKEN);
  PutU32(image.data() + 4, 1);
  PutU32(image.data() + 8, 0);
  PutU32(image.data() + 36, count);
  mSlots.assign(count, HashSlot());
  mIgnored.assign(count, 0);
  for (_dword i = 0; i < count; ++i) {
    // Every slot starts as not used, with chunk offset 0, which is what FindUnusedSlot looks for.
    mSlots[i].mMagicCode = _CHUNK_NOT_CODE;
    EncodeHashSlot(mSlots[i], i, image.data() + kHashHeaderSize + _qword(i) * kHashSlotSize);
  }
  if (!mFile.Write(image.data(), _dword(image.size()))) return false;
  mFreeItems.clear();
  mCursor = 0;
  mWritableLoaded = true;
  return true;
}

bool HashArchive::Open(const char16_t* path, bool writable, _dword headerOffset, _dword length) {
  return OpenFile(path, writable, headerOffset, length);
}

bool HashArchive::OpenLayered(const char16_t* writablePath, const char16_t* basePath, _dword writableHeaderOffset,
                              _dword writableLength, _dword baseHeaderOffset, _dword baseLength) {
  // The base opens first, so OpenFile sees it open and requires the top file to open for update,
  // with no read-only fallback.
  if (!OpenFile(basePath, false, baseHeaderOffset, baseLength)) return false;
  return OpenFile(writablePath, true, writableHeaderOffset, writableLength);
}

bool HashArchive::CreateLayered(const char16_t* newPath, const char16_t* basePath, _dword itemCount,
                                _dword baseHeaderOffset, _dword baseLength) {
  if (!OpenFile(basePath, false, baseHeaderOffset, baseLength)) return false;
  return Create(newPath, itemCount);
}

bool HashArchive::OpenFile(const char16_t* path, bool writable, _dword headerOffset, _dword length) {
  // A writable file over an open base cannot fall back to reading, because mReadOnlyFile is
  // already in use.
  bool layeredTop = writable && mReadOnlyFile.IsOpen();
  File* file = nullptr;
  if (writable && mFile.OpenUpdate(path)) {
    file = &mFile;
  } else if (!layeredTop && mReadOnlyFile.OpenRead(path)) {
    // A file that cannot be written is served read-only.
    file = &mReadOnlyFile;
    writable = false;
  } else {
    OutputFailure(u"[RM] Open archive file failed: %ls", path);
    return false;
  }
  mLength = length;
  if (writable) {
    mHeaderOffset = headerOffset;
    mWritable = true;
    mReadOnly = false;
  } else {
    mReadOnlyHeaderOffset = headerOffset;
    // The archive counts as read-only only while no writable file is open.
    if (!mFile.IsOpen()) {
      mWritable = false;
      mReadOnly = true;
    }
  }
  std::vector<HashSlot> slots;
  if (!ReadTable(*file, headerOffset, path, writable, slots)) return false;
  _qword tableEnd = SlotPosition(headerOffset, _dword(slots.size()));
  _qword fileLength = file->GetSize();
  if (writable) {
    mSlots = std::move(slots);
    mIgnored.assign(mSlots.size(), 0);
    mFreeItems.clear();
    mCursor = 0;
    mWritableLoaded = true;
    // In a layered open the base is classified first. Its entries therefore head their keys'
    // chains, which is what lets a writable marker remove them.
    ClassifySlots(mSlots, 0, tableEnd, fileLength, path);
  } else {
    mReadOnlySlots = std::move(slots);
    ClassifySlots(mReadOnlySlots, 1, tableEnd, fileLength, path);
  }
  return true;
}

bool HashArchive::ReadTable(File& file, _dword headerOffset, const char16_t* path, bool writable,
                            std::vector<HashSlot>& slots) {
  _byte head[kHashHeaderSize];
  // Each header part is read in its own step, so the failure message names the part that is
  // missing.
  if (!file.Seek(headerOffset) || !file.Read(head, 8)) {
    OutputFailure(u"[RM] Can't read file token: %ls", path);
    return false;
  }
  _dword token = GetU32(head), format = GetU32(head + 4);
  if (token != _PACK_TOKEN || format != 1) {
    OutputFailure(u"[RM] Magic error: %ls 0x%x 0x%x", path, token, format);
    return false;
  }
  if (!file.Read(head + 8, 4)) {
    OutputFailure(u"[RM] Read version failed: %ls", path);
    return false;
  }
  // Each call overwrites mVersion, so a layered open keeps the version of the writable file, which
  // opens last.
  mVersion = GetU32(head + 8);
  if (!file.Read(head + 12, 24)) {
    OutputFailure(u"[RM] Read reserved failed: %ls", path);
    return false;
  }
  if (writable) {
    _byte zeros[24] = {};
    // Zeroing the flag area marks the file as in use until the destructor writes the token back.
    if (!file.Seek(_int64(headerOffset) + 12) || !file.Write(zeros, 24)) {
      OutputFailure(u"[RM] Clear package flag failed: %ls", path);
      return false;
    }
  }
  // The explicit seek to the count at +36 makes the position independent of whether the flag area
  // was just written.
  if (!file.Seek(_int64(headerOffset) + 36) || !file.Read(head + 36, 4)) {
    OutputFailure(u"[RM] Read max file item count failed: %ls", path);
    return false;
  }
  _dword count = GetU32(head + 36);
  // The count is checked before the table is allocated, which bounds the read to kHashMaxItems
  // slots.
  if (count < kHashMinItems || count > kHashMaxItems) {
    OutputFailure(u"[RM] Max file item count error: %ls 0x%x", path, count);
    return false;
  }
  std::vector<_byte> table(_qword(count) * kHashSlotSize);
  if (!file.Read(table.data(), _dword(table.size()))) {
    OutputFailure(u"[RM] Read file items failed: %ls", path);
    return false;
  }
  slots.resize(count);
  for (_dword i = 0; i < count; ++i) slots[i] = DecodeHashSlot(table.data() + _qword(i) * kHashSlotSize, i);
  return true;
}

void HashArchive::ClassifySlots(std::vector<HashSlot>& slots, _dword source, _qword tableEnd, _qword fileLength,
                                const char16_t* path) {
  // Chunks accepted so far, start → end. Live resources are accepted first, then deletion
  // markers, then free chunks, so a damaged free slot can never claim live bytes.
  std::map<_qword, _qword> accepted;
  // Accepted chunks never overlap each other, so only the first chunk starting at or after start,
  // and the one before it, need checking. Example: with {100→200} accepted, [150,250) overlaps
  // because the earlier chunk ends at 200 > 150.
  auto overlaps = [&accepted](_qword start, _qword end) {
    auto next = accepted.lower_bound(start);
    if (next != accepted.end() && next->first < end) return true;
    if (next != accepted.begin() && std::prev(next)->second > start) return true;
    return false;
  };
  auto chunkIsSound = [&](const HashSlot& slot, bool holdsName) {
    _qword start = slot.mChunkOffset, end = start + slot.mChunkLength;
    // A chunk must start past the table, end inside the file and be non-empty. For resources and
    // markers, the 16-byte chunk header comes first, the name directly follows it and the data
    // directly follows the name, all inside the chunk.
    if (start < tableEnd || end > fileLength || slot.mChunkLength == 0) return false;
    if (holdsName) {
      if (slot.mChunkLength < 16 || slot.mNameOffset != start + 16) return false;
      if (_qword(slot.mDataOffset) != _qword(slot.mNameOffset) + slot.mNameBytes) return false;
      if (_qword(slot.mDataOffset) + slot.mDataLength > end) return false;
    }
    return !overlaps(start, end);
  };
  auto refuse = [&](_dword index) {
    const HashSlot& slot = slots[index];
    OutputFailure(u"[RM] Invalid chunk of slot 0x%x (offset 0x%x, length 0x%x) ignored: %ls", index * kHashSlotSize,
                  slot.mChunkOffset, slot.mChunkLength, path);
    // Only writable slots are marked ignored, which keeps WriteSlot and FindUnusedSlot off them.
    // mRefusedEnd records the furthest byte they claim, so appended chunks start beyond it.
    if (source == 0) {
      mIgnored[index] = 1;
      if (slot.mChunkOffset >= tableEnd)
        mRefusedEnd = std::max<_qword>(mRefusedEnd, _qword(slot.mChunkOffset) + slot.mChunkLength);
    }
    mRefused.push_back(RefusedSlot{source, index, slot});
    ++mIgnoredCount;
  };
  const _dword count = _dword(slots.size());
  std::vector<_byte> sound(count, 0);
  for (_dword magic : {_CHUNK_USE_CODE, _CHUNK_DEL_CODE, _dword(0)}) {
    // Free space in the base file is never reused, so its free slots are not checked.
    if (magic == 0 && source != 0) break;
    for (_dword i = 0; i < count; ++i) {
      HashSlot& slot = slots[i];
      if (slot.mMagicCode != magic) continue;
      // A free slot with chunk offset 0 is simply unused and claims no bytes.
      if (magic == 0 && slot.mChunkOffset == 0) continue; // unused
      if (!chunkIsSound(slot, magic != 0)) {
        refuse(i);
        continue;
      }
      accepted.emplace(_qword(slot.mChunkOffset), _qword(slot.mChunkOffset) + slot.mChunkLength);
      sound[i] = 1;
    }
  }
  // Sound live slots enter the lookup in slot order. A sound marker removes the first entry of its
  // key, which is a base entry or a writable one at a lower index. Sound free chunks of the
  // writable file join the free list in memory only.
  for (_dword i = 0; i < count; ++i) {
    HashSlot& slot = slots[i];
    slot.mSourceFile = source;
    if (slot.mMagicCode == _CHUNK_USE_CODE) {
      if (sound[i]) LookupInsert(KeyOfSlot(slot), SlotRef{source, i});
    } else if (slot.mChunkOffset != 0) {
      if (slot.mMagicCode == _CHUNK_DEL_CODE) {
        if (sound[i]) LookupRemoveFirst(KeyOfSlot(slot));
      } else if (slot.mMagicCode != 0) {
        // A slot with a chunk and an unknown magic code is kept as refused, but it is not added to
        // mIgnoredCount.
        OutputFailure(u"[RM] Invalid magic code 0x%x, offset 0x%x", slot.mMagicCode, i * kHashSlotSize);
        if (source == 0) mIgnored[i] = 1;
        mRefused.push_back(RefusedSlot{source, i, slot});
      } else if (source == 0 && sound[i]) {
        ReleaseChunk(i, slot.mChunkOffset, slot.mChunkLength, false);
      }
    }
  }
  // Undescribed bytes are reclaimed only for a writable file whose header sits at offset 0.
  if (source == 0 && mHeaderOffset == 0) ReclaimUndescribedBytes(slots, tableEnd, fileLength);
}

// Only live and marker chunks of the writable table count; free chunks and unused slots do not.
bool HashArchive::NothingDescribedFrom(_qword position) const {
  for (const HashSlot& slot : mSlots)
    if (slot.mChunkOffset != 0 && slot.mMagicCode != 0 && _qword(slot.mChunkOffset) + slot.mChunkLength > position)
      return false;
  return true;
}

void HashArchive::ReclaimUndescribedBytes(const std::vector<HashSlot>& slots, _qword tableEnd, _qword fileLength) {
  // Every slot with a chunk counts here, refused ones too, so bytes they claim are never treated
  // as undescribed.
  _qword describedEnd = tableEnd;
  for (const HashSlot& slot : slots)
    if (slot.mChunkOffset != 0)
      describedEnd = std::max<_qword>(describedEnd, _qword(slot.mChunkOffset) + slot.mChunkLength);
  // The tail may go once the chunks before it are freed.
  mUndescribedTail = describedEnd < fileLength;
  if (mFreeItems.empty()) return;
  // Bytes a free chunk must not take: every accepted live or marker chunk, and every refused
  // slot that claimed to hold a resource (its bytes are left alone, as on open).
  std::vector<std::pair<_qword, _qword>> blocked;
  for (size_t i = 0; i < slots.size(); ++i) {
    const HashSlot& slot = slots[i];
    if (slot.mChunkOffset == 0 || slot.mMagicCode == 0) continue;
    _qword start = slot.mChunkOffset, end = std::min<_qword>(start + slot.mChunkLength, fileLength);
    if (start < end) blocked.emplace_back(start, end);
  }
  std::sort(blocked.begin(), blocked.end());
  std::vector<_qword> endSoFar(blocked.size()); // the furthest end among blocked[0..i]
  // endSoFar[i] is the furthest end among the first i+1 blocked ranges. A binary search plus one
  // lookup then tells how far anything starting before a point reaches.
  for (size_t i = 0; i < blocked.size(); ++i) endSoFar[i] = std::max(blocked[i].second, i ? endSoFar[i - 1] : 0);
  auto firstStartingAtOrAfter = [&](_qword at) {
    return size_t(std::lower_bound(blocked.begin(), blocked.end(), std::make_pair(at, _qword(0))) - blocked.begin());
  };
  _qword previousEnd = tableEnd;
  // Example: table end 1000, blocked [1000,1200) and [1500,1600), free [1300,1400), file length
  // 1700. Then low = max(1000, 1200) = 1200 and high = 1500, so the free chunk becomes
  // [1200,1500). Growth happens in memory only, and only while the length fits in 32 bits.
  for (size_t f = 0; f < mFreeItems.size(); ++f) {
    HashSlot& free = mSlots[mFreeItems[f]];
    const _qword start = free.mChunkOffset, end = start + free.mChunkLength;
    // Backwards: down to the furthest end of anything starting before this chunk.
    size_t before = firstStartingAtOrAfter(start);
    _qword low = std::max(previousEnd, before ? endSoFar[before - 1] : tableEnd);
    // Forwards: up to the next blocked start or free chunk, unless something starting inside
    // this chunk reaches past its end.
    size_t after = firstStartingAtOrAfter(end);
    _qword high = after < blocked.size() ? blocked[after].first : fileLength;
    // Something starting inside this chunk and ending past it means the bytes ahead are taken, so
    // the chunk does not grow forwards.
    if (after > 0 && endSoFar[after - 1] > end) high = end;
    if (f + 1 < mFreeItems.size()) high = std::min<_qword>(high, mSlots[mFreeItems[f + 1]].mChunkOffset);
    high = std::min(high, fileLength);
    const _qword newStart = std::min(start, low), newEnd = std::max(end, high);
    if (newEnd - newStart <= 0xFFFFFFFFull) {
      free.mChunkOffset = _dword(newStart);
      free.mChunkLength = _dword(newEnd - newStart);
    }
    // previousEnd stops the next free chunk from growing back over this one.
    previousEnd = _qword(free.mChunkOffset) + free.mChunkLength;
  }
  // Chunks that now touch become one; the emptied slots are unused in memory, as on open.
  for (size_t f = 0; f + 1 < mFreeItems.size();) {
    HashSlot& free = mSlots[mFreeItems[f]];
    HashSlot& next = mSlots[mFreeItems[f + 1]];
    const _qword joined = _qword(free.mChunkLength) + next.mChunkLength;
    if (_qword(free.mChunkOffset) + free.mChunkLength == next.mChunkOffset && joined <= 0xFFFFFFFFull) {
      free.mChunkLength = _dword(joined);
      next = HashSlot();
      mFreeItems.erase(mFreeItems.begin() + long(f + 1));
    } else {
      ++f;
    }
  }
}

// ---- slot and chunk writing -----------------------------------------------------------------

bool HashArchive::WriteSlot(_dword index) {
  // Out-of-range and ignored slots are never written, so a refused slot's bytes stay on disk as
  // they were found.
  if (index >= mSlots.size() || mIgnored[index]) return false;
  _byte bytes[kHashSlotSize];
  EncodeHashSlot(mSlots[index], index, bytes);
  return mFile.Seek(_int64(SlotPosition(mHeaderOffset, index))) && mFile.Write(bytes, kHashSlotSize);
}

bool HashArchive::WriteChunk(_dword chunkOffset, _dword chunkLength, const WString& normalized, _dword nameKey,
                             const void* data, _dword length) {
  // A key name stores no text (nameBytes 0). Other names are stored as UTF-16 units, low byte
  // first, with each byte XORed with the low byte of the name key.
  const bool keyName = IsKeyName(normalized);
  const _dword nameBytes = keyName ? 0 : 2 * normalized.Length();
  std::vector<_byte> chunk(16 + _qword(nameBytes) + length);
  PutU32(chunk.data(), _CHUNK_USE_CODE);
  PutU32(chunk.data() + 4, chunkLength);
  PutU32(chunk.data() + 8, 0);
  PutU32(chunk.data() + 12, nameBytes);
  for (_dword i = 0; i < nameBytes / 2; ++i) {
    _word unit = _word(normalized[i]);
    chunk[16 + 2 * i] = _byte(unit) ^ _byte(nameKey);
    chunk[16 + 2 * i + 1] = _byte(unit >> 8) ^ _byte(nameKey);
  }
  if (length > 0) {
    _byte* body = chunk.data() + 16 + nameBytes;
    std::copy(static_cast<const _byte*>(data), static_cast<const _byte*>(data) + length, body);
    // Only the data passes through the pack key, starting at position 0 of the body; the chunk
    // header and name do not.
    if (mPackKey != nullptr) mPackKey->Apply(body, length, 0);
  }
  // The whole chunk is written in one call, before any slot on disk points at it.
  return mFile.Seek(chunkOffset) && mFile.Write(chunk.data(), _dword(chunk.size()));
}

bool HashArchive::SlotIsFragile(_dword index) const {
  // The system copies a write into the file a page at a time, and a killed process can stop
  // between two pages: a slot that spans a page boundary can then be left half old, half new.
  constexpr _qword kPageBytes = 4096;
  const _qword start = SlotPosition(mHeaderOffset, index);
  // Example: a slot starting 10 bytes before a 4096-byte boundary spans two pages and is fragile;
  // one lying wholly inside a page is not.
  return start / kPageBytes != (start + kHashSlotSize - 1) / kPageBytes;
}

bool HashArchive::FindUnusedSlot(_dword& slotIndex) {
  const _dword count = _dword(mSlots.size());
  // Slots on a page boundary come last: a resource that lives in one cannot be replaced by a
  // single slot write that survives a kill.
  for (bool takeFragile : {false, true}) {
    // The search starts at mCursor and wraps around the table; the cursor stays on the slot it
    // returns.
    for (_dword step = 0; step < count; ++step) {
      const _dword index = (mCursor + step) % count;
      HashSlot& slot = mSlots[index];
      if (slot.mChunkOffset != 0 || mIgnored[index] || (!takeFragile && SlotIsFragile(index))) continue;
      if (!ZOLVA_ASSERT(slot.mMagicCode != _CHUNK_USE_CODE)) {
        mIgnored[index] = 1; // a broken slot is never reused
        continue;
      }
      slotIndex = index;
      mCursor = index;
      return true;
    }
  }
  return false;
}

// First fit in list order. A free chunk of exactly size is taken whole, together with its slot.
// Otherwise the first larger one is cut from its front. With no fitting chunk, the new slot keeps
// chunk offset 0, and PlaceChunk appends at the file end.
bool HashArchive::Allocate(_dword size, _dword& slotIndex) {
  if (!mWritableLoaded || mSlots.empty()) return false;
  size_t split = mFreeItems.size();
  for (size_t i = 0; i < mFreeItems.size(); ++i) {
    const HashSlot& free = mSlots[mFreeItems[i]];
    if (free.mChunkLength < size) continue;
    if (free.mChunkLength == size) {
      slotIndex = mFreeItems[i];
      mFreeItems.erase(mFreeItems.begin() + long(i));
      return true;
    }
    split = i;
    break;
  }
  // The slot is found before a free chunk is cut, so a full table changes nothing (a cut
  // made for a write that then fails would leave bytes that no slot describes).
  _dword index = 0;
  if (!FindUnusedSlot(index)) return false;
  _dword taken = 0;
  // Example: a free chunk at 5000 of length 300 and size 100 gives the new slot 5000..5100, and
  // the free slot, written at once, now covers 5100..5400. If that write fails, the new chunk goes
  // to the file end instead.
  if (split < mFreeItems.size()) {
    HashSlot& free = mSlots[mFreeItems[split]];
    taken = free.mChunkOffset;
    free.mChunkOffset += size;
    free.mChunkLength -= size;
    if (!WriteSlot(mFreeItems[split])) taken = 0;
  }
  HashSlot& slot = mSlots[index];
  slot = HashSlot();
  if (taken != 0) {
    slot.mChunkOffset = taken;
    slot.mChunkLength = size;
  }
  slotIndex = index;
  return true;
}

// The released bytes join a free chunk they touch, and the carrier is then emptied. Otherwise the
// carrier becomes a new free item at its place in file order. Example: free [100,200) and a
// release of [200,250) by slot 7 give free [100,250) with slot 7 unused; a free chunk starting at
// 250 is joined too.
bool HashArchive::ReleaseChunk(_dword carrier, _dword offset, _dword length, bool persist) {
  std::vector<_dword> changed;
  auto becomeUnused = [&](_dword index) {
    if (index == kNoSlot) return;
    mSlots[index] = HashSlot();
    changed.push_back(index);
  };
  bool placed = false;
  for (size_t i = 0; i < mFreeItems.size() && !placed; ++i) {
    HashSlot& free = mSlots[mFreeItems[i]];
    if (_qword(offset) + length == free.mChunkOffset) {
      free.mChunkOffset = offset;
      free.mChunkLength += length;
      changed.push_back(mFreeItems[i]);
      becomeUnused(carrier);
      placed = true;
    } else if (offset == _qword(free.mChunkOffset) + free.mChunkLength) {
      free.mChunkLength += length;
      changed.push_back(mFreeItems[i]);
      becomeUnused(carrier);
      if (i + 1 < mFreeItems.size()) {
        HashSlot& next = mSlots[mFreeItems[i + 1]];
        if (_qword(free.mChunkOffset) + free.mChunkLength == next.mChunkOffset) {
          free.mChunkLength += next.mChunkLength;
          becomeUnused(mFreeItems[i + 1]);
          mFreeItems.erase(mFreeItems.begin() + long(i + 1));
        }
      }
      placed = true;
    } else if (_qword(offset) + length < free.mChunkOffset) {
      if (carrier == kNoSlot) return true; // nothing can describe it: the bytes stay unused
      mSlots[carrier] = HashSlot();
      mSlots[carrier].mChunkOffset = offset;
      mSlots[carrier].mChunkLength = length;
      changed.push_back(carrier);
      mFreeItems.insert(mFreeItems.begin() + long(i), carrier);
      placed = true;
    }
  }
  // With kNoSlot and no free chunk touching them, the bytes stay undescribed and nothing is
  // written.
  if (!placed && carrier == kNoSlot) return true;
  if (!placed) {
    mSlots[carrier] = HashSlot();
    mSlots[carrier].mChunkOffset = offset;
    mSlots[carrier].mChunkLength = length;
    changed.push_back(carrier);
    mFreeItems.push_back(carrier);
  }
  bool truncate = false;
  _dword truncateAt = 0;
  // With persist, a last free chunk that reaches the file end, or that is followed only by
  // undescribed bytes, is cut off the file and its slot is emptied.
  if (persist && !mFreeItems.empty()) {
    _dword lastIndex = mFreeItems.back();
    HashSlot& lastitem = mSlots[lastIndex];
    _qword filelength = mFile.GetSize();
    ZOLVA_ASSERT(lastitem.mChunkOffset + lastitem.mChunkLength <= filelength);
    if (_qword(lastitem.mChunkOffset) + lastitem.mChunkLength == filelength ||
        (mUndescribedTail && NothingDescribedFrom(lastitem.mChunkOffset))) {
      mUndescribedTail = false;
      truncate = true;
      truncateAt = lastitem.mChunkOffset;
      becomeUnused(lastIndex);
      mFreeItems.pop_back();
    }
  }
  if (!persist) return true;
  bool ok = true;
  // Each changed slot is written once, in index order; one failed write does not stop the others.
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  for (_dword index : changed) ok = WriteSlot(index) && ok;
  // The tail is cut only after the slots no longer describe it.
  if (truncate && ok) ok = mFile.SetLength(truncateAt);
  return ok;
}

bool HashArchive::PlaceChunk(const HashSlot& place, _dword magic, const WString& normalized, const NameKey& key,
                             const void* data, _dword length, const ResourceInfo& info, HashSlot& filled) {
  const bool keyName = IsKeyName(normalized);
  const _qword nameBytes = keyName ? 0 : 2 * _qword(normalized.Length());
  const _qword size = nameBytes + length + 16;
  HashSlot slot = place;
  // A place with no chunk gets one at the end, past the file, the table and every refused chunk,
  // so none of them is overwritten. The offset must fit in 32 bits.
  if (slot.mChunkOffset == 0) {
    _qword end = mFile.GetSize();
    if (end < SlotPosition(mHeaderOffset, _dword(mSlots.size())))
      end = SlotPosition(mHeaderOffset, _dword(mSlots.size()));
    if (end < mRefusedEnd) end = mRefusedEnd;
    if (end + size > 0xFFFFFFFFull) return false;
    mUndescribedTail = false; // whatever lay at the end is now followed by a chunk
    slot.mChunkOffset = _dword(end);
    slot.mChunkLength = _dword(size);
  }
  slot.mMagicCode = magic;
  slot.mNameOffset = slot.mChunkOffset + 16;
  slot.mNameBytes = _dword(nameBytes);
  slot.mDataOffset = slot.mNameOffset + slot.mNameBytes;
  slot.mDataLength = length;
  slot.mCompressed = (length > 0 && IsCompressed(data, length)) ? 1 : 0;
  // A new name key is drawn for every write, even when a name is rewritten.
  slot.mNameKey = RandomNameKey();
  slot.mKey[0] = key.mWords[0];
  slot.mKey[1] = key.mWords[1];
  slot.mKey[2] = key.mWords[2];
  slot.mSourceFile = 0;
  slot.mReserved = 0;
  slot.mInfo = magic == _CHUNK_USE_CODE ? info : ResourceInfo();
  // Only the chunk is written here. The caller writes the slot afterwards, so no slot on disk
  // points at unwritten bytes.
  if (!WriteChunk(slot.mChunkOffset, slot.mChunkLength, normalized, slot.mNameKey, data, length)) return false;
  filled = slot;
  return true;
}

bool HashArchive::WriteNew(_dword magic, const WString& normalized, const NameKey& key, const void* data, _dword length,
                           const ResourceInfo& info, _dword& slotIndex) {
  const _qword size = (IsKeyName(normalized) ? 0 : 2 * _qword(normalized.Length())) + length + 16;
  if (size > 0xFFFFFFFFull) return false;
  if (!Allocate(_dword(size), slotIndex)) return false;
  HashSlot filled;
  if (!PlaceChunk(mSlots[slotIndex], magic, normalized, key, data, length, info, filled)) {
    // The slot keeps whatever chunk it already described; nothing live was touched.
    if (mSlots[slotIndex].mChunkOffset != 0)
      ReleaseChunk(slotIndex, mSlots[slotIndex].mChunkOffset, mSlots[slotIndex].mChunkLength, false);
    return false;
  }
  mSlots[slotIndex] = filled;
  return WriteSlot(slotIndex);
}

bool HashArchive::ReplaceBesideFreeNeighbour(_dword target, _dword size, const WString& normalized, const NameKey& key,
                                             const void* data, _dword length, const ResourceInfo& info) {
  // Without a spare slot the old chunk can only be freed by joining a free chunk it touches, so
  // the new bytes are cut from the far side of such a neighbour: the rest of the neighbour still
  // touches the old chunk when the switch is made. An interruption leaves the cut or the old
  // bytes undescribed, next to free space, where the next open finds them again.
  const HashSlot old = mSlots[target];
  const _qword oldEnd = _qword(old.mChunkOffset) + old.mChunkLength;
  for (_dword freeIndex : mFreeItems) {
    HashSlot& free = mSlots[freeIndex];
    const bool after = free.mChunkOffset == oldEnd;
    const bool before = _qword(free.mChunkOffset) + free.mChunkLength == old.mChunkOffset;
    // The neighbour must be strictly larger than size, so it never vanishes. Example: old
    // [1000,1100), free [1100,1400) and size 120 put the new chunk at [1280,1400). The free chunk
    // shrinks to [1100,1280), still touching the old one, and releasing the old bytes then leaves
    // one free chunk [1000,1280).
    if ((!after && !before) || free.mChunkLength <= size) continue;
    const HashSlot freeBefore = free;
    HashSlot place;
    place.mChunkLength = size;
    if (after) {
      place.mChunkOffset = free.mChunkOffset + free.mChunkLength - size;
    } else {
      place.mChunkOffset = free.mChunkOffset;
      free.mChunkOffset += size;
    }
    free.mChunkLength -= size;
    if (!WriteSlot(freeIndex)) {
      free = freeBefore;
      return false;
    }
    HashSlot filled;
    if (!PlaceChunk(place, _CHUNK_USE_CODE, normalized, key, data, length, info, filled)) {
      free = freeBefore;
      WriteSlot(freeIndex);
      return false;
    }
    mSlots[target] = filled;
    if (!WriteSlot(target)) {
      mSlots[target] = old;
      return false;
    }
    // The old chunk has no slot of its own to carry it, so it can only join the neighbour it still
    // touches.
    return ReleaseChunk(kNoSlot, old.mChunkOffset, old.mChunkLength, true);
  }
  return false;
}

bool HashArchive::ReleaseWritableEntry(_dword index) {
  HashSlot& slot = mSlots[index];
  return ReleaseChunk(index, slot.mChunkOffset, slot.mChunkLength, true);
}

// ---- archive operations ---------------------------------------------------------------------

bool HashArchive::Write(const char16_t* name, const void* data, _dword length, const ResourceInfo& info) {
  LockScope scope(mLock);
  // Non-empty data needs a pointer, and only a loaded writable file can be written.
  if (!mWritableLoaded || (length > 0 && data == nullptr)) return false;
  WString normalized = NormalizeResourceName(name);
  if (normalized.IsEmpty()) return false;
  NameKey key = ComputeNameKey(normalized);
  // Slots keep 96 bits of key: a key text with a fourth word could never be found again.
  if (key.mWords[3] != 0) return false;
  // refs is a copy, so the removals below do not disturb these loops. own is the first writable
  // entry; hidesBase records that the base holds the name too.
  std::vector<SlotRef> refs = LookupAll(key);
  const SlotRef* own = nullptr;
  bool hidesBase = false;
  for (const SlotRef& ref : refs) {
    if (ref.mSource == 0 && own == nullptr) own = &ref;
    if (ref.mSource == 1) hidesBase = true;
  }
  if (own != nullptr) {
    const _dword target = own->mIndex;
    // A kill between the two slot writes of a move (below) leaves the resource in two slots;
    // readers take the first. The others go before anything else changes.
    for (const SlotRef& ref : refs) {
      if (ref.mSource != 0 || ref.mIndex == target) continue;
      LookupRemove(key, ref);
      if (!ReleaseWritableEntry(ref.mIndex)) return false;
    }
    const HashSlot old = mSlots[target];
    const _qword size = (IsKeyName(normalized) ? 0 : 2 * _qword(normalized.Length())) + length + 16;
    _dword spare = 0;
    // With a spare slot, the new bytes land in free space or at the file end first, so a failure
    // leaves the old content readable.
    if (size <= 0xFFFFFFFFull && Allocate(_dword(size), spare)) {
      // New bytes into free space, then one slot write switches the resource to them; the old
      // chunk is freed last, through the spare slot.
      HashSlot filled;
      if (!PlaceChunk(mSlots[spare], _CHUNK_USE_CODE, normalized, key, data, length, info, filled)) {
        if (mSlots[spare].mChunkOffset != 0)
          ReleaseChunk(spare, mSlots[spare].mChunkOffset, mSlots[spare].mChunkLength, false);
        return false;
      }
      // Moving is chosen only when the target spans a page boundary and the spare does not, so the
      // switching write cannot be torn.
      if (SlotIsFragile(target) && !SlotIsFragile(spare)) {
        // The resource moves to the spare slot: written whole there first, then the old slot is
        // freed, a write that leaves it free even when cut short.
        const HashSlot spareBefore = mSlots[spare];
        mSlots[spare] = filled;
        if (!WriteSlot(spare)) {
          mSlots[spare] = spareBefore;
          if (spareBefore.mChunkOffset != 0)
            ReleaseChunk(spare, spareBefore.mChunkOffset, spareBefore.mChunkLength, false);
          return false;
        }
        // The lookup follows the move: spare becomes the key's writable entry in place of target.
        LookupRemove(key, SlotRef{0, target});
        LookupInsert(key, SlotRef{0, spare});
        if (!ReleaseWritableEntry(target)) return false;
        if (hidesBase) return HideBase(normalized, key, refs);
        return true;
      }
      mSlots[target] = filled;
      if (!WriteSlot(target)) {
        mSlots[target] = old;
        return false;
      }
      // The spare slot, emptied in memory, becomes the carrier that describes the freed old chunk.
      mSlots[spare] = HashSlot();
      if (!ReleaseChunk(spare, old.mChunkOffset, old.mChunkLength, true)) return false;
    } else if (size > 0xFFFFFFFFull ||
               !ReplaceBesideFreeNeighbour(target, _dword(size), normalized, key, data, length, info)) {
      // A full table and no free neighbour: the write fails and the old content stays.
      return false;
    }
  } else {
    _dword index = 0;
    if (!WriteNew(_CHUNK_USE_CODE, normalized, key, data, length, info, index)) return false;
    // A new name gets a fresh slot, appended to the end of its key's chain.
    LookupInsert(key, SlotRef{0, index});
  }
  // The new content is in place; now hide the base file's resource of that name.
  if (hidesBase) return HideBase(normalized, key, refs);
  return true;
}

// The marker is a chunk holding the name and no data. Base entries leave the lookup only once it
// is on disk, and on the next open ClassifySlots removes them again through it.
bool HashArchive::HideBase(const WString& normalized, const NameKey& key, const std::vector<SlotRef>& refs) {
  _dword marker = 0;
  if (!WriteNew(_CHUNK_DEL_CODE, normalized, key, nullptr, 0, ResourceInfo(), marker)) return false;
  for (const SlotRef& ref : refs)
    if (ref.mSource == 1) LookupRemove(key, ref);
  return true;
}

// Writable entries are released one by one, with failures gathered in ok. Base entries cannot be
// removed from their file, so a marker hides them, which needs a loaded writable file.
bool HashArchive::Delete(const char16_t* name) {
  LockScope scope(mLock);
  WString normalized = NormalizeResourceName(name);
  NameKey key = ComputeNameKey(normalized);
  std::vector<SlotRef> refs = LookupAll(key);
  if (refs.empty()) return false;
  bool ok = true;
  bool hidesBase = false;
  for (const SlotRef& ref : refs) {
    if (ref.mSource == 1) {
      hidesBase = true;
      continue;
    }
    LookupRemove(key, ref);
    ok = ReleaseWritableEntry(ref.mIndex) && ok;
  }
  if (hidesBase) {
    if (!mWritableLoaded) return false;
    _dword marker = 0;
    if (!WriteNew(_CHUNK_DEL_CODE, normalized, key, nullptr, 0, ResourceInfo(), marker)) return false;
    for (const SlotRef& ref : refs)
      if (ref.mSource == 1) LookupRemove(key, ref);
  }
  return ok;
}

const HashSlot* HashArchive::FindSlot(const char16_t* name) const {
  // Readers always get the key's first entry.
  const LookupEntry* entry = LookupFirst(ResourceKeyOf(name));
  return entry ? &SlotOf(entry->mRef) : nullptr;
}

IDataStream* HashArchive::OpenStream(const char16_t* name) {
  LockScope scope(mLock);
  const LookupEntry* entry = LookupFirst(ResourceKeyOf(name));
  if (entry == nullptr) return nullptr;
  WarnMainThreadLoad(name);
  const HashSlot& slot = SlotOf(entry->mRef);
  // The stream reads the slot's data range from the file the entry came from, using the archive's
  // pack key.
  return new PackStream(mLock, StreamName(name), slot.mDataLength, slot.mInfo, &FileOf(entry->mRef.mSource),
                        slot.mDataOffset, mPackKey);
}

bool HashArchive::GetInfo(const char16_t* name, _dword& size, ResourceInfo& info) {
  LockScope scope(mLock);
  const HashSlot* slot = FindSlot(name);
  if (slot == nullptr) return false;
  size = slot->mDataLength;
  info = slot->mInfo;
  return true;
}

bool HashArchive::Exists(const char16_t* name) {
  LockScope scope(mLock);
  return FindSlot(name) != nullptr;
}

int HashArchive::Enumerate(EnumerateResourceCallback callback, void* user1, void* user2) {
  LockScope scope(mLock);
  // Names are gathered first so a callback may change the archive.
  std::vector<WString> names;
  names.reserve(mLookupLive);
  // Names are reported as '<' followed by the key text, in lookup order, because the lookup holds
  // keys, not stored names.
  for (const LookupEntry& entry : mLookupOrder) {
    if (!entry.mLive) continue;
    WString name(u"<");
    name.Append(NameKeyToText(entry.mKey));
    names.push_back(std::move(name));
  }
  int count = 0;
  for (const WString& name : names) {
    // A callback returning false ends the walk with -1; with no callback, names are only counted.
    if (callback && !callback(name, user1, user2)) return -1;
    ++count;
  }
  return count;
}

void HashArchive::SetVersion(_dword version) {
  LockScope scope(mLock);
  mVersion = version;
  if (!mWritableLoaded || !mFile.IsOpen()) return;
  _byte bytes[4];
  PutU32(bytes, version);
  // The position is saved and restored, so writing the version leaves the file where it was.
  _int64 position = mFile.Tell();
  if (mFile.Seek(_int64(mHeaderOffset) + 8)) mFile.Write(bytes, 4);
  mFile.Seek(position);
}

} // namespace Zolva
