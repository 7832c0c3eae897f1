// Preload packs on real files: plain copies, the first install and the merge of hashed packs.
#include "launcher/preload/PreloadPack.h"

#include "Common/MemoryBlock.h"
#include "Storage/DataStream.h"
#include "Storage/HashArchive.h"
#include "Storage/ResourceManager.h"
#include "unit/Platform/TempFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace Zolva;
using ZolvaTest::ReadBytes;
using ZolvaTest::TempFolder;
using ZolvaTest::WriteBytes;

using Entries = std::map<std::string, std::string>; // resource name -> bytes

// Builds a hashed pack at `path` with one entry per map item, stored under its name along with the
// digest of its bytes, and creates any missing parent folders first. An ASSERT failure inside this
// void helper only returns from the helper, so the calling test goes on with a partial pack.
void MakePack(const std::filesystem::path& path, const Entries& entries) {
  std::filesystem::create_directories(path.parent_path());
  HashArchive pack(nullptr, u"");
  ASSERT_TRUE(pack.Create(ZolvaTest::Wide(path), 64));
  for (const auto& [name, bytes] : entries)
    ASSERT_TRUE(pack.Write(WString::FromUtf8(name.c_str()), bytes.data(), _dword(bytes.size()),
                           DigestBuffer(bytes.data(), _dword(bytes.size()))));
}

// Returns the entry's bytes, or a marker text naming the step that failed (no pack, absent entry,
// unreadable stream). A single EXPECT_EQ against the expected bytes therefore also shows where a
// read broke down.
std::string ReadEntry(const std::filesystem::path& path, const char* name) {
  HashArchive pack(nullptr, u"");
  if (!pack.Open(ZolvaTest::Wide(path), false, 0, 0)) return "<no pack>";
  IDataStream* stream = pack.OpenStream(WString::FromUtf8(name));
  if (stream == nullptr) return "<absent>";
  MemoryBlock block;
  bool read = stream->ReadAll(block, true);
  // The stream is released before `pack` is destroyed at the end of this scope, since it was
  // opened from that pack.
  ReleaseStream(stream);
  return read ? std::string(reinterpret_cast<const char*>(block.Data()), block.Size()) : "<unreadable>";
}

// Each test gets a fresh temporary start folder, made the current directory, with `data` below it
// as the install destination.
class PreloadPackTest : public ::testing::Test {
protected:
  TempFolder start; // the program's start directory, where the pack folder lies
  // Built from `start`, so it must be declared after it. Members are destroyed in reverse order,
  // so this is torn down before the folder is.
  ZolvaTest::CurrentDirectory inside{start.Path()};
  std::filesystem::path data = start / "data";
  WString DataText() const { return ZolvaTest::Wide(data); }
};

// With no game.zod in the pack folder, only zolva3d.lod and the files named after the pack with
// .zob and .zoc are copied. The copy overwrites the older loader, while other.zob is skipped and
// no .zod appears.
TEST_F(PreloadPackTest, WithoutAGamePackThePlainFilesAreCopied) {
  WriteBytes(start / "first" / "zolva3d.lod", "loader");
  WriteBytes(start / "first" / "first.zob", "zob bytes");
  WriteBytes(start / "first" / "first.zoc", "zoc bytes");
  WriteBytes(start / "first" / "other.zob", "not named after the pack");
  WriteBytes(data / "zolva3d.lod", "older loader");
  EXPECT_TRUE(installPreloadPack(u"first", DataText()));
  EXPECT_EQ(ReadBytes(data / "zolva3d.lod"), "loader");
  EXPECT_EQ(ReadBytes(data / "first.zob"), "zob bytes");
  EXPECT_EQ(ReadBytes(data / "first.zoc"), "zoc bytes");
  EXPECT_FALSE(std::filesystem::exists(data / "other.zob"));
  EXPECT_FALSE(std::filesystem::exists(data / "first.zod"));
}

// A pack folder that does not exist still counts as success, and the data directory is not
// created.
TEST_F(PreloadPackTest, MissingPackFolderIsNotAnError) {
  EXPECT_TRUE(installPreloadPack(u"absent", DataText()));
  EXPECT_FALSE(std::filesystem::exists(data));
}

// The data directory exists but holds no game.zod, so the pack is copied byte for byte instead of
// merged.
TEST_F(PreloadPackTest, FirstInstallCopiesTheGamePackUnchanged) {
  MakePack(start / "game" / "game.zod", {{"maps/one.map", "map one"}, {"ui/button.png", "png"}});
  std::filesystem::create_directories(data);
  EXPECT_TRUE(installPreloadPack(u"game", DataText()));
  EXPECT_EQ(ReadBytes(data / "game.zod"), ReadBytes(start / "game" / "game.zod"));
  EXPECT_EQ(GetResourceManager(), nullptr) << "no manager is made for a plain copy";
}

// Both packs exist, so their entries are merged. Same-named entries take the new bytes, and
// entries only in the old pack stay. The null check before the install lets the last check show
// that the manager was made and released by the install itself.
TEST_F(PreloadPackTest, MergeReplacesThePacksEntriesAndKeepsTheOthers) {
  MakePack(start / "game" / "game.zod", {{"maps/one.map", "map one, new"}, {"maps/two.map", "map two"}});
  MakePack(data / "game.zod", {{"maps/one.map", "map one, old"}, {"sounds/a.ogg", "ogg"}});
  ASSERT_EQ(GetResourceManager(), nullptr);
  EXPECT_TRUE(installPreloadPack(u"game", DataText()));
  EXPECT_EQ(ReadEntry(data / "game.zod", "maps/one.map"), "map one, new");
  EXPECT_EQ(ReadEntry(data / "game.zod", "maps/two.map"), "map two");
  EXPECT_EQ(ReadEntry(data / "game.zod", "sounds/a.ogg"), "ogg");
  EXPECT_EQ(GetResourceManager(), nullptr) << "the manager made for the merge is released";
}

// When a manager already exists, the install uses it, leaves it as the current manager and closes
// both archives it opened. Releasing the manager falls to this test.
TEST_F(PreloadPackTest, TheProgramsOwnManagerIsBorrowedNotReleased) {
  MakePack(start / "game" / "game.zod", {{"a", "new"}});
  MakePack(data / "game.zod", {{"a", "old"}});
  IResourceManager* own = CreateResourceManager();
  EXPECT_TRUE(installPreloadPack(u"game", DataText()));
  EXPECT_EQ(GetResourceManager(), own);
  EXPECT_EQ(own->GetArchiveCount(), 0u) << "both packs are closed again";
  own->Release();
  EXPECT_EQ(ReadEntry(data / "game.zod", "a"), "new");
}

// One case has a broken source pack and the other a broken destination pack. Each case runs in its
// own folder and current directory, so no files carry over. Either way the install returns false,
// but the loader copied beforehand stays and the destination pack keeps its exact bytes.
TEST_F(PreloadPackTest, AGamePackThatIsNotAPackFailsAndKeepsTheCopies) {
  struct Case {
    const char* what;
    bool packBroken;
  };
  for (const Case& c : {Case{"the pack's file", true}, Case{"the data directory's file", false}}) {
    TempFolder root;
    ZolvaTest::CurrentDirectory here(root.Path());
    WriteBytes(root / "game" / "zolva3d.lod", "loader");
    if (c.packBroken) {
      WriteBytes(root / "game" / "game.zod", "not a pack");
      MakePack(root / "data" / "game.zod", {{"a", "kept"}});
    } else {
      MakePack(root / "game" / "game.zod", {{"a", "new"}});
      WriteBytes(root / "data" / "game.zod", "not a pack");
    }
    // Taken before the install so the check below compares against the untouched file.
    std::string before = ReadBytes(root / "data" / "game.zod");
    EXPECT_FALSE(installPreloadPack(u"game", ZolvaTest::Wide(root / "data"))) << c.what;
    EXPECT_EQ(ReadBytes(root / "data" / "zolva3d.lod"), "loader") << c.what;
    EXPECT_EQ(ReadBytes(root / "data" / "game.zod"), before) << c.what;
    EXPECT_EQ(GetResourceManager(), nullptr) << c.what;
  }
}

} // namespace
