// Packs under damage and careless use: a cut tail, a slot pointing past the end, a wrong or
// missing password, names that cannot be stored.
#include "ZpackFixture.h"

#include "Storage/HashArchive.h"

#include <fstream>

namespace Zolva::Test {
namespace {

using ZpackPack = ZpackFixture;

// Makes repeatable pseudo-random bytes with a linear congruential step, keeping the top eight bits
// of each state. The data barely compresses, and each seed gives a different resource.
std::string Sample(std::size_t size, unsigned seed) {
  std::string bytes;
  unsigned state = seed;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1664525u + 1013904223u;
    bytes += char(state >> 24);
  }
  return bytes;
}

// Overwrites one slot's chunk offset (the slot table is scrambled byte-wise per slot).
void SetChunkOffset(const std::string& pack, _dword index, _dword offset) {
  // Opening for reading and writing together patches the file in place without truncating it. The
  // slot is read and written back at kHashHeaderSize + index * kHashSlotSize, so index 1 lands one
  // slot size past the header.
  std::fstream file(pack, std::ios::in | std::ios::out | std::ios::binary);
  _byte raw[kHashSlotSize];
  file.seekg(std::streamoff(kHashHeaderSize + index * kHashSlotSize));
  file.read(reinterpret_cast<char*>(raw), kHashSlotSize);
  // Decoding and encoding use the same index, so only mChunkOffset differs in the bytes written
  // back.
  HashSlot slot = DecodeHashSlot(raw, index);
  slot.mChunkOffset = offset;
  EncodeHashSlot(slot, index, raw);
  file.seekp(std::streamoff(kHashHeaderSize + index * kHashSlotSize));
  file.write(reinterpret_cast<const char*>(raw), kHashSlotSize);
}

TEST_F(ZpackPack, ACutTailIsReportedAndANewResourceLandsAndReadsBack) {
  const std::string pack = At("p.zod");
  ASSERT_EQ(Zpack({"pack", "create", pack}).status, 0);
  ASSERT_EQ(Zpack({"pack", "add", pack, "first", Put("a", Sample(5000, 1))}).status, 0);
  ASSERT_EQ(Zpack({"pack", "add", pack, "second", Put("b", Sample(7000, 2))}).status, 0);
  // Cuts the last 100 bytes off the pack, so some stored data now reaches past the end of the
  // file.
  std::filesystem::resize_file(pack, std::filesystem::file_size(pack) - 100);

  // Both subcommands must fail with status 1 and say "damaged", rather than pass or stop silently.
  for (const char* sub : {"verify", "list"}) {
    ZpackResult result = Zpack({"pack", sub, pack});
    EXPECT_EQ(result.status, 1) << sub << ": " << result.output;
    EXPECT_NE(result.output.find("damaged"), std::string::npos) << sub << ": " << result.output;
  }
  const std::string third = Sample(3000, 3);
  // Adding to the cut pack must still work and the new resource must read back byte for byte.
  // "first" must still extract, so the damage does not spread to it.
  ZpackResult added = Zpack({"pack", "add", pack, "third", Put("c", third)});
  ASSERT_EQ(added.status, 0) << added.output;
  ZpackResult extracted = Zpack({"pack", "extract", pack, "third", At("c.out")});
  EXPECT_EQ(extracted.status, 0) << extracted.output;
  EXPECT_TRUE(ReadFileBytes(At("c.out")) == third);
  EXPECT_EQ(Zpack({"pack", "extract", pack, "first", At("a.out")}).status, 0);
  // The damaged resource is still reported, never passed as sound.
  EXPECT_EQ(Zpack({"pack", "verify", pack}).status, 1);
}

TEST_F(ZpackPack, ASlotPointingPastTheEndMakesVerifyAndListFail) {
  const std::string pack = At("p.zod");
  ASSERT_EQ(Zpack({"pack", "create", pack}).status, 0);
  ASSERT_EQ(Zpack({"pack", "add", pack, "first", Put("a", Sample(500, 1))}).status, 0);
  ASSERT_EQ(Zpack({"pack", "add", pack, "second", Put("b", Sample(700, 2))}).status, 0);
  // Patches slot index 1, whichever resource the hash put there, with an offset far beyond this
  // small pack. Both verify and list must name "slot 1".
  SetChunkOffset(pack, 1, 0x7FFFFF00);
  for (const char* sub : {"verify", "list"}) {
    ZpackResult result = Zpack({"pack", sub, pack});
    EXPECT_EQ(result.status, 1) << sub << ": " << result.output;
    EXPECT_NE(result.output.find("slot 1"), std::string::npos) << sub << ": " << result.output;
  }
}

TEST_F(ZpackPack, AWrongOrMissingPasswordFailsExtractAndMerge) {
  const std::string original = Sample(4000, 5);
  const std::string pack = At("p.zod");
  ASSERT_EQ(Zpack({"pack", "create", pack}).status, 0);
  // "r" has a password only and "z" also has compression, so both read paths meet the password
  // check.
  ASSERT_EQ(Zpack({"pack", "add", pack, "r", Put("r", original), "--password", "right"}).status, 0);
  ASSERT_EQ(Zpack({"pack", "add", pack, "z", Put("z", original), "--password", "right", "--compress"}).status, 0);
  for (const char* name : {"r", "z"}) {
    // Each resource is tried with no password and with a wrong one. Each try must fail with status
    // 1, mention "password" and leave no OUT file.
    for (std::vector<std::string> password :
         {std::vector<std::string>{}, std::vector<std::string>{"--password", "wrong"}}) {
      std::vector<std::string> arguments = {"pack", "extract", pack, name, At("out")};
      arguments.insert(arguments.end(), password.begin(), password.end());
      ZpackResult result = Zpack(arguments);
      EXPECT_EQ(result.status, 1) << name << ": " << result.output;
      EXPECT_NE(result.output.find("password"), std::string::npos) << result.output;
      EXPECT_FALSE(std::filesystem::exists(At("out"))) << name;
    }
    // The right password must round-trip the original bytes. OUT is then removed so the next
    // name's failed tries start with no file present.
    ZpackResult right = Zpack({"pack", "extract", pack, name, At("out"), "--password", "right"});
    EXPECT_EQ(right.status, 0) << right.output;
    EXPECT_TRUE(ReadFileBytes(At("out")) == original);
    std::filesystem::remove(At("out"));
  }
  const std::string target = At("t.zod");
  ASSERT_EQ(Zpack({"pack", "create", target}).status, 0);
  // Merging needs the source's password too. The merged target then verifies with that same
  // password.
  ZpackResult merged = Zpack({"pack", "merge", pack, target, "--password", "wrong"});
  EXPECT_EQ(merged.status, 1) << merged.output;
  merged = Zpack({"pack", "merge", pack, target, "--password", "right"});
  EXPECT_EQ(merged.status, 0) << merged.output;
  EXPECT_EQ(Zpack({"pack", "verify", target, "--password", "right"}).status, 0);
}

TEST_F(ZpackPack, NamesThatCannotBeStoredAreRefusedClearly) {
  const std::string pack = At("p.zod");
  ASSERT_EQ(Zpack({"pack", "create", pack}).status, 0);
  const std::string file = Put("r", "content");
  struct Case {
    std::string name;
    const char* says;
  };
  // A "<" name carries hexadecimal digits whose value must fit in 96 bits. The second case has 32
  // digits led by 1, far past 96 bits, and the third ends in a non-hex "x".
  std::vector<Case> cases = {Case{"", "empty"}, Case{"<10000000000000000000000000000001", "96 bits"},
                             Case{"<00000000000000000000000000000001x", "hexadecimal"}};
#ifndef _WIN32
  cases.push_back(Case{"\xff\xfe", "UTF-8"}); // a Windows command line is UTF-16: it cannot carry these bytes
#endif
  for (const Case& c : cases) {
    ZpackResult result = Zpack({"pack", "add", pack, c.name, file});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
    // A refused name must never be reported as a full pack.
    EXPECT_EQ(result.output.find("pack full"), std::string::npos) << result.output;
  }
  // A key name that fits is stored and found again.
  const std::string key = "<00000000000000000000000000000001";
  // The same 32 digits with only the last set to 1 stand for the value 1, which fits.
  EXPECT_EQ(Zpack({"pack", "add", pack, key, file}).status, 0);
  EXPECT_EQ(Zpack({"pack", "extract", pack, key, At("out")}).status, 0);
  EXPECT_EQ(ReadFileBytes(At("out")), "content");
}

} // namespace
} // namespace Zolva::Test
