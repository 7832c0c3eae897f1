/*
 * Checks the stream types behind IDataStream and the pack key helpers. The MemStream and
 * DiskStream tests read and write at explicit offsets and check where the size stops them; the
 * compression tests go through CompressBlock and a ReadAll that expands. One test follows the
 * storage context's count of live streams across construction and ReleaseStream, which nulls the
 * caller's pointer. The pack key tests derive a four-word key from a password and apply
 * ScramblePackBytes, which undoes itself at any offset.
 */
#include "Storage/DataStream.h"
#include "Storage/PackKey.h"
#include "Storage/StorageContext.h"
#include "Common/Compression.h"
#include "Common/Memory.h"
#include "StorageTestSupport.h"
#include <gtest/gtest.h>

using namespace Zolva;
using namespace Zolva::Test;

TEST(MemStream, FirstWriteSizesAnEmptyStream) {
  MemStream stream(nullptr, u"Data\\A.TXT", 0, ResourceInfo(), nullptr);
  EXPECT_EQ(stream.GetName(), u"data\\a.txt"); // A-Z lowered at construction
  std::string bytes(100, 'x');
  // Size 0 counts as unsized: the first write of 100 bytes at offset 0 sets the size to 100.
  ASSERT_TRUE(stream.Write(bytes.data(), 100, 0));
  EXPECT_EQ(stream.GetSize(), 100u);
  char out[100];
  EXPECT_TRUE(stream.Read(out, 100, 0));
  // Offset 100 equals the size, so even one byte lies past the end.
  EXPECT_FALSE(stream.Read(out, 1, 100)); // past the end
  // Bytes 99..100 would cross the size of 100, and the stream does not grow.
  EXPECT_FALSE(stream.Write(out, 2, 99)); // a written stream keeps its size
}

TEST(MemStream, IsCompressedNeedsTwentyBytes) {
  MemoryBlock block;
  std::string text(1000, 'a');
  block.Assign(text.data(), _dword(text.size()), true);
  ASSERT_TRUE(CompressBlock(block, false));
  MemStream compressed(nullptr, u"c", block.Size(), ResourceInfo(), CreateShared(block.Data(), block.Size()));
  EXPECT_TRUE(compressed.IsCompressed());
  // The same data cut to 19 bytes is not recognised as compressed, one short of the 20 the test
  // name gives.
  MemStream shortStream(nullptr, u"s", 19, ResourceInfo(), CreateShared(block.Data(), 19));
  EXPECT_FALSE(shortStream.IsCompressed());

  MemoryBlock out;
  // With true, ReadAll expands and returns the 1000 original bytes.
  EXPECT_TRUE(compressed.ReadAll(out, true));
  EXPECT_EQ(ToString(out), text);
}

TEST(MemStream, WriteAllReplacesTheBufferAndCompresses) {
  MemStream stream(nullptr, u"w", 0, ResourceInfo(), nullptr);
  MemoryBlock block;
  std::string text(5000, 'z');
  block.Assign(text.data(), _dword(text.size()), true);
  // With true the block is compressed as it replaces the buffer, so 5000 equal bytes end up
  // smaller than 5000.
  ASSERT_TRUE(stream.WriteAll(block, true));
  EXPECT_LT(stream.GetSize(), 5000u);
  EXPECT_TRUE(stream.IsCompressed());
  MemoryBlock back;
  ASSERT_TRUE(stream.ReadAll(back, true));
  EXPECT_EQ(ToString(back), text);
}

TEST(Streams, CountLiveStreams) {
  int before = GetStorageContext().mLiveStreams;
  // Each constructed stream raises mLiveStreams by one.
  IDataStream* a = new MemStream(nullptr, u"a", 0, ResourceInfo(), nullptr);
  IDataStream* b = new MemStream(nullptr, u"b", 0, ResourceInfo(), nullptr);
  EXPECT_EQ(GetStorageContext().mLiveStreams, before + 2);
  // A second reference on b, so its first release will not free it.
  ++b->mRefCount;
  // Releasing the last reference frees a, returns true and sets the caller's pointer to null.
  EXPECT_TRUE(ReleaseStream(a));
  EXPECT_EQ(a, nullptr);
  // A copy is kept because ReleaseStream nulls b even when it does not free it.
  IDataStream* b2 = b;
  EXPECT_FALSE(ReleaseStream(b)); // still referenced
  EXPECT_EQ(b, nullptr);
  EXPECT_TRUE(ReleaseStream(b2));
  EXPECT_EQ(GetStorageContext().mLiveStreams, before);
  IDataStream* none = nullptr;
  // A null pointer releases nothing and returns false.
  EXPECT_FALSE(ReleaseStream(none));
}

TEST(DiskStream, ReadsAndWritesTheFileAtOffsets) {
  TempFolder folder;
  WriteFileBytes(folder.Path() / "f.bin", "0123456789");
  File file;
  ASSERT_TRUE(file.OpenUpdate(folder.Text("f.bin")));
  // The open File is moved into the stream, which reads and writes the file at the given offsets.
  DiskStream stream(nullptr, u"f.bin", std::move(file));
  EXPECT_EQ(stream.GetSize(), 10u);
  EXPECT_TRUE(stream.GetInfo().IsZero());
  char out[4] = {};
  // Three bytes from offset 4 give "456"; four bytes from 8 would end at 12, past the 10-byte
  // file.
  ASSERT_TRUE(stream.Read(out, 3, 4));
  EXPECT_EQ(std::string(out, 3), "456");
  EXPECT_FALSE(stream.Read(out, 4, 8));
  // Overwrites bytes 1 and 2 in place: "0123456789" becomes "0ab3456789".
  ASSERT_TRUE(stream.Write("ab", 2, 1));
  MemoryBlock all;
  ASSERT_TRUE(stream.ReadAll(all, false));
  EXPECT_EQ(ToString(all), "0ab3456789");
}

TEST(PackKey, ScramblingIsPositionalAndItsOwnInverse) {
  _dword key[4];
  ASSERT_TRUE(DerivePackKey(u"secret", key));
  // An empty password derives no key; the key is then derived anew from "secret".
  EXPECT_FALSE(DerivePackKey(u"", key));
  ASSERT_TRUE(DerivePackKey(u"secret", key));
  std::string plain = "The quick brown fox jumps over the lazy dog";
  std::string whole = plain;
  ScramblePackBytes(key, whole.data(), _dword(whole.size()), 0);
  EXPECT_NE(whole, plain);
  // Bytes 4..7 of every 8-byte group pass unchanged.
  EXPECT_EQ(whole.substr(4, 4), plain.substr(4, 4));
  // A window unscrambles on its own: bytes 5..14 read at offset 5.
  std::string window = whole.substr(5, 10);
  // The result depends on the absolute position, so passing offset 5 for the 10-byte slice
  // restores bytes 5..14 on its own.
  ScramblePackBytes(key, window.data(), 10, 5);
  EXPECT_EQ(window, plain.substr(5, 10));
  // A second pass over the whole text restores it.
  ScramblePackBytes(key, whole.data(), _dword(whole.size()), 0);
  EXPECT_EQ(whole, plain);
}

TEST(PackKey, PasswordRepeatsOverSixteenPositions) {
  _dword a[4], b[4];
  DerivePackKey(u"ab", a);
  // "ab" repeated eight times gives the same 16 units as "ab" wrapped, so the keys match; "ba"
  // changes every unit and gives another key.
  DerivePackKey(u"abababababababab", b); // the same 16 units after wrapping
  EXPECT_EQ(std::vector<_dword>(a, a + 4), std::vector<_dword>(b, b + 4));
  DerivePackKey(u"ba", b);
  EXPECT_NE(std::vector<_dword>(a, a + 4), std::vector<_dword>(b, b + 4));
}
