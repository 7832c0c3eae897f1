/*
 * Exercises the resource manager through its interface: how names resolve to disk paths, memory,
 * folder and hash archives and search paths, reference counting of streams, copying, moving and
 * archive merging, the load-failure and archive log lines, the leak report and per-manager pack
 * passwords. Every test gets a new manager from CreateResourceManager and its own TempFolder. The
 * fixture points both output hooks at one static line list and turns timestamps off so whole lines
 * can be compared. TearDown releases the manager and only then restores the saved global output
 * settings.
 */
#include "Storage/ResourceManager.h"
#include "Storage/DiskArchive.h"
#include "Storage/DataStream.h"
#include "Storage/MemArchive.h"
#include "Storage/PackKey.h"
#include "Storage/ResourceManifest.h"
#include "Storage/StorageContext.h"
#include "Common/Digest.h"
#include "Common/Output.h"
#include "Platform/FileSystem.h"
#include "StorageTestSupport.h"
#include <gtest/gtest.h>
#include <vector>

using namespace Zolva;
using namespace Zolva::Test;

namespace {

// Function-local static shared by every test; SetUp clears it, and a test clears it again where
// only later lines matter.
std::vector<std::string>& LogLines() {
  static std::vector<std::string> lines;
  return lines;
}
// Matches the output hook signature; only the text is kept, converted to UTF-8.
int CaptureLog(const char16_t* text, void*, bool) {
  LogLines().push_back(WString(text).ToUtf8());
  return 0;
}

class ManagerTest : public ::testing::Test {
protected:
  // The previous settings are saved before the hooks are replaced, so TearDown can put them back.
  void SetUp() override {
    saved = GetOutputSettings();
    savedEnabled = gOutputEnabled;
    GetOutputSettings().traceHook = CaptureLog;
    GetOutputSettings().errorHook = CaptureLog; // one sink: each line once
    gOutputEnabled = true;
    savedTimestamp = gOutputTimestamp;
    // Timestamps are off so captured lines can be compared whole, as the load-stack test does.
    gOutputTimestamp = false;
    LogLines().clear();
    manager = CreateResourceManager();
  }
  // The manager is released while the capture hooks are still set, so its closing lines, such as
  // the leak report, are recorded.
  void TearDown() override {
    if (manager) manager->Release();
    GetOutputSettings() = saved;
    gOutputEnabled = savedEnabled;
    gOutputTimestamp = savedTimestamp;
  }
  // Returns "<failed>" when Load fails, so a failure shows as a text mismatch rather than an empty
  // string.
  std::string Load(const char16_t* name) {
    MemoryBlock block;
    if (!manager->Load(name, block, true)) return "<failed>";
    return ToString(block);
  }
  // Counts lines that contain piece anywhere, not only at the start.
  int CountLines(const std::string& piece) {
    int count = 0;
    for (const std::string& line : LogLines()) count += line.find(piece) != std::string::npos;
    return count;
  }
  IResourceManager* manager = nullptr;
  TempFolder folder;
  OutputSettings saved;
  bool savedEnabled = true;
  bool savedTimestamp = true;
};

} // namespace

// With no archive mounted, names are taken as disk paths, both absolute and relative to the
// working folder.
TEST_F(ManagerTest, WithoutArchivesNamesArePathsOnDisk) {
  WriteFileBytes(folder.Path() / "plain.txt", "on disk");
  EXPECT_TRUE(manager->Exists(folder.Text("plain.txt")));
  EXPECT_EQ(Load(folder.Text("plain.txt")), "on disk");
  // EnterDirectory returns the previous folder, which is restored so later tests are not affected.
  WString previous = EnterDirectory(folder.Text());
  EXPECT_TRUE(manager->Exists(u"plain.txt")); // relative to the working folder
  EnterDirectory(previous);
}

// The memory archive is bound to the png extension and wins although the folder is mounted after
// it; its entry is written without the extension and found with other case and a backslash.
TEST_F(ManagerTest, ExtensionArchiveWinsOverAFolder) {
  WriteFileBytes(folder.Path() / "ui" / "logo.png", "from folder");
  IDataArchive* memory = manager->CreateMemArchive(u"", u"png");
  ASSERT_NE(memory, nullptr);
  ASSERT_NE(manager->OpenDiskArchive(u"", folder.Text(), u"", nullptr), nullptr);
  memory->Write(u"ui/logo", "from memory", 11, ResourceInfo());
  EXPECT_EQ(Load(u"UI\\Logo.PNG"), "from memory");
  EXPECT_EQ(memory->GetType(), _ARCHIVE_MEMORY);
}

// Two plain folders are searched newest first.
TEST_F(ManagerTest, TheFolderMountedLastWins) {
  TempFolder other;
  WriteFileBytes(folder.Path() / "x.txt", "first");
  WriteFileBytes(other.Path() / "x.txt", "second");
  ASSERT_NE(manager->OpenDiskArchive(u"", folder.Text(), u"", nullptr), nullptr);
  ASSERT_NE(manager->OpenDiskArchive(u"", other.Text(), u"", nullptr), nullptr);
  EXPECT_EQ(Load(u"x.txt"), "second");
  // With a folder archive mounted, names outside every archive are not looked up on disk.
  EXPECT_FALSE(manager->Exists(u"missing.txt"));
}

TEST_F(ManagerTest, SearchPathsAreCountedReferences) {
  WriteFileBytes(folder.Path() / "scripts" / "main.lua", "print(1)");
  ASSERT_NE(manager->OpenDiskArchive(u"", folder.Text(), u"", nullptr), nullptr);
  // The file lies under scripts/, so the bare name is not found until that search path is added.
  EXPECT_FALSE(manager->Exists(u"main.lua"));
  // "Scripts/" and "scripts" count as the same path, stored once as "scripts" with two references.
  manager->AddSearchPath(u"Scripts/");
  manager->AddSearchPath(u"scripts");
  EXPECT_EQ(manager->GetSearchPathCount(), 1u);
  EXPECT_EQ(manager->GetSearchPath(0), u"scripts");
  EXPECT_TRUE(manager->Exists(u"main.lua"));
  EXPECT_EQ(Load(u"main.lua"), "print(1)");
  // The first removal drops one reference and the path stays in use; the second removes it.
  manager->RemoveSearchPath(u"scripts");
  EXPECT_TRUE(manager->Exists(u"main.lua"));
  manager->RemoveSearchPath(u"scripts");
  EXPECT_FALSE(manager->Exists(u"main.lua"));
  // An index past the end gives an empty string.
  EXPECT_EQ(manager->GetSearchPath(5), u"");
}

TEST_F(ManagerTest, ReleaseCountsReferences) {
  MemoryBlock block;
  block.Assign("abc", 3, true);
  IDataStream* stream = manager->CreateMemStream(u"m", block, ResourceInfo());
  IDataStream* second = manager->AddRef(stream);
  EXPECT_EQ(second, stream);
  // Release takes the pointer by reference, sets it to nullptr and returns true only when the last
  // reference goes: false here, true on the next call.
  EXPECT_FALSE(manager->Release(second));
  EXPECT_EQ(second, nullptr);
  EXPECT_TRUE(manager->Release(stream));
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(manager->AddRef(nullptr), nullptr);
}

TEST_F(ManagerTest, FailedLoadLogsTheStackAndWeighsTheFailure) {
  // A mounted archive keeps the missing name from being looked up on disk.
  manager->CreateMemArchive(u"", u"");
  manager->PushLoadContext(u"outer.lua");
  manager->PushLoadContext(u"inner.lua");
  // Drops any lines the pushes wrote, so only the failure's lines remain.
  LogLines().clear();
  MemoryBlock block;
  EXPECT_FALSE(manager->Load(u"missing.dat", block, true));
  // One failed load under two stacked contexts counts as 2.
  EXPECT_EQ(manager->GetFailureCount(), 2u);
  ASSERT_EQ(LogLines().size(), 3u);
  EXPECT_EQ(LogLines()[0], "[RM] Load resource failed : missing.dat");
  // The stack is listed from the outermost context, indexed from 0.
  EXPECT_EQ(LogLines()[1], "[RM] Load Stack : [0] outer.lua");
  EXPECT_EQ(LogLines()[2], "[RM] +----------- [1] inner.lua");
  manager->ResetFailureCount();
  // A reset has no effect while any context is still pushed.
  EXPECT_EQ(manager->GetFailureCount(), 2u); // not while loads are stacked
  manager->PopLoadContext();
  manager->PopLoadContext();
  // The third pop finds the stack already empty; the reset after it takes effect.
  manager->PopLoadContext();
  manager->ResetFailureCount();
  EXPECT_EQ(manager->GetFailureCount(), 0u);
}

TEST_F(ManagerTest, MapFallsBackToTheInfoResource) {
  IDataArchive* memory = manager->CreateMemArchive(u"", u"");
  memory->Write(u"model.mesh.info", "fallback", 8, ResourceInfo());
  MemoryBlock block, fallback;
  // Only "model.mesh.info" exists: Map still succeeds, filling fallback and naming it after the
  // requested resource, not the .info one.
  EXPECT_TRUE(manager->Map(u"model.mesh", block, fallback, true));
  EXPECT_EQ(ToString(fallback), "fallback");
  EXPECT_EQ(fallback.GetName(), u"model.mesh");
  EXPECT_FALSE(manager->Map(u"other.mesh", block, fallback, true));
}

TEST_F(ManagerTest, CopyMoveAndCompareThroughArchives) {
  // The new disk archive takes the writes below; the call creates its store folder.
  IDataArchive* disk = manager->CreateDiskArchive(u"", folder.Text("store"));
  ASSERT_NE(disk, nullptr);
  ASSERT_TRUE(manager->Write(u"a.txt", "alpha", 5, ResourceInfo()));
  EXPECT_TRUE(manager->CopyResource(u"a.txt", u"b.txt"));
  EXPECT_TRUE(manager->Compare(u"a.txt", u"b.txt"));
  EXPECT_TRUE(manager->MoveResource(u"a.txt", u"c.txt"));
  EXPECT_FALSE(manager->Exists(u"a.txt"));
  EXPECT_EQ(Load(u"c.txt"), "alpha");
  // Copying a name that exists nowhere fails.
  EXPECT_FALSE(manager->CopyResource(u"nothing.txt", u"d.txt"));
  _dword size = 0;
  ResourceInfo info;
  ASSERT_TRUE(manager->GetInfo(u"c.txt", size, info));
  EXPECT_EQ(size, 5u);
  // The info reported for the stored resource equals the digest of its bytes.
  EXPECT_EQ(info, DigestBuffer("alpha", 5));
}

TEST_F(ManagerTest, HashPackMergeAsThePreloadInstallDoesIt) {
  IDataArchive* source = manager->CreateHashArchive(u"", folder.Text("src.zod"), 64);
  IDataArchive* target = manager->CreateHashArchive(u"", folder.Text("dst.zod"), 64);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(target, nullptr);
  source->Write(u"shared", "pack version", 12, DigestBuffer("pack version", 12));
  source->Write(u"new", "new one", 7, DigestBuffer("new one", 7));
  target->Write(u"shared", "old version", 11, DigestBuffer("old version", 11));
  target->Write(u"own", "kept", 4, DigestBuffer("kept", 4));
  // Merges source into target: the shared name takes the source's bytes, the target-only entry
  // stays and the new one is added, three in all.
  manager->CopyArchive(source, target);
  // With no callbacks, Enumerate just returns the entry count.
  EXPECT_EQ(target->Enumerate(nullptr, nullptr, nullptr), 3);
  auto read = [&](const char16_t* name) {
    IDataStream* stream = target->OpenStream(name);
    MemoryBlock block;
    if (stream) stream->ReadAll(block, true);
    manager->Release(stream);
    return ToString(block);
  };
  EXPECT_EQ(read(u"shared"), "pack version");
  EXPECT_EQ(read(u"own"), "kept");
  EXPECT_EQ(read(u"new"), "new one");
}

TEST_F(ManagerTest, ArchiveLogLinesAndFailures) {
  // Each failed open writes one line with a fixed prefix; only the successful CreateDiskArchive
  // below adds an archive.
  EXPECT_EQ(manager->OpenHashArchive(u"r", folder.Text("none.zod"), false, 0, 0), nullptr);
  EXPECT_EQ(CountLines("[RM] Open hash archive failed : "), 1);
  EXPECT_EQ(manager->OpenDiskArchive(u"", folder.Text("no-such-dir"), u"", nullptr), nullptr);
  EXPECT_EQ(CountLines("[RM] Open disk archive failed : "), 1);
  // CreateDiskArchive also makes the missing parent folders.
  EXPECT_NE(manager->CreateDiskArchive(u"data", folder.Text("made/deeper")), nullptr);
  EXPECT_EQ(CountLines("[RM] Create disk archive successful : "), 1);
  EXPECT_TRUE(DirectoryExists(folder.Text("made/deeper")));
  EXPECT_EQ(manager->GetArchiveCount(), 1u);
  IDataArchive* archive = manager->GetArchive(0);
  EXPECT_EQ(archive->GetRoot(), u"data");
  // CloseArchive sets the caller's pointer to nullptr.
  manager->CloseArchive(archive);
  EXPECT_EQ(archive, nullptr);
  EXPECT_EQ(manager->GetArchiveCount(), 0u);
}

TEST_F(ManagerTest, LeakReportAtTheEnd) {
  // A stream still alive when the manager is released is reported as a leak.
  IDataStream* leaked = manager->CreateMemStreamSized(u"leak", 4, ResourceInfo());
  manager->Release();
  // Cleared so TearDown does not release the manager a second time.
  manager = nullptr;
  EXPECT_EQ(CountLines("[RD] Caution! DataStream leaks : 1"), 1);
  // Freed after the manager is gone; the next manager then has no leak to report.
  ReleaseStream(leaked);
  manager = CreateResourceManager();
  manager->Release();
  manager = nullptr;
  EXPECT_EQ(CountLines("[RD] Congratulations! No data stream leaks!"), 1);
}

TEST_F(ManagerTest, PasswordIsSharedWithPackStreams) {
  // The password becomes the manager's pack key; mHas tells whether a key is set.
  manager->SetPassword(u"pw");
  EXPECT_EQ(manager->GetPassword(), u"pw");
  EXPECT_TRUE(static_cast<ResourceManager*>(manager)->GetPackKey().mHas);
  IDataArchive* pack = manager->CreateHashArchive(u"", folder.Text("p.zod"), 64);
  pack->Write(u"x", "scrambled!", 10, ResourceInfo());
  EXPECT_EQ(Load(u"x"), "scrambled!");
  manager->SetPassword(u"");
  EXPECT_FALSE(static_cast<ResourceManager*>(manager)->GetPackKey().mHas);
  // Without the key the stored bytes come back as they lie in the pack, so the text differs.
  EXPECT_NE(Load(u"x"), "scrambled!");
}

// Each manager scrambles with the key of its own password, also while another manager with a
// different password is alive: the bytes on disk are those of its password's key.
TEST_F(ManagerTest, TwoManagersKeepTheirOwnPackKeys) {
  struct Side {
    const char16_t* password;
    const char* file;
    std::string data;
    IResourceManager* manager;
  };
  // CreateResourceManager hands out the current one; a second manager is made directly.
  IResourceManager* second = new ResourceManager();
  Side sides[] = {{u"first password", "one.zod", "bytes of the first pack, several groups long", manager},
                  {u"second", "two.zod", "the second pack's bytes, also several groups", second}};
  // Both passwords are set before either pack is written, so both keys are in use at once.
  for (Side& side : sides) side.manager->SetPassword(side.password);
  for (Side& side : sides) {
    IDataArchive* pack = side.manager->CreateHashArchive(u"", folder.Text(side.file), 64);
    ASSERT_NE(pack, nullptr);
    ASSERT_TRUE(pack->Write(u"r", side.data.data(), _dword(side.data.size()), ResourceInfo()));
  }
  for (Side& side : sides) {
    MemoryBlock block;
    ASSERT_TRUE(side.manager->Load(u"r", block, true));
    EXPECT_EQ(ToString(block), side.data);
    std::string file = ReadFileBytes(folder.Path() / side.file);
    // The test takes the resource's bytes to be the last data.size() bytes of the pack file.
    std::string stored = file.substr(file.size() - side.data.size());
    _dword key[4];
    DerivePackKey(side.password, key);
    // Scrambling the stored bytes again with the password's key from offset 0 must give the plain
    // data back, which shows the file was written with that key.
    ScramblePackBytes(key, stored.data(), _dword(stored.size()), 0);
    EXPECT_EQ(stored, side.data) << side.file;
  }
  // Releasing the second manager must leave the first manager's key in place.
  second->Release();
  EXPECT_EQ(Load(u"r"), sides[0].data) << "the other manager's end took this one's key";
}
