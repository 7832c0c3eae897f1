#pragma once
// A server pack and its manifest for the downloader tests: resources of chosen sizes laid end
// to end, each with the digest of its bytes, plus a resource manager that stores into a fresh
// folder and the manifest as the current one.
#include "FaultServer.h"
#include "NetTestSupport.h"
#include "StorageTestSupport.h"

#include "Common/Digest.h"
#include "Storage/ResourceDownloader.h"
#include "Storage/ResourceManager.h"
#include "Storage/ResourceManifest.h"

#include <gtest/gtest.h>

namespace Zolva::Test {

struct PackItem {
  std::string name;
  std::string bytes;
  std::string group;
  int offset = 0;
};

class PackFixture : public ::testing::Test {
protected:
  void SetUp() override {
    mManager = CreateResourceManager();
    ASSERT_NE(mManager->CreateDiskArchive(u"", mFolder.Text("store")), nullptr);
    mManifest = new ResourceManifest();
  }
  void TearDown() override {
    if (mManifest) mManifest->Release();
    if (mManager) {
      mManager->CloseAllArchives();
      mManager->Release();
    }
  }

  // Lays the items out in order (a gap of `gap` bytes between them) and enters them.
  void Build(std::vector<PackItem> items, int gap = 0) {
    mItems = std::move(items);
    mPack.clear();
    for (PackItem& item : mItems) {
      mPack.append(std::size_t(gap), '\x5a');
      item.offset = int(mPack.size());
      mPack += item.bytes;
      mManifest->Set(W(item.name), int(item.bytes.size()), item.offset,
                     DigestBuffer(item.bytes.data(), _dword(item.bytes.size())), W(item.group));
    }
  }

  std::string Stored(const std::string& name) { return ReadFileBytes(mFolder.Path() / "store" / name); }
  bool AllStored() {
    for (const PackItem& item : mItems)
      if (!std::filesystem::exists(mFolder.Path() / "store" / item.name) || Stored(item.name) != item.bytes)
        return false;
    return true;
  }

  TempFolder mFolder;
  IResourceManager* mManager = nullptr;
  ResourceManifest* mManifest = nullptr;
  std::vector<PackItem> mItems;
  std::string mPack;
};

// The pack fixture with a chunked downloader of its own, released after each test.
class DownloaderFixture : public PackFixture {
protected:
  void SetUp() override {
    PackFixture::SetUp();
    mDownloader = new ResourceDownloader();
  }
  void TearDown() override {
    mDownloader->Release();
    PackFixture::TearDown();
  }
  ResourceDownloader* mDownloader = nullptr;
};

// A mix that exercises chunk edges: one resource across a chunk boundary, one over several
// chunks, an empty one, many small neighbours inside one chunk.
inline std::vector<PackItem> MixedItems() {
  std::vector<PackItem> items;
  items.push_back({"a/first.bin", PatternBytes(65500, 1), "needed"});
  items.push_back({"a/edge.bin", PatternBytes(100, 2), "world"}); // 65500..65600: chunks 0 and 1
  items.push_back({"b/large.bin", PatternBytes(200000, 3), "world"});
  items.push_back({"b/empty.bin", "", "needed"});
  for (int i = 0; i < 40; ++i)
    items.push_back({"c/small" + std::to_string(i) + ".txt", PatternBytes(std::size_t(37 * i + 1), 10u + unsigned(i)),
                     i % 2 ? "ui: needed" : "ui"});
  items.push_back({"d/tail.bin", PatternBytes(70000, 4), "world"});
  return items;
}

} // namespace Zolva::Test
