/*
 * Loads and saves the manifest table in two stored forms and keeps its lookup structures in step.
 * Set and LoadBinary both end in SetNormalized, which updates or appends an entry by its name key,
 * records the group in the group list and grows the total size. Remove only marks an entry dead
 * and leaves it in the array; Compact rebuilds the array, the index and the text store once dead
 * entries outnumber live ones. FormatText and SaveBinary write entries in array order, skipping
 * dead ones, in layouts that LoadText and LoadBinary read back.
 */
#include "Storage/ManifestTable.h"
#include "Storage/ResourceNames.h"
#include "Common/Compression.h"
#include "Common/MemoryBlock.h"
#include "Common/StringEncoding.h"
#include "Common/StringFormatter.h"
#include "Common/TextReader.h"
#include "Platform/File.h"
#include <algorithm>
#include <iterator>
#include <string>

namespace Zolva {

namespace {

constexpr _dword kBinaryMagic = 0x31434F5A; // "ZOC1"
constexpr _dword kMaxNameUnits = 1023; // longer names and groups are cut

// Little-endian: bytes 01 02 00 00 read as 0x201 = 513.
_dword ReadU32(const _byte* p) {
  return _dword(p[0]) | (_dword(p[1]) << 8) | (_dword(p[2]) << 16) | (_dword(p[3]) << 24);
}

void PutU32(std::string& out, _dword v) {
  char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  out.append(bytes, 4);
}

// Each unit goes out as two bytes, low byte first, which is the order readText in LoadBinary
// decodes.
void PutUnits(std::string& out, const char16_t* text, _dword length) {
  for (_dword i = 0; i < length; ++i) {
    out.push_back(char(_byte(text[i])));
    out.push_back(char(_byte(_word(text[i]) >> 8)));
  }
}

// Decimal with an optional sign, stopping at the first non-digit; malformed text reads as 0.
int ParseDecimal(const char16_t* text) {
  while (*text == u' ' || *text == u'\t') ++text;
  // Sign and digits, traced: "  -12x" skips the blanks, sets negative, reads 12 and stops at 'x',
  // giving -12.
  bool negative = false;
  if (*text == u'-' || *text == u'+') negative = (*text++ == u'-');
  _int64 value = 0;
  while (*text >= u'0' && *text <= u'9') {
    value = value * 10 + (*text++ - u'0');
    // The clamp keeps the 64-bit sum small; "5000000000" clamps to 0xFFFFFFFF, which wraps to -1
    // as an int.
    if (value > 0xFFFFFFFFll) value = 0xFFFFFFFFll;
  }
  return int(_dword(negative ? -value : value));
}

// "a\b\c.png" gives "a\b"; a name without a backslash has no folder and gives empty text.
WString FolderOf(const WString& name) {
  int slash = name.FindLastChar(u'\\');
  return slash < 0 ? WString() : name.Substring(0, slash);
}

// "a\b\c.png" gives "c.png"; a name without a backslash is returned whole.
WString FilePartOf(const WString& name) {
  int slash = name.FindLastChar(u'\\');
  return slash < 0 ? name : name.Substring(_dword(slash + 1));
}

// Lengths are compared first, so std::equal never reads past the shorter text.
bool SameText(const char16_t* a, size_t aLength, const char16_t* b, size_t bLength) {
  return aLength == bLength && std::equal(a, a + aLength, b);
}

} // namespace

// ---- text store -----------------------------------------------------------------------------

const char16_t* TextStore::Add(const char16_t* text, size_t length) {
  // A text needing more than a quarter of a block (over 8192 units with its terminator) would
  // waste the rest of a block.
  if (length + 1 > kBlockUnits / 4) {
    // Long texts get a block of their own, placed before the block being filled.
    auto own = std::make_unique<char16_t[]>(length + 1);
    std::copy(text, text + length, own.get());
    own[length] = 0;
    const char16_t* stored = own.get();
    // It goes before the last block because mUsed counts units in back(). With no blocks yet it
    // goes at the end, but mUsed is still full, so the next short text opens a fresh block instead
    // of writing into this one.
    mBlocks.insert(mBlocks.empty() ? mBlocks.end() : mBlocks.end() - 1, std::move(own));
    return stored;
  }
  // A new block is opened when the text and its terminator don't fit; the tail of the old block
  // stays unused.
  if (mUsed + length + 1 > kBlockUnits) {
    mBlocks.push_back(std::make_unique<char16_t[]>(kBlockUnits));
    mUsed = 0;
  }
  char16_t* stored = mBlocks.back().get() + mUsed;
  std::copy(text, text + length, stored);
  stored[length] = 0;
  mUsed += length + 1;
  return stored;
}

void TextStore::Clear() {
  mBlocks.clear();
  // Marking the last block full makes the next Add open a new block.
  mUsed = kBlockUnits;
}

// ---- table ----------------------------------------------------------------------------------

void ManifestTable::Clear() {
  mVersion = 0;
  mTotalSize = 0;
  mBase = WString();
  mEntries.clear();
  mIndex.Clear();
  mNames.Clear();
  mLive = 0;
  mGroupIndex.clear();
  mGroups.clear();
  // The group cache must be reset with mGroups, or it would index into the emptied list.
  mLastGroup = KeyIndex::kNone;
}

_dword ManifestTable::GroupIndex(const char16_t* group, size_t length) {
  if (group == nullptr) group = u"";
  std::u16string_view view(group, length);
  // Checking the last group first skips hashing when consecutive entries share a group.
  if (mLastGroup != KeyIndex::kNone) {
    const WString& last = mGroups[mLastGroup];
    if (std::u16string_view(last.CStr(), last.Length()) == view) return mLastGroup;
  }
  auto found = mGroupIndex.find(view);
  if (found != mGroupIndex.end()) return mLastGroup = found->second;
  mGroups.emplace_back(group, int(length));
  const WString& added = mGroups.back();
  // WString moves keep their buffers, so the view stays valid as the list grows.
  mGroupIndex.emplace(std::u16string_view(added.CStr(), added.Length()), _dword(mGroups.size() - 1));
  return mLastGroup = _dword(mGroups.size() - 1);
}

bool ManifestTable::HasGroup(const char16_t* group) const {
  if (group == nullptr) group = u"";
  return mGroupIndex.count(std::u16string_view(group, WideLength(group))) != 0;
}

void ManifestTable::AddGroup(const char16_t* group) { GroupIndex(group, WideLength(group)); }

void ManifestTable::Set(const char16_t* name, int length, int offset, const ResourceInfo& info, const char16_t* group) {
  if (name == nullptr) name = u"";
  const size_t units = WideLength(name);
  // The name plus 8 spare units must fit in small; a longer name gets a heap buffer of that size
  // instead.
  char16_t small[1040];
  std::vector<char16_t> large;
  char16_t* buffer = small;
  if (units + 8 > std::size(small)) {
    large.assign(units + 8, 0);
    buffer = large.data();
  }
  buffer[0] = 0;
  const char16_t* normalized = StringFormatter::CanonicalizeLower(buffer, name);
  // The key comes from the normalized text, so spellings that normalize alike share one entry.
  SetNormalized(normalized, WideLength(normalized), ComputeNameKey(normalized), length, offset, info, group,
                WideLength(group));
}

void ManifestTable::SetNormalized(const char16_t* name, size_t nameLength, const NameKey& key, int length, int offset,
                                  const ResourceInfo& info, const char16_t* group, size_t groupLength) {
  const _dword groupIndex = GroupIndex(group, groupLength);
  // Total size traced: offset 100, length 50 gives end 150; the sum is taken in 64 bits and
  // clamped to 32. An entry with either value at -1 leaves the size alone, and nothing here lowers
  // it.
  if (length != -1 && offset != -1) {
    _qword end = _qword(_dword(offset)) + _dword(length);
    if (end > 0xFFFFFFFFull) end = 0xFFFFFFFFull;
    if (end > mTotalSize) mTotalSize = _dword(end);
  }
  const _dword position = mIndex.Find(key);
  ManifestEntry* entry = nullptr;
  if (position != KeyIndex::kNone) {
    // The entry of that key is updated in place and keeps its position.
    entry = &mEntries[position];
    // The stored text is replaced only when it differs, so setting the same name again adds
    // nothing to the text store.
    if (!SameText(entry->mName, entry->mNameLength, name, nameLength)) {
      entry->mName = mNames.Add(name, nameLength);
      entry->mNameLength = _dword(nameLength);
    }
  } else {
    // The index gets the position before emplace_back, which is the new entry's position.
    mIndex.Set(key, _dword(mEntries.size()));
    entry = &mEntries.emplace_back();
    entry->mName = mNames.Add(name, nameLength);
    entry->mNameLength = _dword(nameLength);
    ++mLive;
  }
  entry->mKey = key;
  entry->mLength = length;
  entry->mOffset = offset;
  entry->mInfo = info;
  entry->mGroup = groupIndex;
}

const ManifestEntry* ManifestTable::Find(const char16_t* name) const {
  // The pointer returned points into mEntries, so a later Set that appends or a Compact can move
  // it.
  _dword position = mIndex.Find(ResourceKeyOf(name));
  return position == KeyIndex::kNone ? nullptr : &mEntries[position];
}

bool ManifestTable::Remove(const char16_t* name) {
  NameKey key = ResourceKeyOf(name);
  _dword position = mIndex.Find(key);
  if (position == KeyIndex::kNone) return false;
  mIndex.Remove(key);
  // A null name marks the slot dead; it stays in mEntries so the positions of later entries keep
  // their numbers.
  mEntries[position].mName = nullptr;
  --mLive;
  // Traced: with 10 entries, the 6th removal leaves 4 live and 6 dead, and 6 > 4 starts Compact;
  // after 5 removals 5 dead against 5 live does not.
  if (mEntries.size() - mLive > mLive) Compact();
  return true;
}

void ManifestTable::Compact() {
  std::vector<ManifestEntry> live;
  live.reserve(mLive);
  TextStore names;
  mIndex.Clear();
  mIndex.Reserve(mLive);
  for (const ManifestEntry& entry : mEntries) {
    if (entry.mName == nullptr) continue;
    ManifestEntry& kept = live.emplace_back(entry);
    // Names are copied into a fresh store so the texts of dead entries are dropped with the old
    // one.
    kept.mName = names.Add(entry.mName, entry.mNameLength);
    // Live entries take new positions in order, so positions read through AtPosition before
    // Compact no longer hold.
    mIndex.Set(kept.mKey, _dword(live.size() - 1));
  }
  mEntries.swap(live);
  mNames = std::move(names);
}

bool ManifestTable::HasBinaryMagic(const MemoryBlock& block) {
  return block.Size() >= 4 && ReadU32(block.Data()) == kBinaryMagic;
}

bool ManifestTable::LoadBinary(const MemoryBlock& block) {
  // The magic is checked before Clear, so a block in another form leaves the table as it was.
  if (!HasBinaryMagic(block)) return false;
  Clear();
  const _byte* data = block.Data();
  const _qword size = block.Size();
  // A block that has the magic but not the 12-byte header leaves the table cleared and returns
  // false.
  if (size < 12) return false;
  _dword count = ReadU32(data + 4);
  mVersion = ReadU32(data + 8);
  _qword at = 12;
  // Every entry needs at least 32 bytes, which bounds what a damaged count can reserve.
  const size_t expected = size_t(std::min<_qword>(count, size / 32));
  mEntries.reserve(expected);
  mIndex.Reserve(expected);
  // Reads a length-prefixed UTF-16LE text into `out`, keeping at most 1023 units (up to a 0).
  auto readText = [&](char16_t* out, size_t& kept) -> bool {
    if (size - at < 4) return false;
    _qword units = ReadU32(data + at);
    at += 4;
    // The test divides the remaining bytes instead of doubling units, so a huge count cannot
    // overflow.
    if ((size - at) / 2 < units) return false;
    const _qword keep = units < kMaxNameUnits ? units : kMaxNameUnits;
    const _byte* from = data + at;
    kept = 0;
    for (; kept < keep; ++kept) {
      char16_t unit = char16_t(from[2 * kept] | (from[2 * kept + 1] << 8));
      if (unit == 0) break;
      out[kept] = unit;
    }
    out[kept] = 0;
    // The read position skips every stored unit, also those past a 0 or past the 1023 kept. A
    // 2000-unit name keeps 1023 units and advances 4000 bytes.
    at += 2 * units;
    return true;
  };
  char16_t name[kMaxNameUnits + 1], group[kMaxNameUnits + 1], normalizedBuffer[kMaxNameUnits + 9];
  for (_dword i = 0; i < count; ++i) {
    // A truncated entry ends the loop; the entries read before it stay in the table and count
    // towards the result.
    if (size - at < 4) break;
    if (ReadU32(data + at) == 0) break; // a zero name length ends the list early
    size_t nameUnits = 0, groupUnits = 0;
    if (!readText(name, nameUnits)) break;
    if (size - at < 24) break;
    ResourceInfo info;
    for (int w = 0; w < 4; ++w) info.words[w] = ReadU32(data + at + 4 * w);
    int length = int(ReadU32(data + at + 16));
    int offset = int(ReadU32(data + at + 20));
    at += 24;
    if (!readText(group, groupUnits)) break;
    normalizedBuffer[0] = 0;
    const char16_t* normalized = StringFormatter::CanonicalizeLower(normalizedBuffer, name);
    // groupUnits is the length as kept, so a group cut at a 0 unit or at 1023 units is matched
    // under that shorter text.
    SetNormalized(normalized, WideLength(normalized), ComputeNameKey(normalized), length, offset, info, group,
                  groupUnits);
  }
  return mLive > 0;
}

bool ManifestTable::LoadText(const MemoryBlock& block) {
  Clear();
  TextReader reader;
  // An empty block is not given to the reader.
  if (block.Size() > 0 && !reader.Load(block.Data(), block.Size(), false)) return false;
  reader.SetDelimiters(u"");
  WString folder;
  WString line;
  Array<WString> fields;
  while (reader.ReadLine(line)) {
    fields.Clear();
    // A line reads "name|kind|...", and missing fields read as empty text, which ParseDecimal
    // turns into 0.
    StringFormatter::Split(line, fields, u"|", u"");
    auto field = [&fields](_dword i) { return i < fields.Number() ? fields[i] : WString(); };
    WString first = field(0);
    first.ToLower();
    WString kind = field(1);
    if (kind == u"$") {
      mBase = first;
    } else if (kind == u"#" || kind == u"*") {
      // The version line "v12|#" parses as 12 once the 'v' is removed.
      first.Replace(u"v", u"");
      mVersion = _dword(ParseDecimal(first));
    } else if (kind == u"[]") {
      // A "[]" line sets the folder for the lines after it, and "*" sets no folder.
      folder = first == u"*" ? WString() : first;
    } else {
      WString name = first;
      // A relative name under folder "ui" becomes "ui\name"; an absolute one is kept as written.
      if (!folder.IsEmpty() && !StringFormatter::IsAbsolutePath(first)) {
        name = folder;
        name.AppendChar(u'\\');
        name.Append(first);
      }
      NameKey infoKey = NameKeyFromText(kind);
      ResourceInfo info;
      for (int w = 0; w < 4; ++w) info.words[w] = infoKey.mWords[w];
      WString third = field(2);
      int offset = -1, length = 0;
      WString group;
      // "x.png|<info>|#4096|200|ui" has offset 4096, length 200 and group ui;
      // "x.png|<info>|200|ui" has length 200 and offset -1.
      if (third.FirstCharIs(u'#')) {
        offset = ParseDecimal(third.CStr() + 1);
        length = ParseDecimal(field(3));
        group = field(4);
      } else {
        length = ParseDecimal(third);
        group = field(3);
      }
      Set(name, length, offset, info, group);
    }
  }
  return mLive > 0;
}

bool ManifestTable::Load(const MemoryBlock& source) {
  MemoryBlock block;
  // The caller's block is const, so the bytes are expanded in a local block before the magic picks
  // a reader.
  if (source.Size() > 0) block.Assign(source.Data(), source.Size(), true);
  if (!ExpandBlock(block)) return false;
  return HasBinaryMagic(block) ? LoadBinary(block) : LoadText(block);
}

bool ManifestTable::SaveText(const char16_t* path) const {
  std::string bytes = FormatText();
  File file;
  if (!file.Create(path)) return false;
  // Empty output still creates the file and counts as success.
  return bytes.empty() || file.Write(bytes.data(), _dword(bytes.size()));
}

std::string ManifestTable::FormatText() const {
  std::u16string out;
  auto line = [&out](const WString& piece) { out.append(piece.CStr(), piece.Length()); };
  if (!mBase.IsEmpty()) {
    line(mBase);
    line(u"|$\r\n");
  }
  // A version of 0 writes no line, and LoadText leaves the version at 0 when no line is found, so
  // it reads back as 0.
  if (mVersion != 0) line(StringFormatter::Format(u"v%d|#\r\n", int(mVersion)));
  bool first = true;
  WString previousFolder;
  for (const ManifestEntry& entry : mEntries) {
    if (entry.mName == nullptr) continue;
    const WString name(entry.mName, int(entry.mNameLength));
    WString entryFolder = FolderOf(name);
    // A folder line is written whenever the folder differs from the previous live entry. In
    // insertion order "a\x", "b\y", "a\z" write three folder lines.
    if (first || !entryFolder.Equals(previousFolder)) {
      line(StringFormatter::Format(u"%ls|[]\r\n", entryFolder.IsEmpty() ? u"*" : entryFolder.CStr()));
      previousFolder = entryFolder;
      first = false;
    }
    line(FilePartOf(name));
    line(u"|");
    NameKey infoKey;
    for (int w = 0; w < 4; ++w) infoKey.mWords[w] = entry.mInfo.words[w];
    line(NameKeyToText(infoKey));
    line(u"|");
    // The offset is the format's unsigned 32-bit value: past 2 GiB it must not read as negative.
    if (entry.mOffset != -1) line(StringFormatter::Format(u"#%u|", _dword(entry.mOffset)));
    line(StringFormatter::Format(u"%d|", entry.mLength));
    line(mGroups[entry.mGroup]);
    line(u"\r\n");
  }
  // The UTF-16 text is turned into bytes by WideToAnsiString before it is returned.
  return WideToAnsiString(out.c_str(), int(out.size()));
}

bool ManifestTable::SaveBinary(MemoryBlock& block) const {
  auto readable = [](const char16_t* text, _dword units) {
    if (units == 0 || units > kMaxNameUnits) return false;
    for (_dword i = 0; i < units; ++i)
      if (text[i] == 0) return false;
    return true;
  };
  // Every entry is checked before any byte is written, so on failure the block is not touched.
  for (const ManifestEntry& entry : mEntries) {
    if (entry.mName == nullptr) continue;
    const WString& group = mGroups[entry.mGroup];
    // The check is skipped for an empty group, which is written with length 0.
    if (!readable(entry.mName, entry.mNameLength) || (group.Length() > 0 && !readable(group, group.Length())))
      return false;
  }
  std::string out;
  PutU32(out, kBinaryMagic);
  // The count written is mLive, which matches the number of non-null entries the loop below
  // writes.
  PutU32(out, mLive);
  PutU32(out, mVersion);
  for (const ManifestEntry& entry : mEntries) {
    if (entry.mName == nullptr) continue;
    PutU32(out, entry.mNameLength);
    PutUnits(out, entry.mName, entry.mNameLength);
    for (int w = 0; w < 4; ++w) PutU32(out, entry.mInfo.words[w]);
    PutU32(out, _dword(entry.mLength));
    PutU32(out, _dword(entry.mOffset));
    const WString& group = mGroups[entry.mGroup];
    PutU32(out, group.Length());
    PutUnits(out, group, group.Length());
  }
  return block.Assign(out.data(), _dword(out.size()), true);
}

} // namespace Zolva
