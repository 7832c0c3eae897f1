#include "Storage/ManifestTable.h"
#include "Storage/ResourceNames.h"
#include "Common/Compression.h"
#include "Common/MemoryBlock.h"
#include "Common/StringEncoding.h"
#include "Common/StringFormatter.h"
#include "Common/TextReader.h"
#include "Platform/File.h"
#include <algorithm>
#include <string>

namespace Zolva {

namespace {

constexpr _dword kBinaryMagic = 0x31434F5A;   // "ZOC1"
constexpr _dword kMaxNameUnits = 1023;          // longer names and groups are cut

_dword ReadU32(const _byte* p) {
  return _dword(p[0]) | (_dword(p[1]) << 8) | (_dword(p[2]) << 16) | (_dword(p[3]) << 24);
}

void PutU32(std::string& out, _dword v) {
  char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  out.append(bytes, 4);
}

void PutUnits(std::string& out, const WString& text) {
  for (_dword i = 0; i < text.Length(); ++i) {
    out.push_back(char(_byte(text[i])));
    out.push_back(char(_byte(_word(text[i]) >> 8)));
  }
}

// Decimal with an optional sign, stopping at the first non-digit; malformed text reads as 0.
int ParseDecimal(const char16_t* text) {
  while (*text == u' ' || *text == u'\t') ++text;
  bool negative = false;
  if (*text == u'-' || *text == u'+') negative = (*text++ == u'-');
  _int64 value = 0;
  while (*text >= u'0' && *text <= u'9') {
    value = value * 10 + (*text++ - u'0');
    if (value > 0xFFFFFFFFll) value = 0xFFFFFFFFll;
  }
  return int(_dword(negative ? -value : value));
}

WString FolderOf(const WString& name) {
  int slash = name.FindLastChar(u'\\');
  return slash < 0 ? WString() : name.Substring(0, slash);
}

WString FilePartOf(const WString& name) {
  int slash = name.FindLastChar(u'\\');
  return slash < 0 ? name : name.Substring(_dword(slash + 1));
}

} // namespace

void ManifestTable::Clear() {
  mVersion = 0;
  mTotalSize = 0;
  mBase = WString();
  mEntries.Clear();
  mGroups.clear();
}

bool ManifestTable::HasGroup(const char16_t* group) const {
  for (const WString& known : mGroups)
    if (known.Equals(group)) return true;
  return false;
}

void ManifestTable::AddGroup(const char16_t* group) {
  if (!HasGroup(group)) mGroups.emplace_back(group);
}

void ManifestTable::Set(const char16_t* name, int length, int offset, const ResourceInfo& info,
                        const char16_t* group) {
  ManifestEntry entry;
  entry.mName = NormalizeResourceName(name);
  entry.mKey = ComputeNameKey(entry.mName);
  entry.mLength = length;
  entry.mOffset = offset;
  entry.mInfo = info;
  entry.mGroup = group ? group : u"";
  AddGroup(entry.mGroup);
  if (length != -1 && offset != -1) {
    _qword end = _qword(_dword(offset)) + _dword(length);
    if (end > 0xFFFFFFFFull) end = 0xFFFFFFFFull;
    if (end > mTotalSize) mTotalSize = _dword(end);
  }
  NameKey key = entry.mKey;
  mEntries.Set(key, std::move(entry));
}

const ManifestEntry* ManifestTable::Find(const char16_t* name) const {
  return mEntries.Find(ComputeNameKey(NormalizeResourceName(name)));
}

bool ManifestTable::Remove(const char16_t* name) {
  return mEntries.Remove(ComputeNameKey(NormalizeResourceName(name)));
}

bool ManifestTable::HasBinaryMagic(const MemoryBlock& block) {
  return block.Size() >= 4 && ReadU32(block.Data()) == kBinaryMagic;
}

bool ManifestTable::LoadBinary(const MemoryBlock& block) {
  if (!HasBinaryMagic(block)) return false;
  Clear();
  const _byte* data = block.Data();
  const _qword size = block.Size();
  if (size < 12) return false;
  _dword count = ReadU32(data + 4);
  mVersion = ReadU32(data + 8);
  _qword at = 12;
  // Every entry needs at least 32 bytes, which bounds what a damaged count can reserve.
  mEntries.Reserve(size_t(std::min<_qword>(count, size / 32)));
  // Reads a length-prefixed UTF-16LE text, keeping at most 1023 units.
  std::u16string text;   // reused: one allocation for the whole load
  auto readText = [&](WString& out) -> bool {
    if (size - at < 4) return false;
    _qword units = ReadU32(data + at);
    at += 4;
    if ((size - at) / 2 < units) return false;
    text.clear();
    _qword keep = units < kMaxNameUnits ? units : kMaxNameUnits;
    for (_qword i = 0; i < keep; ++i) {
      char16_t unit = char16_t(data[at + 2 * i] | (data[at + 2 * i + 1] << 8));
      if (unit == 0) break;
      text.push_back(unit);
    }
    at += 2 * units;
    out = WString(text.c_str());
    return true;
  };
  for (_dword i = 0; i < count; ++i) {
    if (size - at < 4) break;
    if (ReadU32(data + at) == 0) break;   // a zero name length ends the list early
    WString name, group;
    if (!readText(name)) break;
    if (size - at < 24) break;
    ResourceInfo info;
    for (int w = 0; w < 4; ++w) info.words[w] = ReadU32(data + at + 4 * w);
    int length = int(ReadU32(data + at + 16));
    int offset = int(ReadU32(data + at + 20));
    at += 24;
    if (!readText(group)) break;
    Set(name, length, offset, info, group);
  }
  return mEntries.Count() > 0;
}

bool ManifestTable::LoadText(const MemoryBlock& block) {
  Clear();
  TextReader reader;
  if (block.Size() > 0 && !reader.Load(block.Data(), block.Size(), false)) return false;
  reader.SetDelimiters(u"");
  WString folder;
  WString line;
  Array<WString> fields;
  while (reader.ReadLine(line)) {
    fields.Clear();
    StringFormatter::Split(line, fields, u"|", u"");
    auto field = [&fields](_dword i) { return i < fields.Number() ? fields[i] : WString(); };
    WString first = field(0);
    first.ToLower();
    WString kind = field(1);
    if (kind == u"$") {
      mBase = first;
    } else if (kind == u"#" || kind == u"*") {
      first.Replace(u"v", u"");
      mVersion = _dword(ParseDecimal(first));
    } else if (kind == u"[]") {
      folder = first == u"*" ? WString() : first;
    } else {
      WString name = first;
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
  return mEntries.Count() > 0;
}

bool ManifestTable::Load(const MemoryBlock& source) {
  MemoryBlock block;
  if (source.Size() > 0) block.Assign(source.Data(), source.Size(), true);
  if (!ExpandBlock(block)) return false;
  return HasBinaryMagic(block) ? LoadBinary(block) : LoadText(block);
}

bool ManifestTable::SaveText(const char16_t* path) const {
  std::u16string out;
  auto line = [&out](const WString& piece) { out.append(piece.CStr(), piece.Length()); };
  if (!mBase.IsEmpty()) {
    line(mBase);
    line(u"|$\r\n");
  }
  if (mVersion != 0) line(StringFormatter::Format(u"v%d|#\r\n", int(mVersion)));
  bool first = true;
  WString previousFolder;
  for (const auto& pair : mEntries) {
    const ManifestEntry& entry = pair.second;
    WString entryFolder = FolderOf(entry.mName);
    if (first || !entryFolder.Equals(previousFolder)) {
      line(StringFormatter::Format(u"%ls|[]\r\n", entryFolder.IsEmpty() ? u"*" : entryFolder.CStr()));
      previousFolder = entryFolder;
      first = false;
    }
    line(FilePartOf(entry.mName));
    line(u"|");
    NameKey infoKey;
    for (int w = 0; w < 4; ++w) infoKey.mWords[w] = entry.mInfo.words[w];
    line(NameKeyToText(infoKey));
    line(u"|");
    if (entry.mOffset != -1) line(StringFormatter::Format(u"#%d|", entry.mOffset));
    line(StringFormatter::Format(u"%d|", entry.mLength));
    line(entry.mGroup);
    line(u"\r\n");
  }
  std::string bytes = WideToAnsiString(out.c_str(), int(out.size()));
  File file;
  if (!file.Create(path)) return false;
  return bytes.empty() || file.Write(bytes.data(), _dword(bytes.size()));
}

bool ManifestTable::SaveBinary(MemoryBlock& block) const {
  std::string out;
  PutU32(out, kBinaryMagic);
  PutU32(out, _dword(mEntries.Count()));
  PutU32(out, mVersion);
  for (const auto& pair : mEntries) {
    const ManifestEntry& entry = pair.second;
    PutU32(out, entry.mName.Length());
    PutUnits(out, entry.mName);
    for (int w = 0; w < 4; ++w) PutU32(out, entry.mInfo.words[w]);
    PutU32(out, _dword(entry.mLength));
    PutU32(out, _dword(entry.mOffset));
    PutU32(out, entry.mGroup.Length());
    PutUnits(out, entry.mGroup);
  }
  return block.Assign(out.data(), _dword(out.size()), true);
}

} // namespace Zolva
