// The format under test: docs/formats/manifest.md
#include "Storage/ResourceManifest.h"
#include "Storage/ResourceManager.h"
#include "Storage/ResourceNames.h"
#include "Common/MemoryBlock.h"
#include "StorageTestSupport.h"
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace Zolva;
using namespace Zolva::Test;

namespace {
// Wraps text as the MemoryBlock that Load and LoadBinary read.
MemoryBlock Block(const std::string& text) {
  MemoryBlock block;
  block.Assign(text.data(), _dword(text.size()), true);
  return block;
}
} // namespace

TEST(Manifest, TextFormWithFoldersOffsetsAndVersion) {
  ResourceManifest manifest;
  // Folder lines ("DATA|[]", "*|[]") set the folder for the entry lines after them. "$" marks the
  // base line and "#" the version line. Both CRLF and bare LF endings are accepted.
  ASSERT_TRUE(
      manifest.Load(Block("base\\dir|$\r\nV12|#\r\nDATA|[]\r\na.png|0000000000000000000000000000002a|#100|20|ui\n"
                          "*|[]\nB.txt|ff|7|misc\r\nshort\n")));
  EXPECT_EQ(manifest.GetVersion(), u"12");
  EXPECT_EQ(manifest.GetBase(), u"base\\dir");
  int length = 0, offset = 0;
  ResourceInfo info;
  WString group;
  ASSERT_TRUE(manifest.Find(u"data\\a.png", length, offset, info, group));
  EXPECT_EQ(length, 20);
  EXPECT_EQ(offset, 100);
  // The hex text runs from words[3] down to words[0], so the final "2a" becomes words[0] = 42.
  EXPECT_EQ(info.words[0], 42u);
  EXPECT_EQ(group, u"ui");
  ASSERT_TRUE(manifest.Find(u"b.txt", length, offset, info, group));
  // This line has no "#" field, so 7 is the length and there is no offset.
  EXPECT_EQ(offset, -1);
  EXPECT_EQ(length, 7);
  // 120 is a.png's offset 100 plus its length 20.
  EXPECT_EQ(manifest.GetTotalSize(), 120u); // the entry without "#" does not count
  EXPECT_TRUE(manifest.Contains(u"short")); // too few fields: empty fields, length 0
  // A name key's text after "<" finds the same entry as the name.
  EXPECT_TRUE(manifest.Contains(WString(u"<") + NameKeyToText(ComputeNameKey(u"data\\a.png"))));
  // The groups are "ui", "misc", and the empty group that "short" got.
  EXPECT_EQ(manifest.GetGroupCount(), 3u);
  EXPECT_EQ(manifest.GetGroup(9), u"");
  manifest.Clear();
  EXPECT_FALSE(manifest.HasGroup(u"ui"));
}

TEST(Manifest, SetVersionDropsTheLetterV) {
  ResourceManifest manifest;
  // A lowercase "v" is dropped just like the "V" of the text version line.
  manifest.SetVersion(u"v12");
  EXPECT_EQ(manifest.GetVersion(), u"12");
}

TEST(Manifest, BinaryAndTextFormsCarryTheSameEntries) {
  ResourceManifest original;
  ResourceInfo info;
  info.words[3] = 0xdeadbeef;
  original.Set(u"data/a.png", 20, 100, info, u"ui");
  original.Set(u"b.txt", 7, -1, ResourceInfo(), u"misc");
  original.Set(u"data/sub/c.bin", 1, 5, ResourceInfo(), u"ui");
  MemoryBlock binary;
  ASSERT_TRUE(original.SaveBinary(binary));
  ResourceManifest fromBinary;
  ASSERT_TRUE(fromBinary.LoadBinary(binary));
  EXPECT_FALSE(fromBinary.LoadBinary(Block("not binary"))); // left as it was
  EXPECT_EQ(fromBinary.GetEntryCount(), 3u);
  TempFolder folder;
  WriteFileBytes(folder.Path() / "m.txt", std::string(5000, 'Q')); // longer than the new text
  ASSERT_TRUE(fromBinary.SaveText(folder.Text("m.txt")));
  std::string text = ReadFileBytes(folder.Path() / "m.txt");
  // Names are written lowercased under folder lines with "\" separators, "#" marks only set
  // offsets, the root folder is "*", and every line ends in CRLF.
  EXPECT_EQ(text,
            "data|[]\r\na.png|deadbeef000000000000000000000000|#100|20|ui\r\n"
            "*|[]\r\nb.txt|00000000000000000000000000000000|7|misc\r\n"
            "data\\sub|[]\r\nc.bin|00000000000000000000000000000000|#5|1|ui\r\n");
  EXPECT_EQ(text.find('Q'), std::string::npos);
  ResourceManifest fromText;
  ASSERT_TRUE(fromText.Load(Block(text)));
  int length = 0, offset = 0;
  ResourceInfo back;
  WString group;
  ASSERT_TRUE(fromText.Find(u"data\\a.png", length, offset, back, group));
  EXPECT_EQ(back, info);
  EXPECT_EQ(fromText.GetEntryCount(), 3u);
}

TEST(Manifest, TextOffsetsPastTwoGiBStayUnsigned) {
  // Offsets are the formats' unsigned 32-bit values, carried in an int.
  ResourceManifest original;
  // As an int this offset is -1294967296. Saving must still print it as the unsigned 3000000000
  // with "#", and Load must give back the same bits.
  original.Set(u"far.bin", 9, int(3000000000u), ResourceInfo(), u"g");
  TempFolder folder;
  ASSERT_TRUE(original.SaveText(folder.Text("m.txt")));
  std::string text = ReadFileBytes(folder.Path() / "m.txt");
  EXPECT_NE(text.find("|#3000000000|9|g\r\n"), std::string::npos) << text;
  ResourceManifest back;
  ASSERT_TRUE(back.Load(Block(text)));
  int length = 0, offset = 0;
  ResourceInfo info;
  WString group;
  ASSERT_TRUE(back.Find(u"far.bin", length, offset, info, group));
  EXPECT_EQ(_dword(offset), 3000000000u);
}

TEST(Manifest, DamagedBinaryLoadsWhatIsWhole) {
  ResourceManifest original;
  original.Set(u"one", 1, 0, ResourceInfo(), u"g");
  original.Set(u"two", 2, 1, ResourceInfo(), u"g");
  MemoryBlock binary;
  original.SaveBinary(binary);
  ResourceManifest cut;
  // The cut leaves the second entry incomplete, and only the first is loaded.
  EXPECT_TRUE(cut.LoadBinary(Block(ToString(binary).substr(0, binary.Size() - 3))));
  EXPECT_EQ(cut.GetEntryCount(), 1u);
  std::string lie = ToString(binary);
  // With FF FF FF 7F at bytes 12 to 15, LoadBinary must refuse the whole buffer.
  lie[12] = char(0xFF);
  lie[13] = char(0xFF);
  lie[14] = char(0xFF);
  lie[15] = char(0x7F);
  ResourceManifest huge;
  EXPECT_FALSE(huge.LoadBinary(Block(lie)));
}

TEST(ResourceCache, FindsBareNamesThroughSearchPaths) {
  IResourceManager* manager = CreateResourceManager();
  manager->AddSearchPath(u"textures");
  ResourceCache cache;
  cache.Set(3, u"Textures/Wall.png", 77);
  // The bare name reaches "Textures/Wall.png" through the "textures" search path, so the first
  // lookup is a hit.
  EXPECT_EQ(cache.Find(3, u"wall.png"), 77);
  EXPECT_FLOAT_EQ(cache.GetHitRate(), 1.0f);
  EXPECT_EQ(cache.Find(3, u"none.png"), 0);
  EXPECT_FLOAT_EQ(cache.GetHitRate(), 0.5f);
  // The same name under a different first argument is a separate key.
  EXPECT_EQ(cache.Find(4, u"wall.png"), 0);
  EXPECT_EQ(cache.GetCount(), 1u);
  cache.SetEnabled(false);
  EXPECT_EQ(cache.Find(3, u"textures\\wall.png"), 0);
  cache.SetEnabled(true);
  EXPECT_TRUE(cache.Remove(3, u"textures\\wall.png"));
  EXPECT_EQ(cache.GetCount(), 0u);
  manager->Release();
}

namespace {
// One entry as Enumerate reports it. Names and groups are held in UTF-8 so whole lists compare
// with == and print readably.
struct Listed {
  std::string name;
  int length;
  int offset;
  ResourceInfo info;
  std::string group;
  bool operator==(const Listed& other) const {
    return name == other.name && length == other.length && offset == other.offset && info == other.info &&
           group == other.group;
  }
};

// Enumerate calls the lambda once per entry with &listed as the first user pointer, and the lambda
// returns true each time. The vector keeps Enumerate's order, which the tests below check.
std::vector<Listed> List(ResourceManifest& manifest) {
  std::vector<Listed> listed;
  manifest.Enumerate(
      [](const char16_t* name, int length, int offset, const ResourceInfo& info, const char16_t* group, void* user,
         void*) {
        static_cast<std::vector<Listed>*>(user)->push_back(
            {WString(name).ToUtf8(), length, offset, info, WString(group).ToUtf8()});
        return true;
      },
      &listed, nullptr);
  return listed;
}
} // namespace

TEST(Manifest, EntriesKeepInsertionOrderThroughUpdatesAndRemovals) {
  ResourceManifest manifest;
  // The 300 names spread over folders Dir0 to Dir3, and entry i has length i.
  for (int i = 0; i < 300; ++i)
    manifest.Set(WString::FromUtf8(("Dir" + std::to_string(i % 4) + "/f" + std::to_string(i)).c_str()), i, -1,
                 ResourceInfo(), u"g");
  // "dir1/F1" normalizes to the same name as i = 1's "Dir1/f1".
  manifest.Set(u"dir1/F1", 1000, 5, ResourceInfo(), u"h"); // same key: updated where it stands
  // This keeps only i % 10 == 1 (1, 11, ..., 291), which is 30 entries. The lowercase "\"
  // spellings show that Remove normalizes too.
  for (int i = 0; i < 300; ++i) {
    if (i % 10 == 1) continue;
    EXPECT_TRUE(
        manifest.Remove(WString::FromUtf8(("dir" + std::to_string(i % 4) + "\\f" + std::to_string(i)).c_str())));
  }
  // f0 was already removed, so a second removal returns false.
  EXPECT_FALSE(manifest.Remove(u"dir0/f0"));
  manifest.Set(u"late", 1, 1, ResourceInfo(), u"g");
  std::vector<Listed> listed = List(manifest);
  // The 30 kept entries plus "late" make 31.
  ASSERT_EQ(listed.size(), 31u);
  // The updated entry holds i = 1's place, now first since f0 is gone, with its new length, offset
  // and group.
  EXPECT_EQ(listed[0], (Listed{"dir1\\f1", 1000, 5, ResourceInfo(), "h"}));
  for (size_t i = 1; i < 30; ++i)
    EXPECT_EQ(listed[i].name, "dir" + std::to_string((10 * i + 1) % 4) + "\\f" + std::to_string(10 * i + 1));
  EXPECT_EQ(listed.back().name, "late");
  int length = 0;
  // Since 291 % 4 = 3, DIR3/F291 exists and is found regardless of case.
  EXPECT_TRUE(manifest.GetLength(u"DIR3/F291", length));
  EXPECT_EQ(length, 291);
  EXPECT_FALSE(manifest.Contains(u"dir2/f2"));
  // Only dir1\f1 (offset 5, length 1000) and late (1, 1) have offsets, and the total matches the
  // furthest end: 5 + 1000 = 1005.
  EXPECT_EQ(manifest.GetTotalSize(), 1005u);
}

TEST(Manifest, GroupsAreKeptOnceInFirstSeenOrder) {
  ResourceManifest manifest;
  // Seven sets with repeats show that groups compare case-sensitively and that the empty name
  // counts as a group.
  const char16_t* groups[] = {u"ui", u"UI", u"", u"ui", u"maps", u"", u"maps"};
  int i = 0;
  for (const char16_t* group : groups)
    manifest.Set(WString::FromUtf8(("n" + std::to_string(i++)).c_str()), 1, -1, ResourceInfo(), group);
  // The groups are ui, UI, "" and maps, in first-seen order.
  ASSERT_EQ(manifest.GetGroupCount(), 4u);
  EXPECT_EQ(manifest.GetGroup(0), u"ui");
  EXPECT_EQ(manifest.GetGroup(1), u"UI");
  EXPECT_EQ(manifest.GetGroup(2), u"");
  EXPECT_EQ(manifest.GetGroup(3), u"maps");
  EXPECT_TRUE(manifest.HasGroup(u"UI"));
  // Only lowercase "maps" was ever set.
  EXPECT_FALSE(manifest.HasGroup(u"Maps"));
  int length = 0, offset = 0;
  ResourceInfo info;
  WString group;
  ASSERT_TRUE(manifest.Find(u"n6", length, offset, info, group));
  // n6 was set last, with group "maps".
  EXPECT_EQ(group, u"maps");
}

TEST(Manifest, ManyEntriesRoundTripThroughBothForms) {
  ResourceManifest original;
  // The fixed seed makes names, lengths and info words the same on every run.
  std::mt19937 random(3);
  for (int i = 0; i < 5000; ++i) {
    // Names of every length up to the binary form's limit, so texts cross storage blocks.
    std::string name =
        "set" + std::to_string(i % 37) + "/" + std::string(random() % 1000, char('a' + i % 26)) + std::to_string(i);
    ResourceInfo info;
    for (_dword& word : info.words) word = _dword(random());
    // Every third entry (i % 3 == 0) has offset -1 and the rest have i*7. Groups cycle through
    // eleven names.
    original.Set(WString::FromUtf8(name.c_str()), int(random() % 100000), i % 3 ? int(i * 7) : -1, info,
                 WString::FromUtf8(("group" + std::to_string(i % 11)).c_str()));
  }
  MemoryBlock binary;
  ASSERT_TRUE(original.SaveBinary(binary));
  ResourceManifest fromBinary;
  ASSERT_TRUE(fromBinary.LoadBinary(binary));
  TempFolder folder;
  ASSERT_TRUE(original.SaveText(folder.Text("m.txt")));
  ResourceManifest fromText;
  ASSERT_TRUE(fromText.Load(Block(ReadFileBytes(folder.Path() / "m.txt"))));
  std::vector<Listed> expected = List(original);
  ASSERT_EQ(expected.size(), 5000u);
  // Both loads must match in order and in every field, not only in count.
  EXPECT_TRUE(List(fromBinary) == expected);
  EXPECT_TRUE(List(fromText) == expected);
  EXPECT_EQ(fromBinary.GetTotalSize(), original.GetTotalSize());
  // The groups are group0 to group10.
  EXPECT_EQ(fromText.GetGroupCount(), 11u);
}

TEST(Manifest, LongNamesSetDirectlyAreKeptWhole) {
  ResourceManifest manifest;
  // The name is 20000 letters, far beyond the random lengths under 1000 used above.
  std::string longName(20000, 'q');
  manifest.Set(u"short", 1, -1, ResourceInfo(), u"g");
  manifest.Set(WString::FromUtf8(("Dir/" + longName).c_str()), 2, -1, ResourceInfo(), u"g");
  manifest.Set(u"after", 3, -1, ResourceInfo(), u"g");
  std::vector<Listed> listed = List(manifest);
  ASSERT_EQ(listed.size(), 3u);
  // The name comes back lowercased with a "\" separator and all its letters intact, and the entry
  // after it keeps its place.
  EXPECT_EQ(listed[1].name, "dir\\" + longName);
  EXPECT_EQ(listed[2].name, "after");
}
