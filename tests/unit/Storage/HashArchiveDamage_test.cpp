// A pack with a damaged table (a cut tail, a chunk offset past the end): the refused slots are
// reported, and a later write lands after every byte a refused slot claims, so that it still
// reads back once the file has grown over those bytes and is opened again.
#include "Storage/HashArchive.h"
#include "Storage/DataStream.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"
#include "StorageTestSupport.h"

#include <gtest/gtest.h>

using namespace Zolva;
using namespace Zolva::Test;

namespace {

std::string Content(std::size_t size, unsigned seed) {
  std::string data(size, '\0');
  for (char& c : data) c = char(seed = seed * 1103515245u + 12345u);
  return data;
}

std::string ReadBack(HashArchive& pack, const char16_t* name) {
  IDataStream* stream = pack.OpenStream(name);
  if (stream == nullptr) return "<absent>";
  MemoryBlock block;
  stream->ReadAll(block, false);
  ReleaseStream(stream);
  return ToString(block);
}

class HashArchiveDamage : public ::testing::Test {
protected:
  void SetUp() override {
    mSaved = gOutputEnabled;
    gOutputEnabled = false;
  }
  void TearDown() override { gOutputEnabled = mSaved; }
  bool mSaved = true;
  TempFolder mFolder;
};

TEST_F(HashArchiveDamage, AWriteAfterACutTailSurvivesReopening) {
  const WString path = mFolder.Text("p.zod");
  const std::string first = Content(5000, 1), second = Content(7000, 2), third = Content(3000, 3);
  {
    HashArchive pack(nullptr, u"");
    ASSERT_TRUE(pack.Create(path, 64));
    ASSERT_TRUE(pack.Write(u"first", first.data(), _dword(first.size()), ResourceInfo()));
    ASSERT_TRUE(pack.Write(u"second", second.data(), _dword(second.size()), ResourceInfo()));
  }
  std::filesystem::path file = mFolder.Path() / "p.zod";
  std::filesystem::resize_file(file, std::filesystem::file_size(file) - 100);
  {
    HashArchive pack(nullptr, u"");
    ASSERT_TRUE(pack.Open(path, true, 0, 0));
    ASSERT_EQ(pack.GetRefusedSlots().size(), 1u);
    EXPECT_EQ(pack.GetRefusedSlots()[0].mIndex, 1u);
    EXPECT_FALSE(pack.Exists(u"second"));
    ASSERT_TRUE(pack.Write(u"third", third.data(), _dword(third.size()), ResourceInfo()));
  }
  HashArchive pack(nullptr, u"");
  ASSERT_TRUE(pack.Open(path, false, 0, 0));
  EXPECT_EQ(ReadBack(pack, u"first"), first);
  EXPECT_EQ(ReadBack(pack, u"third"), third);
}

TEST_F(HashArchiveDamage, AKeyTextWithAFourthWordIsNotWritten) {
  HashArchive pack(nullptr, u"");
  ASSERT_TRUE(pack.Create(mFolder.Text("p.zod"), 64));
  EXPECT_FALSE(pack.Write(u"<10000000000000000000000000000001", "x", 1, ResourceInfo()));
  EXPECT_TRUE(pack.Write(u"<00000000000000000000000000000001", "x", 1, ResourceInfo()));
  EXPECT_EQ(ReadBack(pack, u"<00000000000000000000000000000001"), "x");
}

} // namespace
