// "manifest to-bin" never drops entries: a manifest whose entries the binary form cannot hold
// is refused and nothing is written.
#include "ZpackFixture.h"

namespace Zolva::Test {
namespace {

using ZpackManifest = ZpackFixture;

TEST_F(ZpackManifest, ToBinRefusesEntriesReadersWouldLose) {
  const std::string longName(1100, 'n');
  for (const std::string& text :
       {std::string("a|00|1|g\r\n|00|2|g\r\nb|00|3|g\r\n"), "a|00|1|g\r\n" + longName + "|00|2|g\r\n"}) {
    const std::string out = At("out.zoc");
    ZpackResult result = Zpack({"manifest", "to-bin", Put("m.txt", text), out});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("binary form cannot hold"), std::string::npos) << result.output;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // Every entry of a sound manifest survives the round trip.
  const std::string bin = At("ok.zoc");
  ASSERT_EQ(Zpack({"manifest", "to-bin", Put("ok.txt", "a|00|1|g\r\nb|00|2|g\r\nc|00|3|h\r\n"), bin}).status, 0);
  ZpackResult listed = Zpack({"manifest", "list", bin});
  EXPECT_EQ(listed.status, 0);
  for (const char* name : {"a\t", "b\t", "c\t"})
    EXPECT_NE(listed.output.find(name), std::string::npos) << listed.output;
}

} // namespace
} // namespace Zolva::Test
