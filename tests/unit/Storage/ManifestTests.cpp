/*
 * These tests exercise ResourceManifest's text and binary forms and ResourceCache lookups against
 * fixed inputs. Text to load is built from literals through the Block helper, binary forms come
 * from SaveBinary, and text saves go to a TempFolder file that is read back byte for byte. Each
 * test builds its own objects, so nothing is shared between tests. The cache test adds a search
 * path on a resource manager before querying the cache and releases the manager at the end.
 */
#include "Storage/ResourceManifest.h"
#include "Storage/ResourceManager.h"
#include "Storage/ResourceNames.h"
#include "Common/MemoryBlock.h"
#include "StorageTestSupport.h"
#include <gtest/gtest.h>

using namespace Zolva;
using namespace Zolva::Test;

namespace {
// Wraps a literal or saved text as the MemoryBlock that Load and LoadBinary take.
MemoryBlock Block(const std::string& text) {
  MemoryBlock block;
  block.Assign(text.data(), _dword(text.size()), true);
  return block;
}
} // namespace

TEST(Manifest, TextFormWithFoldersOffsetsAndVersion) {
  ResourceManifest manifest;
  // "base\dir|$" sets the base and "V12|#" sets the version. "DATA|[]" opens a folder, stored
  // lowercased, and "*|[]" returns to the root. Entry lines read name|info|offset|length|group.
  // Lines end in either CRLF or LF alone.
  ASSERT_TRUE(manifest.Load(Block("base\\dir|$\r\nV12|#\r\nDATA|[]\r\na.png|0000000000000000000000000000002a|#100|20|ui\n"
                                  "*|[]\nB.txt|ff|7|misc\r\nshort\n")));
  EXPECT_EQ(manifest.GetVersion(), u"12");
  EXPECT_EQ(manifest.GetBase(), u"base\\dir");
  int length = 0, offset = 0;
  ResourceInfo info;
  WString group;
  ASSERT_TRUE(manifest.Find(u"data\\a.png", length, offset, info, group));
  EXPECT_EQ(length, 20);
  EXPECT_EQ(offset, 100);
  // The 32 hex digits hold words[3] first and words[0] last, so the trailing "2a" lands in
  // words[0] as 42.
  EXPECT_EQ(info.words[0], 42u);
  EXPECT_EQ(group, u"ui");
  ASSERT_TRUE(manifest.Find(u"b.txt", length, offset, info, group));
  // "B.txt" has no "#" field, so its 7 is taken as the length and the offset stays -1.
  EXPECT_EQ(offset, -1);
  EXPECT_EQ(length, 7);
  // The total equals a.png's end, offset 100 plus length 20.
  EXPECT_EQ(manifest.GetTotalSize(), 120u);   // the entry without "#" does not count
  EXPECT_TRUE(manifest.Contains(u"short"));  // too few fields: empty fields, length 0
  // An entry can also be found by "<" followed by the text of its name key.
  EXPECT_TRUE(manifest.Contains(WString(u"<") + NameKeyToText(ComputeNameKey(u"data\\a.png"))));
  // There are three groups: "ui", "misc", and the empty group of the "short" line.
  EXPECT_EQ(manifest.GetGroupCount(), 3u);
  // An index past the end yields an empty string rather than failing.
  EXPECT_EQ(manifest.GetGroup(9), u"");
  manifest.Clear();
  EXPECT_FALSE(manifest.HasGroup(u"ui"));
}

TEST(Manifest, SetVersionDropsTheLetterV) {
  ResourceManifest manifest;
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
  EXPECT_FALSE(fromBinary.LoadBinary(Block("not binary")));   // left as it was
  EXPECT_EQ(fromBinary.GetEntryCount(), 3u);
  TempFolder folder;
  WriteFileBytes(folder.Path() / "m.txt", std::string(5000, 'Q'));   // longer than the new text
  ASSERT_TRUE(fromBinary.SaveText(folder.Text("m.txt")));
  std::string text = ReadFileBytes(folder.Path() / "m.txt");
  // The saved text lists entries under folder lines in entry order. Names are lowercased with "\"
  // separators, offsets get "#" only when set, and every line ends in CRLF.
  EXPECT_EQ(text, "data|[]\r\na.png|deadbeef000000000000000000000000|#100|20|ui\r\n"
                  "*|[]\r\nb.txt|00000000000000000000000000000000|7|misc\r\n"
                  "data\\sub|[]\r\nc.bin|00000000000000000000000000000000|#5|1|ui\r\n");
  EXPECT_EQ(text.find('Q'), std::string::npos);
  ResourceManifest fromText;
  ASSERT_TRUE(fromText.Load(Block(text)));
  int length = 0, offset = 0;
  ResourceInfo back;
  WString group;
  ASSERT_TRUE(fromText.Find(u"data\\a.png", length, offset, back, group));
  // The info words survive the trip from binary to text and back.
  EXPECT_EQ(back, info);
  EXPECT_EQ(fromText.GetEntryCount(), 3u);
}

TEST(Manifest, DamagedBinaryLoadsWhatIsWhole) {
  ResourceManifest original;
  original.Set(u"one", 1, 0, ResourceInfo(), u"g");
  original.Set(u"two", 2, 1, ResourceInfo(), u"g");
  MemoryBlock binary;
  original.SaveBinary(binary);
  ResourceManifest cut;
  // Dropping the last three bytes leaves the second entry incomplete; LoadBinary still returns
  // true and keeps only the first entry.
  EXPECT_TRUE(cut.LoadBinary(Block(ToString(binary).substr(0, binary.Size() - 3))));
  EXPECT_EQ(cut.GetEntryCount(), 1u);
  std::string lie = ToString(binary);
  // Bytes 12 to 15 become FF FF FF 7F, and LoadBinary must return false for this buffer rather
  // than load part of it.
  lie[12] = char(0xFF); lie[13] = char(0xFF); lie[14] = char(0xFF); lie[15] = char(0x7F);
  ResourceManifest huge;
  EXPECT_FALSE(huge.LoadBinary(Block(lie)));
}

TEST(ResourceCache, FindsBareNamesThroughSearchPaths) {
  IResourceManager* manager = CreateResourceManager();
  manager->AddSearchPath(u"textures");
  ResourceCache cache;
  cache.Set(3, u"Textures/Wall.png", 77);
  // "wall.png" matches the stored "Textures/Wall.png" through the "textures" search path and case
  // folding. One hit in one lookup gives a rate of 1.0.
  EXPECT_EQ(cache.Find(3, u"wall.png"), 77);
  EXPECT_FLOAT_EQ(cache.GetHitRate(), 1.0f);
  EXPECT_EQ(cache.Find(3, u"none.png"), 0);
  // One hit in two lookups gives 0.5.
  EXPECT_FLOAT_EQ(cache.GetHitRate(), 0.5f);
  // The first argument is part of the key, so the same name under 4 is not found.
  EXPECT_EQ(cache.Find(4, u"wall.png"), 0);
  EXPECT_EQ(cache.GetCount(), 1u);
  cache.SetEnabled(false);
  // While disabled, Find returns 0 even for the full normalized name.
  EXPECT_EQ(cache.Find(3, u"textures\\wall.png"), 0);
  cache.SetEnabled(true);
  EXPECT_TRUE(cache.Remove(3, u"textures\\wall.png"));
  EXPECT_EQ(cache.GetCount(), 0u);
  manager->Release();
}
