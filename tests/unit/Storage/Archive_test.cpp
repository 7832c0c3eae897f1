/*
 * Exercises the storage archives through the shared IDataArchive calls: name keys and name
 * normalisation, an in-memory archive and the compressed image it exports, a disk archive layered
 * over a base folder with a deleted list kept on disk, zip images assembled byte by byte, and a
 * chunk archive that reads manifest entries behind a header. The Read helper is the common path:
 * it opens a stream, reads it whole and releases it, turning a missing name or a failed read into
 * a marker string the tests compare against. Zip images come from ZipEntry and CentralDirectory,
 * which write little-endian fields through Put16 and Put32.
 */
#include "Storage/DiskArchive.h"
#include "Storage/MemArchive.h"
#include "Storage/ZipArchive.h"
#include "Storage/ChunkArchive.h"
#include "Storage/DataStream.h"
#include "Storage/ResourceManifest.h"
#include "Storage/ResourceNames.h"
#include "Common/Compression.h"
#include "Common/Digest.h"
#include "StorageTestSupport.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <zlib.h>

using namespace Zolva;
using namespace Zolva::Test;

namespace {

// Returns "<absent>" when the name opens no stream and "<unreadable>" when the read fails; once
// opened, the stream is released on both paths, so no test leaves a live stream behind.
std::string Read(IDataArchive& archive, const char16_t* name) {
  IDataStream* stream = archive.OpenStream(name);
  if (stream == nullptr) return "<absent>";
  MemoryBlock block;
  bool ok = stream->ReadAll(block, true);
  ReleaseStream(stream);
  return ok ? ToString(block) : "<unreadable>";
}

} // namespace

TEST(ResourceNames, KeyTextRoundTripAndShortTexts) {
  NameKey key = ComputeNameKey(u"data\\a.png");
  WString text = NameKeyToText(key);
  // Eight hex digits per 32-bit word; the parsing checks below show the rightmost eight digits are
  // word 0, so the leading eight are the highest word, which is zero for this name.
  EXPECT_EQ(text.Length(), 32u);
  EXPECT_TRUE(text.StartsWith(u"00000000"));
  // A name made of "<" and a key's text hashes to that key itself, which is how the disk archive
  // test below opens a file by its key.
  EXPECT_EQ(ComputeNameKey(WString(u"<") + text), key);
  NameKey shortKey = NameKeyFromText(u"1ab");
  // "1ab" has fewer than eight digits, so it all lands in word 0 and word 1 stays zero.
  EXPECT_EQ(shortKey.mWords[0], 0x1abu);
  EXPECT_EQ(shortKey.mWords[1], 0u);
  // Read from the right: "0000000a" fills word 0 and the two leading digits "ff" fill word 1.
  NameKey twoWords = NameKeyFromText(u"ff0000000a");
  EXPECT_EQ(twoWords.mWords[0], 0x0000000au);
  EXPECT_EQ(twoWords.mWords[1], 0xffu);
}

TEST(ResourceNames, RootsAndContainment) {
  // Surrounding spaces and slashes are dropped and the forward slash becomes a backslash; "."
  // leaves an empty root.
  EXPECT_EQ(NormalizeArchiveRoot(u" /data/ui\\ "), u"data\\ui");
  EXPECT_EQ(NormalizeArchiveRoot(u"."), u"");
  struct Case {
    const char16_t* name;
    bool climbs;
  } cases[] = {
      {u"a\\b.txt", false},
      {u"..\\x", true},
      {u"a\\..\\..\\x", false} /* resolves to x */,
      {u"./../x", true},
      {u"..", true},
      {u"c:\\windows\\x", true},
      {u"\\\\server\\share", true},
      {u"\\etc\\passwd", true},
      {u"a..b", false},
  };
  // Drive letters, UNC names and names rooted at a backslash count as leaving just as a leading
  // ".." does; "a..b" stays inside because its dots are not a whole segment.
  for (const Case& c : cases)
    EXPECT_EQ(NameClimbsOut(NormalizeResourceName(c.name)), c.climbs) << WString(c.name).ToUtf8();
}

TEST(MemArchive, KeysCarryTheArchiveExtension) {
  // The third argument is the extension every key gets.
  MemArchive archive(nullptr, u"", u"png");
  ASSERT_TRUE(archive.Write(u"ui/Logo", "L", 1, ResourceInfo()));
  // The key is lowercased, slashes become backslashes and ".png" is appended, so lookups work in
  // any case, with either slash, and with or without the extension.
  EXPECT_EQ(archive.MakeKey(u"ui/Logo"), u"ui\\logo.png");
  EXPECT_TRUE(archive.Exists(u"UI\\LOGO.PNG"));
  EXPECT_EQ(Read(archive, u"ui\\logo.png"), "L");
  EXPECT_TRUE(archive.Delete(u"ui/logo"));
  // The second delete fails because the entry is already gone.
  EXPECT_FALSE(archive.Delete(u"ui/logo"));
}

TEST(MemArchive, ExportedImageLoadsBackWithTheSameKeysAndBytes) {
  MemArchive archive(nullptr, u"", u"txt");
  archive.Write(u"a", "first", 5, DigestBuffer("first", 5));
  archive.Write(u"dir/b", "second", 6, ResourceInfo());
  archive.Write(u"empty", "", 0, ResourceInfo());
  MemoryBlock image;
  archive.Export(image);
  // Export leaves the image in compressed form.
  EXPECT_TRUE(IsCompressed(image.Data(), image.Size()));
  EXPECT_EQ(image.Data()[15], 0); // the LZMA form
  MemArchive loaded(nullptr, u"", u"txt");
  ASSERT_TRUE(loaded.LoadImage(image.Data(), image.Size()));
  // Enumerate with a null callback still returns the entry count; "empty" was written with zero
  // bytes and so is not in the image.
  EXPECT_EQ(loaded.Enumerate(nullptr, nullptr, nullptr), 2); // empty resources are not exported
  EXPECT_EQ(Read(loaded, u"a.txt"), "first");
  EXPECT_EQ(Read(loaded, u"dir\\b.txt"), "second");
  _dword size = 0;
  ResourceInfo info;
  ASSERT_TRUE(loaded.GetInfo(u"a.txt", size, info));
  // The digest written with "a" does not survive the image, so a loaded entry carries zero info.
  EXPECT_TRUE(info.IsZero());
}

TEST(MemArchive, TruncatedImageKeepsEarlierEntriesAndFails) {
  MemArchive archive(nullptr, u"", u"");
  archive.Write(u"one", "1111", 4, ResourceInfo());
  archive.Write(u"two", "2222", 4, ResourceInfo());
  MemoryBlock image;
  archive.Export(image);
  // Expanding first makes the image raw, so cutting its last two bytes shortens only the final
  // entry.
  ASSERT_TRUE(ExpandBlock(image));
  MemArchive loaded(nullptr, u"", u"");
  // LoadImage reports failure yet keeps each entry read before the cut, as the next two checks
  // show.
  EXPECT_FALSE(loaded.LoadImage(image.Data(), image.Size() - 2));
  EXPECT_TRUE(loaded.Exists(u"one"));
  EXPECT_FALSE(loaded.Exists(u"two"));
  MemArchive huge(nullptr, u"", u"");
  const _byte lie[] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
  // A six-byte image that cannot be loaded fails as well.
  EXPECT_FALSE(huge.LoadImage(lie, sizeof(lie)));
}

// Each test gets a fresh temporary root holding "top", the folder the archive writes to, and
// "base", the lower layer whose files are hidden rather than removed; both folders exist before
// any archive opens them.
class DiskArchiveTest : public ::testing::Test {
protected:
  TempFolder root;
  std::filesystem::path Folder() const { return root.Path() / "top"; }
  std::filesystem::path Base() const { return root.Path() / "base"; }
  void SetUp() override {
    std::filesystem::create_directories(Folder());
    std::filesystem::create_directories(Base());
  }
};

TEST_F(DiskArchiveTest, DeletingABaseFileWritesTheDeletedList) {
  WriteFileBytes(Base() / "only-base.txt", "b");
  {
    DiskArchive archive(nullptr, u"");
    ASSERT_TRUE(archive.Open(root.Text("top"), root.Text("base"), nullptr));
    EXPECT_TRUE(archive.Exists(u"only-base.txt"));
    EXPECT_TRUE(archive.Delete(u"only-base.txt"));
    EXPECT_FALSE(archive.Exists(u"only-base.txt"));
    // A hidden base file cannot be deleted again or opened.
    EXPECT_FALSE(archive.Delete(u"only-base.txt"));
    EXPECT_EQ(archive.OpenStream(u"only-base.txt"), nullptr);
  }
  std::string list = ReadFileBytes(Folder() / "zolva3d.deleted");
  std::string expected;
  // The list is UTF-16 little-endian text: each ASCII byte is followed by a zero byte, and the
  // name ends with a newline.
  for (char c : std::string("only-base.txt\n")) expected += std::string{c, '\0'};
  EXPECT_EQ(list, expected);
  // The base file itself is untouched; only the list hides it.
  EXPECT_TRUE(std::filesystem::exists(Base() / "only-base.txt"));
  DiskArchive reopened(nullptr, u"");
  ASSERT_TRUE(reopened.Open(root.Text("top"), root.Text("base"), nullptr));
  // A fresh archive reads the list from "top" and keeps hiding the file.
  EXPECT_FALSE(reopened.Exists(u"only-base.txt"));
}

TEST_F(DiskArchiveTest, DeleteOfAMissingFileWritesNoList) {
  DiskArchive archive(nullptr, u"");
  // An empty base name opens the archive with no lower layer.
  ASSERT_TRUE(archive.Open(root.Text("top"), u"", nullptr));
  EXPECT_FALSE(archive.Delete(u"missing.txt"));
  // A failed delete creates no list file.
  EXPECT_FALSE(std::filesystem::exists(Folder() / "zolva3d.deleted"));
}

TEST_F(DiskArchiveTest, NamesThatLeaveTheFolderAreRefused) {
  WriteFileBytes(root.Path() / "secret.txt", "secret");
  DiskArchive archive(nullptr, u"");
  ASSERT_TRUE(archive.Open(root.Text("top"), root.Text("base"), nullptr));
  // Three spellings of the same climb: forward slash, backslash, and a "." segment before "..".
  const char16_t* escapes[] = {u"../secret.txt", u"..\\secret.txt", u"./../secret.txt"};
  for (const char16_t* name : escapes) {
    EXPECT_FALSE(archive.Exists(name)) << WString(name).ToUtf8();
    EXPECT_EQ(archive.OpenStream(name), nullptr);
    EXPECT_FALSE(archive.Write(name, "x", 1, ResourceInfo()));
    EXPECT_FALSE(archive.Delete(name));
  }
  WString absolute = root.Text("secret.txt");
  EXPECT_FALSE(archive.Exists(absolute));
  EXPECT_FALSE(archive.Write(absolute, "x", 1, ResourceInfo()));
  // The outside file keeps its bytes, and none of the refused deletes produced a list.
  EXPECT_EQ(ReadFileBytes(root.Path() / "secret.txt"), "secret");
  EXPECT_FALSE(std::filesystem::exists(Folder() / "zolva3d.deleted"));
}

TEST_F(DiskArchiveTest, InfoComesFromTheMapOrTheFileDigest) {
  WriteFileBytes(Folder() / "data" / "a.png", "png!");
  WriteFileBytes(Folder() / "b.txt", "text");
  ResourceManifest map;
  ResourceInfo mapped;
  mapped.words[0] = 42;
  // Only data\a.png is in the map, with size 4 and info whose word 0 is 42; b.txt is left to the
  // file digest.
  map.Set(u"data\\a.png", 4, -1, mapped, u"g");
  MemoryBlock mapBlock;
  map.SaveBinary(mapBlock);
  DiskArchive archive(nullptr, u"");
  ASSERT_TRUE(archive.Open(root.Text("top"), u"", &mapBlock));
  // "<" plus the key's text names the mapped file without its path.
  WString hashed = WString(u"<") + NameKeyToText(ComputeNameKey(u"data\\a.png"));
  EXPECT_EQ(Read(archive, hashed), "png!");
  _dword size = 0;
  ResourceInfo info;
  ASSERT_TRUE(archive.GetInfo(hashed, size, info));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(info, mapped);
  ASSERT_TRUE(archive.GetInfo(u"b.txt", size, info));
  // With no map entry, the info is the digest of the file's four bytes.
  EXPECT_EQ(info, DigestBuffer("text", 4));
  std::vector<std::string> names;
  archive.Enumerate(
      [](const char16_t* name, void* user, void*) {
        static_cast<std::vector<std::string>*>(user)->push_back(WString(name).ToUtf8());
        return true;
      },
      &names, nullptr);
  // Sorted so the check does not depend on enumeration order; names come back as keys with
  // backslashes.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"b.txt", "data\\a.png"}));
}

// ---- zip ------------------------------------------------------------------------------------

namespace {

// Little-endian: low byte first.
void Put16(std::string& out, unsigned v) {
  out += char(v & 0xFF);
  out += char((v >> 8) & 0xFF);
}
// Low 16 bits first, so 0x04034B50 is written as the bytes 50 4B 03 04.
void Put32(std::string& out, unsigned v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A local file header and data; deflated entries are compressed as raw deflate.
std::string ZipEntry(const std::string& name, const std::string& data, unsigned method, unsigned flags = 0) {
  // A stored entry (method 0) keeps the bytes as given; only method 8 deflates them.
  std::string packed = data;
  if (method == 8) {
    z_stream stream{};
    // Level 9 with -15 window bits makes zlib write raw deflate with no zlib header or trailer.
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Input size plus 64 is taken as enough room for a single Z_FINISH call; total_out then trims
    // the string to what deflate wrote.
    packed.resize(data.size() + 64);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = uInt(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
  }
  std::string out;
  // The 30-byte local header: signature, version 20, flags, method, a zero time and date, the
  // CRC-32 of the unpacked data, packed size, unpacked size, name length and a zero extra length,
  // so the CRC sits at bytes 14..17 and the packed size at 18..21.
  Put32(out, 0x04034B50);
  Put16(out, 20);
  Put16(out, flags);
  Put16(out, method);
  Put32(out, 0);
  Put32(out, unsigned(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()))));
  Put32(out, unsigned(packed.size()));
  Put32(out, unsigned(data.size()));
  Put16(out, unsigned(name.size()));
  Put16(out, 0);
  return out + name + packed;
}

// The central-directory signature followed by 42 zero bytes, 46 bytes in all; the images below
// place it after the last entry.
std::string CentralDirectory() {
  std::string out;
  Put32(out, 0x02014B50);
  return out + std::string(42, '\0');
}

} // namespace

TEST(ZipArchive, LoadsStoredAndDeflatedEntries) {
  // The 5000 'p' entry is deflated, the text entry stored.
  std::string zip = ZipEntry("docs/Read.txt", "stored text", 0) + ZipEntry("img/a.png", std::string(5000, 'p'), 8) +
                    CentralDirectory();
  ZipArchive archive(nullptr, u"/pack/", u"");
  ASSERT_TRUE(archive.LoadImage(zip.data(), _dword(zip.size())));
  // The root "/pack/" is kept trimmed to "pack".
  EXPECT_EQ(archive.GetRoot(), u"pack");
  EXPECT_EQ(Read(archive, u"docs/read.txt"), "stored text");
  // Lookups accept either slash and any case.
  EXPECT_EQ(Read(archive, u"img\\a.png"), std::string(5000, 'p'));
  IDataStream* stream = archive.OpenStream(u"docs/read.txt");
  EXPECT_EQ(stream->GetName(), u"docs\\read.txt"); // the key alone
  // A zip entry's info word 0 is the entry's CRC-32.
  EXPECT_EQ(stream->GetInfo().words[0], unsigned(crc32(0, reinterpret_cast<const Bytef*>("stored text"), 11)));
  ReleaseStream(stream);
  ZipArchive filtered(nullptr, u"", u"png");
  ASSERT_TRUE(filtered.LoadImage(zip.data(), _dword(zip.size())));
  // The "png" extension filter leaves only img/a.png.
  EXPECT_EQ(filtered.Enumerate(nullptr, nullptr, nullptr), 1);
}

TEST(ZipArchive, RefusesWhatItCannotRead) {
  std::string good = ZipEntry("a.txt", "aaaa", 0);
  // "cut after the last data" is a valid entry with no central directory after it; "bad crc" flips
  // the low bit of the CRC byte at offset 14; the deflate case raises the packed size by 4 and
  // appends four junk bytes, so the declared size runs past the end of the deflate stream; "30
  // bytes" is exactly one header's length with no valid signature.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"method 12", ZipEntry("a.txt", "aaaa", 12) + CentralDirectory()},
      {"cut after the last data", good},
      {"flag 0x80", ZipEntry("a.txt", "aaaa", 0, 0x80) + CentralDirectory()},
      {"bad crc",
       [] {
         std::string z = ZipEntry("a.txt", "aaaa", 0);
         z[14] ^= 1;
         return z + CentralDirectory();
       }()},
      {"deflated data longer than its stream",
       [] {
         std::string z = ZipEntry("a.txt", std::string(300, 'a'), 8);
         // Bytes 18 and 19 are the low 16 bits of the packed size; 300 equal bytes deflate to far
         // less than 65536, so the high half stays zero.
         unsigned packed = unsigned(_byte(z[18])) | (unsigned(_byte(z[19])) << 8);
         packed += 4;
         z[18] = char(packed & 0xFF);
         z[19] = char(packed >> 8);
         return z + "JUNK" + CentralDirectory();
       }()},
      {"30 bytes", std::string(30, 'P')},
      {"garbage signature", std::string(100, 'x')},
  };
  for (const Case& c : cases) {
    ZipArchive archive(nullptr, u"", u"");
    EXPECT_FALSE(archive.LoadImage(c.bytes.data(), _dword(c.bytes.size()))) << c.what;
  }
}

// ---- chunk archive --------------------------------------------------------------------------

TEST(ChunkArchive, ServesManifestEntriesAtTheHeaderOffset) {
  TempFolder folder;
  // 4096 header bytes and 100 filler bytes put "0123456789" at file offset 4196, which is entry
  // offset 100 once the 4096-byte header given to Open is skipped.
  std::string file(4096 + 100, '.');
  file += "0123456789";
  WriteFileBytes(folder.Path() / "big.pack", file);
  {
    ChunkArchive archive(nullptr, u"");
    // Open fails until entries have been set in a manifest.
    EXPECT_FALSE(archive.Open(folder.Text("big.pack"), false, 4096, 0)); // no manifest yet
  }
  ResourceManifest manifest;
  manifest.Set(u"data/a.bin", 10, 100, ResourceInfo(), u"g");
  manifest.Set(u"data/far.bin", 10, 900000, ResourceInfo(), u"g");
  ChunkArchive writable(nullptr, u"");
  // Opening for writing is refused even with the manifest present.
  EXPECT_FALSE(writable.Open(folder.Text("big.pack"), true, 4096, 0));
  ChunkArchive archive(nullptr, u"");
  ASSERT_TRUE(archive.Open(folder.Text("big.pack"), false, 4096, 0));
  EXPECT_EQ(Read(archive, u"data\\a.bin"), "0123456789");
  // far.bin opens, but its offset lies past the file's end, so the read fails.
  EXPECT_EQ(Read(archive, u"data\\far.bin"), "<unreadable>");
  EXPECT_FALSE(archive.Write(u"data\\a.bin", "x", 1, ResourceInfo()));
  EXPECT_FALSE(archive.Delete(u"data\\a.bin"));
  // Writes and deletes are refused, while both manifest entries are still listed.
  EXPECT_EQ(archive.Enumerate(nullptr, nullptr, nullptr), 2);
}
