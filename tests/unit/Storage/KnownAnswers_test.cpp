// Name keys, digests and slot keys compared with fixed values computed by a separate
// implementation written from the formats alone (docs/formats/hashed-pack.md,
// docs/formats/compressed-buffer.md): a round trip through our own code cannot catch a wrong
// constant or rule, these can.
#include "Common/Digest.h"
#include "Common/NameHash.h"
#include "Platform/FileSystem.h"
#include "Storage/HashArchive.h"
#include "Storage/ResourceNames.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

namespace Zolva::Test {
namespace {

TEST(KnownAnswers, NameRulesAndHashes) {
  struct Case {
    const char16_t* name;
    const char16_t* canonical;
    _dword seeded, hash31, lanes;
    const char* keyText;
  };
  // In every row the key text is eight zero digits followed by the lanes, hash31 and seeded values
  // in that order. For example, the first row gives "00000000" + "175761a4" + "a5300464" +
  // "9fad1af5"; the second row shares its canonical name, so it shares that key.
  const Case cases[] = {
      {u"Data\\Map\\Town01.ZOB", u"data\\map\\town01.zob", 0x9fad1af5, 0xa5300464, 0x175761a4,
       "00000000175761a4a53004649fad1af5"},
      {u"data/map/town01.zob", u"data\\map\\town01.zob", 0x9fad1af5, 0xa5300464, 0x175761a4,
       "00000000175761a4a53004649fad1af5"},
      {u"res\\.\\ui\\..\\ui\\Button.PNG", u"res\\ui\\button.png", 0x6f0bd508, 0x0831b139, 0x3b531191,
       "000000003b5311910831b1396f0bd508"},
      {u"..\\up\\file.txt", u"..\\up\\file.txt", 0xf7d57d4e, 0x47836ae3, 0xf2d12322,
       "00000000f2d1232247836ae3f7d57d4e"},
      {u"http://CDN.Example:8080/Pack/A.zod", u"cdn.example#8080#pack#a.zod", 0xd4208a6e, 0x43fe1ff1, 0x3fd3dbd8,
       "000000003fd3dbd843fe1ff1d4208a6e"},
      {u".hidden\\X", u".hidden\\x", 0x70db3915, 0x692fccd4, 0xa0978dca, "00000000a0978dca692fccd470db3915"},
      {u"\u8d44\u6e90\\\u56fe\u6807.png", u"\u8d44\u6e90\\\u56fe\u6807.png", 0x4c01fa61, 0x7238e774, 0x4cacbe92,
       "000000004cacbe927238e7744c01fa61"},
      {u"a", u"a", 0x6edc6e9a, 0x00000041, 0x00000041, "0000000000000041000000416edc6e9a"},
      {u"", u"", 0x7fed7fed, 0x00000000, 0x00000000, "0000000000000000000000007fed7fed"},
      {u"Zolva3D.LOD", u"zolva3d.lod", 0x168a3bd6, 0x6e574946, 0x84d4d1e7, "0000000084d4d1e76e574946168a3bd6"},
      {u"sound\\bgm\\theme_\u00c4\u00d6\u00dc.ogg", u"sound\\bgm\\theme_\u00c4\u00d6\u00dc.ogg", 0xffbec3af, 0xac6ab194,
       0x6a53733c, "000000006a53733cac6ab194ffbec3af"},
      {u"\\abs\\path\\file.dat", u"\\abs\\path\\file.dat", 0xccbf016f, 0xed24def6, 0x34f7878d,
       "0000000034f7878ded24def6ccbf016f"},
  };
  for (const Case& c : cases) {
    // The raw name goes to UTF-8 so a failing row can be told apart in the gtest output.
    std::string label = WString(c.name).ToUtf8();
    EXPECT_EQ(NormalizeResourceName(c.name), WString(c.canonical)) << label;
    EXPECT_EQ(HashNameSeeded(c.canonical), c.seeded) << label;
    EXPECT_EQ(HashName31(c.canonical), c.hash31) << label;
    EXPECT_EQ(HashNameLanes(c.canonical), c.lanes) << label;
    // ResourceKeyOf is given the raw name, so this also checks that it normalizes before hashing.
    // Rows 1 and 2 differ only in case and separators yet must give the same key text.
    EXPECT_EQ(NameKeyToText(ResourceKeyOf(c.name)).ToUtf8(), c.keyText) << label;
  }
}

TEST(KnownAnswers, FileAndBufferDigests) {
  struct Case {
    std::string bytes;
    const char* digestText; // the file digest and one chunked call over all bytes agree here
  };
  // Pattern byte i is (i*7+3)&0xFF, which gives 3, 10 and 17 for i = 0, 1 and 2, and 262&0xFF = 6
  // at i = 37. The buffer is therefore no single repeated value, and its odd length of 100003 is
  // not a multiple of any larger power of two.
  std::string pattern(100003, '\0');
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = char((i * 7 + 3) & 0xFF);
  // The zero-filled lengths 56, 64, 65536 and 65537 end the input exactly on, or one byte past,
  // these sizes, where a wrong boundary rule would change the digest.
  const Case cases[] = {
      {"abc", "727fe1287d3f96d6b04fd23c98500190"},
      {std::string(56, '\0'), "990d8e4367b475b644d19d86af44ba24"},
      {std::string(64, '\0'), "743177911fab67b76ea58ed0031f1dac"},
      {std::string(65536, '\0'), "96c418b3afa2eb44a8f74abf4550047b"},
      {std::string(65537, '\0'), "0c327bd3015c90d2afc3bf1b86eb760b"},
      {pattern, "abef9e6436bca2b165a908fcb51ae2e3"},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    // The same file is rewritten for each case. GetFileDigest reads it back from disk while
    // DigestBuffer hashes the string in memory, and both must give the listed text.
    WriteFileBytes(folder.Path() / "f.bin", c.bytes);
    std::string label = std::to_string(c.bytes.size()) + " bytes";
    EXPECT_EQ(DigestToText(GetFileDigest(folder.Text("f.bin"))).ToUtf8(), c.digestText) << label;
    EXPECT_EQ(DigestToText(DigestBuffer(c.bytes.data(), _dword(c.bytes.size()))).ToUtf8(), c.digestText) << label;
  }
}

TEST(KnownAnswers, SlotScrambleKeys) {
  // The vectors give the key for the constant 0; ours adds the format's constant to it.
  struct Case {
    _dword index;
    int keyWithoutConstant;
  };
  const Case cases[] = {{0, 0}, {1, 72}, {2, 144}, {63, 201}, {64, 18}, {1000, 90}};
  // Slot 0's vector is 0, so its key is the constant itself. Each expected key is the vector plus
  // that constant, narrowed by _byte and so wrapping modulo 256: were the constant 200, index 63
  // would expect (201+200)&0xFF = 145. The argument is the slot's byte position, index *
  // kHashSlotSize, not the index.
  const int constant = HashSlotScrambleKey(0);
  for (const Case& c : cases)
    EXPECT_EQ(HashSlotScrambleKey(c.index * kHashSlotSize), _byte(c.keyWithoutConstant + constant)) << c.index;
}

} // namespace
} // namespace Zolva::Test
