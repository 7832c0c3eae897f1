// The format under test: docs/formats/hashed-pack.md
#include "Storage/HashArchive.h"
#include "Storage/DataStream.h"
#include "Storage/PackKey.h"
#include "Storage/ResourceNames.h"
#include "Storage/StorageContext.h"
#include "Common/Digest.h"
#include "Common/NameHash.h"
#include "Common/Output.h"
#include "StorageTestSupport.h"
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

using namespace Zolva;
using namespace Zolva::Test;

namespace {

// Assembles four bytes starting at `at` as a little-endian word, lowest byte first: the bytes 01
// 02 03 04 give 0x04030201. Each char is cast to _byte first, so a byte such as 0xF0 is not
// sign-extended over the higher bits.
_dword U32(const std::string& bytes, size_t at) {
  return _dword(_byte(bytes[at])) | (_dword(_byte(bytes[at + 1])) << 8) | (_dword(_byte(bytes[at + 2])) << 16) |
         (_dword(_byte(bytes[at + 3])) << 24);
}

// Writes `value` as four little-endian bytes, the inverse of U32. The string must already hold at
// + 4 bytes, because nothing here grows it.
void SetU32(std::string& bytes, size_t at, _dword value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = char(_byte(value >> (8 * i)));
}

// The slot at `index` of a pack file, unscrambled by the format's rule with the constant 0xA7.
std::string PlainSlot(const std::string& file, _dword index) {
  // The table starts after the 40-byte header and each slot takes 72 bytes. The key is the byte
  // sum of the slot's table position plus the constant, cut to one byte. For index 5 the position
  // is 360 (0x168), so 0x68 + 0x01 + 0xA7 = 0x110, and the key is 0x10.
  _dword position = index * 72;
  _byte key = _byte((position & 0xFF) + ((position >> 8) & 0xFF) + ((position >> 16) & 0xFF) + (position >> 24) + 0xA7);
  std::string slot = file.substr(40 + position, 72);
  // Every byte of the slot is XORed with the same key, and XOR undoes itself, so this one step
  // turns stored bytes into plain ones.
  for (char& c : slot) c = char(_byte(c) ^ key);
  return slot;
}

// Gives "<absent>" when no stream opens and "<unreadable>" when ReadAll fails. The stream is
// released before either result is returned, so a failed read does not leave it open.
std::string ReadResource(IDataArchive& archive, const char16_t* name) {
  IDataStream* stream = archive.OpenStream(name);
  if (stream == nullptr) return "<absent>";
  MemoryBlock block;
  bool ok = stream->ReadAll(block, false);
  ReleaseStream(stream);
  return ok ? ToString(block) : "<unreadable>";
}

// Passes the digest of the bytes as the resource info; the layout test expects its four words at
// slot bytes 56 to 71.
bool Put(IDataArchive& archive, const char16_t* name, const std::string& data) {
  return archive.Write(name, data.data(), _dword(data.size()), DigestBuffer(data.data(), _dword(data.size())));
}

// Collects trace output in a function-local static vector, because the hook is a plain function
// that gets no pointer back to this object. Construction clears the lines, installs the hook,
// turns off the error hook and enables output. Destruction puts back the saved settings and flag.
// The lines are shared, so two live captures would see each other's text.
struct CapturedLog {
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static int Hook(const char16_t* text, void*, bool) {
    // Each traced text is stored as UTF-8 so the test can search it with std::string.
    Lines().push_back(WString(text).ToUtf8());
    return 0;
  }
  CapturedLog() {
    Lines().clear();
    saved = GetOutputSettings();
    GetOutputSettings().traceHook = Hook;
    GetOutputSettings().errorHook = nullptr;
    savedEnabled = gOutputEnabled;
    gOutputEnabled = true;
  }
  ~CapturedLog() {
    GetOutputSettings() = saved;
    gOutputEnabled = savedEnabled;
  }
  // Matches a piece anywhere inside any captured line, so a message with a path after it still
  // counts.
  bool Contains(const std::string& piece) const {
    for (const std::string& line : Lines())
      if (line.find(piece) != std::string::npos) return true;
    return false;
  }
  OutputSettings saved;
  bool savedEnabled;
};

// Every test gets a fresh TempFolder, and PackPath names files inside it, so no pack file carries
// over from one test to the next.
class HashArchiveTest : public ::testing::Test {
protected:
  TempFolder folder;
  WString PackPath(const char* name = "a.zod") { return folder.Text(name); }
  // A failed Create is recorded with EXPECT rather than ASSERT, so the pack object is still
  // returned and the test goes on to its own checks.
  std::unique_ptr<HashArchive> CreatePack(_dword count = 64, const char* name = "a.zod", const PackKey* key = nullptr) {
    auto pack = std::make_unique<HashArchive>(nullptr, u"", key);
    EXPECT_TRUE(pack->Create(PackPath(name), count));
    return pack;
  }
  // Gives nullptr when Open fails, which lets the damage tests check refusal by comparing with
  // nullptr.
  std::unique_ptr<HashArchive> OpenPack(bool writable, const char* name = "a.zod", const PackKey* key = nullptr) {
    auto pack = std::make_unique<HashArchive>(nullptr, u"", key);
    if (!pack->Open(PackPath(name), writable, 0, 0)) return nullptr;
    return pack;
  }
};

} // namespace

TEST_F(HashArchiveTest, CreateClampsTheSlotCount) {
  struct Case {
    _dword asked, made;
  } cases[] = {{10, 64}, {64, 64}, {1000, 1000}, {100000, 65536}};
  for (const Case& c : cases) {
    auto pack = CreatePack(c.asked);
    // The pack is closed before its bytes are read, so the header flag written at a clean close is
    // already in the file.
    pack.reset();
    std::string file = ReadFileBytes(folder.Path() / "a.zod");
    ASSERT_EQ(file.size(), 40u + 72u * c.made) << c.asked;
    EXPECT_EQ(U32(file, 0), 0x00485350u);
    EXPECT_EQ(U32(file, 4), 1u);
    EXPECT_EQ(U32(file, 36), c.made);
    EXPECT_EQ(U32(PlainSlot(file, 0), 0), 0x00544F4Eu); // "NOT"
    // Both the first and the last slot of a new table must read as free, which covers the whole
    // range the count claims.
    EXPECT_EQ(U32(PlainSlot(file, c.made - 1), 0), 0x00544F4Eu);
    // A clean close of a writable file leaves the token in the package flag.
    EXPECT_EQ(U32(file, 12), 0x00485350u);
  }
}

TEST_F(HashArchiveTest, SlotKeysOfNeighboursDifferBySeventyTwo) {
  // Moving from position 0 to position 72 adds 72 to the lowest byte of the sum, so the two keys
  // differ by 72 modulo 256.
  EXPECT_EQ(_byte(HashSlotScrambleKey(72) - HashSlotScrambleKey(0)), 72);
  CreatePack();
  std::string file = ReadFileBytes(folder.Path() / "a.zod");
  // Both slots hold "NOT"; their stored bytes differ exactly by the key difference.
  EXPECT_EQ(_byte(_byte(file[40]) ^ _byte(file[40 + 72])), _byte(HashSlotScrambleKey(0) ^ HashSlotScrambleKey(72)));
}

TEST_F(HashArchiveTest, ItemCountOutsideTheRangeIsRefused) {
  struct Case {
    _dword count;
    bool opens;
  } cases[] = {{63, false}, {64, true}, {65536, true}, {65537, false}};
  for (const Case& c : cases) {
    // A table of 65536 slots is made each round, so every count written into the header that is
    // still in range is backed by enough table bytes to open.
    CreatePack(65536);
    std::string file = ReadFileBytes(folder.Path() / "a.zod");
    SetU32(file, 36, c.count);
    WriteFileBytes(folder.Path() / "a.zod", file);
    // The capture starts after the file has been rewritten, so only messages from the open are
    // searched.
    CapturedLog log;
    auto pack = OpenPack(false);
    EXPECT_EQ(pack != nullptr, c.opens) << c.count;
    EXPECT_EQ(log.Contains("[RM] Max file item count error"), !c.opens) << c.count;
  }
}

TEST_F(HashArchiveTest, BadTokenIsAMagicError) {
  // 200 bytes are enough to read a token but the token is wrong. The two-byte file that follows is
  // too short to read a token at all, and it gets a different message.
  WriteFileBytes(folder.Path() / "a.zod", std::string(200, 'x'));
  CapturedLog log;
  EXPECT_EQ(OpenPack(true), nullptr);
  EXPECT_TRUE(log.Contains("[RM] Magic error: "));
  WriteFileBytes(folder.Path() / "a.zod", "PS");
  EXPECT_EQ(OpenPack(true), nullptr);
  EXPECT_TRUE(log.Contains("[RM] Can't read file token: "));
}

TEST_F(HashArchiveTest, WrittenResourceHasTheExactLayout) {
  auto pack = CreatePack();
  const std::string data = "hello pack";
  ASSERT_TRUE(Put(*pack, u"Data/Ab.txt", data));
  pack.reset();
  std::string file = ReadFileBytes(folder.Path() / "a.zod");
  std::string slot = PlainSlot(file, 0);
  // The first chunk starts right after a 64-slot table, at 40 + 64 * 72 = 4648. The name is stored
  // lower-cased with a backslash: 11 UTF-16 units, so 22 bytes. The chunk is 16 + 22 + 10 = 48
  // bytes long and its data starts at 4648 + 16 + 22 = 4686.
  const _dword chunk = 40 + 64 * 72;
  const std::u16string name = u"data\\ab.txt";
  EXPECT_EQ(U32(slot, 0), 0x00455355u);
  EXPECT_EQ(U32(slot, 4), chunk);
  EXPECT_EQ(U32(slot, 8), 16 + 2 * name.size() + data.size());
  EXPECT_EQ(U32(slot, 12), chunk + 16 + 2 * name.size());
  EXPECT_EQ(U32(slot, 16), data.size());
  EXPECT_EQ(U32(slot, 20), 0u);
  EXPECT_EQ(U32(slot, 24), chunk + 16);
  EXPECT_EQ(U32(slot, 28), 2 * name.size());
  _dword nameKey = U32(slot, 32);
  EXPECT_GE(nameKey, 1u);
  EXPECT_LE(nameKey, 255u);
  // The three hash words are taken from the normalized name, not from the spelling passed to
  // Write.
  EXPECT_EQ(U32(slot, 36), HashNameSeeded(u"data\\ab.txt"));
  EXPECT_EQ(U32(slot, 40), HashName31(u"data\\ab.txt"));
  EXPECT_EQ(U32(slot, 44), HashNameLanes(u"data\\ab.txt"));
  EXPECT_EQ(U32(slot, 48), 0u);
  EXPECT_EQ(U32(slot, 52), 0u);
  Digest digest = DigestBuffer(data.data(), _dword(data.size()));
  for (int w = 0; w < 4; ++w) EXPECT_EQ(U32(slot, 56 + 4 * w), digest.words[w]);
  EXPECT_EQ(U32(file, chunk), 0x00455355u);
  EXPECT_EQ(U32(file, chunk + 4), U32(slot, 8));
  EXPECT_EQ(U32(file, chunk + 8), 0u);
  EXPECT_EQ(U32(file, chunk + 12), _dword(2 * name.size()));
  for (size_t i = 0; i < name.size(); ++i) {
    // Both bytes of each UTF-16 unit are XORed with the slot's name key, including the high byte,
    // which is zero for these ASCII characters.
    EXPECT_EQ(_byte(file[chunk + 16 + 2 * i]) ^ nameKey, _byte(name[i]));
    EXPECT_EQ(_byte(file[chunk + 16 + 2 * i + 1]) ^ nameKey, _byte(0));
  }
  // Without a password the data follows the name unchanged, and the file ends exactly at the end
  // of the chunk.
  EXPECT_EQ(file.substr(chunk + 16 + 2 * name.size()), data);
  EXPECT_EQ(file.size(), chunk + U32(slot, 8));
}

TEST_F(HashArchiveTest, ReadsBackAfterReopenUnderAnyNameSpelling) {
  {
    auto pack = CreatePack();
    ASSERT_TRUE(Put(*pack, u"ui/Logo.png", "png bytes"));
    ASSERT_TRUE(Put(*pack, u"http://host:80/x/y.txt", "url bytes"));
  }
  auto pack = OpenPack(false);
  ASSERT_NE(pack, nullptr);
  EXPECT_TRUE(pack->IsReadOnly());
  // Lookup normalizes case, slash direction and "." and ".." segments. The URL was stored under
  // the same key as "host#80#x#y.txt", and "<" followed by the key text opens the resource by key.
  EXPECT_EQ(ReadResource(*pack, u"UI\\LOGO.PNG"), "png bytes");
  EXPECT_EQ(ReadResource(*pack, u"ui/./x/../logo.png"), "png bytes");
  EXPECT_EQ(ReadResource(*pack, u"host#80#x#y.txt"), "url bytes");
  WString keyName = WString(u"<") + NameKeyToText(ComputeNameKey(u"ui\\logo.png"));
  EXPECT_EQ(ReadResource(*pack, keyName), "png bytes");
  EXPECT_FALSE(Put(*pack, u"other", "x")); // read-only
}

TEST_F(HashArchiveTest, EnumeratedKeyNamesOpenEveryResource) {
  auto pack = CreatePack();
  std::map<std::string, std::string> expected;
  // Sizes are i * 37 bytes, so the first resource is empty and must still enumerate and read back
  // as empty.
  for (int i = 0; i < 20; ++i) {
    std::string data(size_t(i * 37), char('a' + i));
    WString name = WString::FromUtf8(("dir/file" + std::to_string(i)).c_str());
    ASSERT_TRUE(Put(*pack, name, data));
    // Enumerate reports each resource as "<" plus its key text rather than its name, so the
    // expected map is keyed in that form.
    expected[(WString(u"<") + NameKeyToText(ComputeNameKey(NormalizeResourceName(name)))).ToUtf8()] = data;
  }
  std::vector<std::string> names;
  int count = pack->Enumerate(
      [](const char16_t* name, void* user, void*) {
        static_cast<std::vector<std::string>*>(user)->push_back(WString(name).ToUtf8());
        return true;
      },
      &names, nullptr);
  EXPECT_EQ(count, 20);
  ASSERT_EQ(names.size(), 20u);
  for (const std::string& name : names) {
    ASSERT_TRUE(expected.count(name)) << name;
    EXPECT_EQ(ReadResource(*pack, WString::FromUtf8(name.c_str())), expected[name]);
  }
  // A callback that returns false stops the walk, and Enumerate then returns -1 instead of a
  // count.
  int stopped = pack->Enumerate([](const char16_t*, void*, void*) { return false; }, nullptr, nullptr);
  EXPECT_EQ(stopped, -1);
}

TEST_F(HashArchiveTest, SameSizeRewriteReusesTheChunk) {
  auto pack = CreatePack();
  // "first" and "again" have equal name lengths and equal data sizes, so their chunks are both 16
  // + 10 + 100 bytes. "keep" follows so that the freed chunk is not the last one, which would
  // otherwise be cut off the file.
  ASSERT_TRUE(Put(*pack, u"first", std::string(100, '1')));
  ASSERT_TRUE(Put(*pack, u"keep", std::string(50, 'k')));
  _dword offset = pack->FindSlot(u"first")->mChunkOffset;
  _qword length = std::filesystem::file_size(folder.Path() / "a.zod");
  ASSERT_TRUE(pack->Delete(u"first"));
  ASSERT_TRUE(Put(*pack, u"again", std::string(100, '2'))); // same name length, same size
  EXPECT_EQ(pack->FindSlot(u"again")->mChunkOffset, offset);
  EXPECT_EQ(std::filesystem::file_size(folder.Path() / "a.zod"), length);
  EXPECT_EQ(ReadResource(*pack, u"keep"), std::string(50, 'k'));
}

TEST_F(HashArchiveTest, DeletingTheLastChunkTruncatesTheFile) {
  auto pack = CreatePack();
  ASSERT_TRUE(Put(*pack, u"a", std::string(100, 'a')));
  _qword afterFirst = std::filesystem::file_size(folder.Path() / "a.zod");
  // "b" ends the file, so deleting it cuts the file back to the length it had after "a", and a
  // second delete of "b" finds nothing.
  ASSERT_TRUE(Put(*pack, u"b", std::string(300, 'b')));
  ASSERT_TRUE(pack->Delete(u"b"));
  EXPECT_EQ(std::filesystem::file_size(folder.Path() / "a.zod"), afterFirst);
  EXPECT_FALSE(pack->Delete(u"b"));
  // Freed neighbours coalesce: deleting a leaves only the table.
  ASSERT_TRUE(pack->Delete(u"a"));
  // With "a" gone as well, the file is only the header and table again, 40 + 4608 = 4648 bytes,
  // and no free chunk stays on record.
  EXPECT_EQ(std::filesystem::file_size(folder.Path() / "a.zod"), 40u + 64 * 72);
  EXPECT_EQ(pack->GetFreeCount(), 0u);
}

TEST_F(HashArchiveTest, ReplacementsKeepTheFileBounded) {
  auto pack = CreatePack();
  ASSERT_TRUE(Put(*pack, u"other", std::string(10, 'o')));
  _qword largest = 0;
  for (int round = 0; round < 50; ++round) {
    // Sizes cycle through 1000, 1100, 1200, 1300 and 1400. Round 49 writes 1400 bytes, which is
    // what the reopened pack must return. The file has to stay below the table plus 6000 bytes.
    std::string data(size_t(1000 + (round % 5) * 100), char('a' + round % 26));
    ASSERT_TRUE(Put(*pack, u"patched", data));
    EXPECT_EQ(ReadResource(*pack, u"patched"), data);
    largest = std::max<_qword>(largest, std::filesystem::file_size(folder.Path() / "a.zod"));
  }
  EXPECT_LT(largest, 40u + 64 * 72 + 4 * 1500);
  pack.reset();
  auto reopened = OpenPack(true);
  ASSERT_NE(reopened, nullptr);
  // A zero ignored count after reopening shows that the slots left by all the replacements are
  // consistent with each other.
  EXPECT_EQ(reopened->GetIgnoredCount(), 0u);
  EXPECT_EQ(ReadResource(*reopened, u"patched").size(), 1400u);
  EXPECT_EQ(ReadResource(*reopened, u"other"), std::string(10, 'o'));
}

TEST_F(HashArchiveTest, FullTableReplacesOnlyBesideAFreeNeighbour) {
  // With no spare slot the old chunk cannot be freed first (an interruption would lose the
  // resource), so a replacement works only when a free chunk touching the old one can take the
  // new bytes; otherwise it fails and the old content stays.
  auto pack = CreatePack(64);
  // 64 names fill all 64 slots. "8" gets 200 bytes, so its chunk is 16 + 2 + 200 = 218 bytes,
  // against 19 bytes for each one-digit "x" and 20 for each two-digit one.
  for (int i = 0; i < 64; ++i) {
    std::string data = i == 8 ? std::string(200, '8') : "x";
    ASSERT_TRUE(Put(*pack, WString::FromUtf8(std::to_string(i).c_str()), data)) << i;
  }
  _qword length = std::filesystem::file_size(folder.Path() / "a.zod");
  ASSERT_TRUE(pack->Delete(u"8")); // its slot now describes the free chunk: still no spare slot
  EXPECT_FALSE(Put(*pack, u"one-more", "y"));
  EXPECT_FALSE(Put(*pack, u"20", "replaced and longer"));
  EXPECT_EQ(ReadResource(*pack, u"20"), "x");
  EXPECT_FALSE(Put(*pack, u"63", "the last chunk cannot grow either"));
  EXPECT_EQ(ReadResource(*pack, u"63"), "x");
  // The chunk of 7 touches the free chunk of 8 from below: the new bytes come from its far end.
  ASSERT_TRUE(Put(*pack, u"7", std::string(120, 'n')));
  EXPECT_EQ(ReadResource(*pack, u"7"), std::string(120, 'n'));
  // Now the new chunk of 7 lies above the free chunk: the bytes come from its near start.
  const std::string longer(60, 'm');
  ASSERT_TRUE(Put(*pack, u"7", longer));
  ASSERT_TRUE(Put(*pack, u"9", "z")); // the freed chunk of 7 reached up to the chunk of 9
  EXPECT_EQ(ReadResource(*pack, u"7"), longer);
  EXPECT_EQ(ReadResource(*pack, u"9"), "z");
  EXPECT_EQ(ReadResource(*pack, u"10"), "x");
  EXPECT_EQ(std::filesystem::file_size(folder.Path() / "a.zod"), length);
  pack.reset();
  auto reopened = OpenPack(false);
  // With a null callback Enumerate still counts the live resources: 63, since "8" was deleted.
  EXPECT_EQ(reopened->Enumerate(nullptr, nullptr, nullptr), 63);
  EXPECT_EQ(reopened->GetIgnoredCount(), 0u);
  EXPECT_EQ(ReadResource(*reopened, u"7"), longer);
  EXPECT_EQ(ReadResource(*reopened, u"9"), "z");
  EXPECT_EQ(ReadResource(*reopened, u"6"), "x");
}

TEST_F(HashArchiveTest, BytesLeftByAnInterruptedWriteAreReused) {
  // A chunk written without its slot (a process killed between the two writes) is described by
  // nothing; a free chunk next to it takes it over on the next open.
  std::string before;
  {
    auto pack = CreatePack();
    ASSERT_TRUE(Put(*pack, u"a", std::string(100, 'a')));
    ASSERT_TRUE(Put(*pack, u"gone", std::string(100, 'g')));
    ASSERT_TRUE(Put(*pack, u"b", std::string(100, 'b')));
    ASSERT_TRUE(pack->Delete(u"gone"));
    before = ReadFileBytes(folder.Path() / "a.zod");
  }
  // The 300 extra bytes lie past the last chunk, and no slot describes them.
  std::string file = before + std::string(300, '?'); // the orphan at the end of the file
  WriteFileBytes(folder.Path() / "a.zod", file);
  auto pack = OpenPack(true);
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(pack->GetIgnoredCount(), 0u);
  ASSERT_TRUE(pack->Delete(u"b")); // frees the last live chunk: the file ends after "a" again
  EXPECT_EQ(ReadResource(*pack, u"a"), std::string(100, 'a'));
  // Deleting "b" joins its chunk with the freed "gone" chunk and the orphan bytes, so the file
  // ends after "a": 4648 + 16 + 2 + 100 = 4766 bytes.
  EXPECT_EQ(std::filesystem::file_size(folder.Path() / "a.zod"), 40u + 64 * 72 + 16 + 2 + 100);
}

TEST_F(HashArchiveTest, PasswordScramblesDataOnly) {
  _dword key[4];
  DerivePackKey(u"pw", key);
  PackKey packKey;
  packKey.Set(u"pw");
  const std::string data = "secret resource bytes, long enough to cover several groups";
  {
    auto pack = CreatePack(64, "a.zod", &packKey);
    ASSERT_TRUE(Put(*pack, u"s", data));
  }
  std::string file = ReadFileBytes(folder.Path() / "a.zod");
  // Only the data is scrambled, so the last data.size() bytes of the file are the stored data.
  std::string stored = file.substr(file.size() - data.size());
  EXPECT_NE(stored, data);
  std::string unscrambled = stored;
  // Running the scramble again from offset 0 restores the plain bytes.
  ScramblePackBytes(key, unscrambled.data(), _dword(unscrambled.size()), 0);
  EXPECT_EQ(unscrambled, data);
  auto pack = OpenPack(false, "a.zod", &packKey);
  EXPECT_EQ(ReadResource(*pack, u"s"), data);
  IDataStream* stream = pack->OpenStream(u"s");
  char window[10];
  // Reads 10 bytes from data offset 5, which checks that the scramble can start in the middle of
  // the data.
  ASSERT_TRUE(stream->Read(window, 10, 5));
  EXPECT_EQ(std::string(window, 10), data.substr(5, 10));
  // Reading zero bytes at the very end succeeds, but reading one byte there fails.
  EXPECT_TRUE(stream->Read(window, 0, stream->GetSize()));
  EXPECT_FALSE(stream->Read(window, 1, stream->GetSize()));
  ReleaseStream(stream);
  // The test expects this change to take effect on the pack that is already open.
  packKey.mHas = false;
  EXPECT_EQ(ReadResource(*pack, u"s"), stored); // no password: bytes as stored
}

TEST_F(HashArchiveTest, LayeredDeleteHidesTheBaseWithAMarker) {
  {
    auto base = CreatePack(64, "base.zod");
    ASSERT_TRUE(Put(*base, u"shared", "base version"));
    ASSERT_TRUE(Put(*base, u"only-base", "base only"));
    ASSERT_TRUE(Put(*base, u"replaced", "old"));
  }
  std::string baseBytes = ReadFileBytes(folder.Path() / "base.zod");
  {
    auto layered = std::make_unique<HashArchive>(nullptr, u"");
    // The layered pack writes only to top.zod; reads that miss it fall through to base.zod.
    ASSERT_TRUE(layered->CreateLayered(PackPath("top.zod"), PackPath("base.zod"), 64, 0, 0));
    EXPECT_EQ(ReadResource(*layered, u"shared"), "base version");
    ASSERT_TRUE(layered->Delete(u"only-base"));
    EXPECT_FALSE(layered->Exists(u"only-base"));
    EXPECT_FALSE(layered->Delete(u"only-base"));
    ASSERT_TRUE(Put(*layered, u"replaced", "new"));
    EXPECT_EQ(ReadResource(*layered, u"replaced"), "new");
  }
  std::string top = ReadFileBytes(folder.Path() / "top.zod");
  int markers = 0;
  // Counts the slots of the top table that carry the deletion-marker code, reading each one
  // through PlainSlot.
  for (_dword i = 0; i < 64; ++i) markers += U32(PlainSlot(top, i), 0) == 0x004C4544u;
  EXPECT_EQ(markers, 2);
  auto layered = std::make_unique<HashArchive>(nullptr, u"");
  ASSERT_TRUE(layered->OpenLayered(PackPath("top.zod"), PackPath("base.zod"), 0, 0, 0, 0));
  EXPECT_FALSE(layered->Exists(u"only-base"));
  EXPECT_EQ(ReadResource(*layered, u"replaced"), "new");
  EXPECT_EQ(ReadResource(*layered, u"shared"), "base version");
  // The two resources left are "shared" from the base and "replaced" from the top. "only-base"
  // stays hidden after reopening.
  EXPECT_EQ(layered->Enumerate(nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(ReadFileBytes(folder.Path() / "base.zod"), baseBytes);
}

TEST_F(HashArchiveTest, SetVersionIsStoredInTheHeader) {
  {
    auto pack = CreatePack();
    pack->SetVersion(1234);
  }
  // The version is the header word at byte 8.
  EXPECT_EQ(U32(ReadFileBytes(folder.Path() / "a.zod"), 8), 1234u);
  EXPECT_EQ(OpenPack(false)->GetVersion(), 1234u);
}

// ---- damaged tables -------------------------------------------------------------------------

namespace {
void StoreSlot(std::string& file, _dword index, const HashSlot& slot) {
  _byte bytes[72];
  // The encoding scrambles with a key taken from the slot's index, so a slot must be encoded for
  // the index it is stored at.
  EncodeHashSlot(slot, index, bytes);
  file.replace(40 + index * 72, 72, reinterpret_cast<char*>(bytes), 72);
}
} // namespace

TEST_F(HashArchiveTest, SlotsPointingOutsideTheFileAreIgnored) {
  {
    auto pack = CreatePack();
    ASSERT_TRUE(Put(*pack, u"good", std::string(64, 'g')));
  }
  std::string file = ReadFileBytes(folder.Path() / "a.zod");
  HashSlot bad = DecodeHashSlot(reinterpret_cast<const _byte*>(file.data()) + 40, 0);
  // A changed key keeps slot 5 from sharing the key of "good", so the slot is judged only on its
  // offsets.
  bad.mKey[0] ^= 1; // another key
  bad.mChunkOffset = _dword(file.size()) + 10; // beyond the end
  bad.mNameOffset = bad.mChunkOffset + 16;
  bad.mDataOffset = bad.mNameOffset + bad.mNameBytes;
  StoreSlot(file, 5, bad);
  HashSlot inHeader = bad;
  inHeader.mChunkOffset = 0; // "USE" without a chunk
  StoreSlot(file, 6, inHeader);
  WriteFileBytes(folder.Path() / "a.zod", file);

  CapturedLog log;
  auto pack = OpenPack(true);
  ASSERT_NE(pack, nullptr);
  // Both the chunk past the end of the file and the chunk at offset 0, inside the header, are
  // refused.
  EXPECT_EQ(pack->GetIgnoredCount(), 2u);
  EXPECT_TRUE(log.Contains("ignored"));
  EXPECT_EQ(pack->Enumerate(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(ReadResource(*pack, u"good"), std::string(64, 'g'));
  // After 40 more writes "good" still reads back, so no new chunk was put over its bytes.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(Put(*pack, WString::FromUtf8(std::to_string(i).c_str()), "new"));
  EXPECT_EQ(ReadResource(*pack, u"good"), std::string(64, 'g'));
}

TEST_F(HashArchiveTest, FreeSlotOverlappingLiveDataIsNeverReused) {
  {
    auto pack = CreatePack();
    ASSERT_TRUE(Put(*pack, u"live", std::string(500, 'L')));
    ASSERT_TRUE(Put(*pack, u"tail", std::string(10, 't')));
  }
  std::string file = ReadFileBytes(folder.Path() / "a.zod");
  HashSlot live = DecodeHashSlot(reinterpret_cast<const _byte*>(file.data()) + 40, 0);
  HashSlot free;
  // The free slot claims 200 bytes starting 20 bytes into the chunk of "live".
  free.mChunkOffset = live.mChunkOffset + 20; // claims the middle of "live"
  free.mChunkLength = 200;
  StoreSlot(file, 9, free);
  HashSlot overlapping = live; // a second live slot over the same bytes
  overlapping.mKey[1] ^= 7;
  StoreSlot(file, 10, overlapping);
  WriteFileBytes(folder.Path() / "a.zod", file);

  auto pack = OpenPack(true);
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(pack->GetIgnoredCount(), 2u);
  EXPECT_EQ(pack->GetFreeCount(), 0u);
  // The new chunk is 16 + 22 + 150 = 188 bytes. It would fit the claimed 200 bytes, so this write
  // tests that the refused free slot is not used.
  ASSERT_TRUE(Put(*pack, u"fits-in-200", std::string(150, 'n')));
  EXPECT_EQ(ReadResource(*pack, u"live"), std::string(500, 'L'));
  // Deleting "tail" ends the file at the chunk below it, and that must leave every byte of "live"
  // in place.
  ASSERT_TRUE(pack->Delete(u"tail"));
  EXPECT_EQ(ReadResource(*pack, u"live"), std::string(500, 'L'));
  pack.reset();
  EXPECT_EQ(ReadResource(*OpenPack(false), u"live"), std::string(500, 'L'));
}

TEST_F(HashArchiveTest, TruncatedFileLosesOnlyWhatIsGone) {
  {
    auto pack = CreatePack();
    ASSERT_TRUE(Put(*pack, u"a", std::string(100, 'a')));
    ASSERT_TRUE(Put(*pack, u"b", std::string(100, 'b')));
  }
  std::string file = ReadFileBytes(folder.Path() / "a.zod");
  // Cutting the last 50 bytes damages only the chunk of "b", which is the last in the file.
  WriteFileBytes(folder.Path() / "a.zod", file.substr(0, file.size() - 50));
  auto pack = OpenPack(true);
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(ReadResource(*pack, u"a"), std::string(100, 'a'));
  EXPECT_FALSE(pack->Exists(u"b"));
  pack.reset(); // Windows refuses to rewrite a file that is still open
  // Only 10 of the 64 slots remain, so the open fails.
  WriteFileBytes(folder.Path() / "a.zod", file.substr(0, 40 + 72 * 10));
  EXPECT_EQ(OpenPack(true), nullptr); // the table itself is cut
}

TEST_F(HashArchiveTest, SlotsSharingAKeyAnswerInTableOrder) {
  {
    auto pack = CreatePack();
    ASSERT_TRUE(Put(*pack, u"first", "AAAA"));
    ASSERT_TRUE(Put(*pack, u"second", "BBBB"));
    ASSERT_TRUE(Put(*pack, u"third", "CCCC"));
    ASSERT_TRUE(Put(*pack, u"marker", "DDDD"));
  }
  // Slots 1 to 3 take the key of "first"; slot 3 becomes a deletion marker, which hides the
  // first live slot of its key when the file is opened.
  std::string file = ReadFileBytes(folder.Path() / "a.zod");
  const _byte* table = reinterpret_cast<const _byte*>(file.data()) + 40;
  HashSlot first = DecodeHashSlot(table, 0);
  for (_dword index = 1; index <= 3; ++index) {
    HashSlot slot = DecodeHashSlot(table + index * 72, index);
    // Only the first three key words are copied; the rest of each slot stays as it was written.
    std::copy(first.mKey, first.mKey + 3, slot.mKey);
    if (index == 3) slot.mMagicCode = _CHUNK_DEL_CODE;
    StoreSlot(file, index, slot);
  }
  WriteFileBytes(folder.Path() / "a.zod", file);

  auto pack = OpenPack(true);
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(ReadResource(*pack, u"first"), "BBBB"); // slot 0 hidden, slot 1 is next
  // Slots 1 and 2 remain live under the key of "first": slot 0 is hidden and slot 3 is now the
  // marker.
  EXPECT_EQ(pack->Enumerate(nullptr, nullptr, nullptr), 2);
  ASSERT_TRUE(Put(*pack, u"first", "EEEE")); // replaces the slot a lookup finds
  EXPECT_EQ(ReadResource(*pack, u"first"), "EEEE");
  // The different case normalizes to the same key.
  ASSERT_TRUE(pack->Delete(u"FIRST")); // every entry of the key goes
  EXPECT_FALSE(pack->Exists(u"first"));
  EXPECT_EQ(pack->Enumerate(nullptr, nullptr, nullptr), 0);
  ASSERT_TRUE(Put(*pack, u"first", "FFFF"));
  pack.reset();
  pack = OpenPack(false);
  ASSERT_NE(pack, nullptr);
  EXPECT_EQ(ReadResource(*pack, u"first"), "FFFF");
  EXPECT_EQ(pack->Enumerate(nullptr, nullptr, nullptr), 1);
}
