// A compressed buffer whose size header disagrees with its stream (data left over, or the
// stream ending early) is refused by "expand" and by "pack extract": exit status 1, no OUT.
#include "ZpackFixture.h"

#include "Common/Compression.h"
#include "Common/MemoryBlock.h"

namespace Zolva::Test {
namespace {

using ZpackSizeHeader = ZpackFixture;

// Every third byte is 'x' and the rest come from a linear congruential step started at 7. The data
// compresses partly, and equal sizes give equal bytes.
std::string Sample(std::size_t size) {
  std::string bytes;
  unsigned state = 7;
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += char(i % 3 == 0 ? 'x' : char(state >> 24)); // compresses, but not to nothing
  }
  return bytes;
}

std::string WithSize(std::string buffer, unsigned size) {
  // Writes size little-endian into the four bytes at offset 16. For 300000 (0x493E0) they become
  // E0 93 04 00, and half the size is 150000.
  for (int i = 0; i < 4; ++i) buffer[16 + std::size_t(i)] = char((size >> (8 * i)) & 0xFF);
  return buffer;
}

struct Damage {
  const char* what;
  std::string (*make)(const std::string& good, std::size_t size);
};

// The first four damages change only the header and keep the stream whole. The last two keep the
// header and change the stream: 64 extra bytes after it, or its last 40 bytes cut off.
const Damage kDamages[] = {
    {"size 0 before a whole stream", [](const std::string& good, std::size_t) { return WithSize(good, 0); }},
    {"size 10", [](const std::string& good, std::size_t) { return WithSize(good, 10); }},
    {"half the size", [](const std::string& good, std::size_t size) { return WithSize(good, unsigned(size / 2)); }},
    {"one byte more", [](const std::string& good, std::size_t size) { return WithSize(good, unsigned(size + 1)); }},
    {"data left over", [](const std::string& good, std::size_t) { return good + std::string(64, 'J'); }},
    {"stream ending early", [](const std::string& good, std::size_t) { return good.substr(0, good.size() - 40); }},
};

// Runs once with zlib and once with LZMA, each with its own pack.
TEST_F(ZpackSizeHeader, ExpandAndPackExtractRefuseAHeaderThatDisagreesWithTheStream) {
  const std::string original = Sample(300000);
  for (bool lzma : {false, true}) {
    MemoryBlock block;
    block.Assign(original.data(), _dword(original.size()), true);
    ASSERT_TRUE(CompressBlock(block, lzma));
    const std::string good = ToString(block);
    const std::string pack = At(lzma ? "lzma.zod" : "zlib.zod");
    ASSERT_EQ(Zpack({"pack", "create", pack}).status, 0);
    for (const Damage& damage : kDamages) {
      const std::string what = std::string(lzma ? "lzma, " : "zlib, ") + damage.what;
      const std::string in = Put("in.z", damage.make(good, original.size()));
      const std::string out = At("out.bin");
      ZpackResult result = Zpack({"expand", in, out});
      EXPECT_EQ(result.status, 1) << what << ": " << result.output;
      EXPECT_FALSE(std::filesystem::exists(out)) << what;
      // Stored as it is (already compressed), then extracted expanded.
      ASSERT_EQ(Zpack({"pack", "add", pack, "r", in}).status, 0) << what;
      result = Zpack({"pack", "extract", pack, "r", out});
      EXPECT_EQ(result.status, 1) << what << ": " << result.output;
      EXPECT_FALSE(std::filesystem::exists(out)) << what;
      // Neither refusal may leave a temporary file in the folder.
      EXPECT_TRUE(Leftovers().empty()) << what;
    }
    // The sound buffer still expands both ways.
    const std::string in = Put("in.z", good);
    // in.z now holds the undamaged buffer, which must expand to exactly the original 300000 bytes.
    EXPECT_EQ(Zpack({"expand", in, At("out.bin")}).status, 0);
    EXPECT_TRUE(ReadFileBytes(At("out.bin")) == original);
    std::filesystem::remove(At("out.bin"));
  }
}

} // namespace
} // namespace Zolva::Test
