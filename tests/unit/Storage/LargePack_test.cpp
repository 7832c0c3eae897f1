// Packs past 2 GiB: byte offsets travel as 64-bit values (the manifest stores them as unsigned
// 32-bit), so a resource that lies beyond the signed 32-bit range is fetched by range like any
// other. The pack is a sparse file: nginx serves it without the disk holding 2 GiB.
#include "NginxServer.h"
#include "PackFixture.h"

#include "Storage/HttpFetch.h"
#include "Storage/ResourceDownloader.h"

#include <fstream>

namespace Zolva::Test {
namespace {

constexpr _int64 kPastTwoGiB = (_int64(1) << 31) + 4096 + 123;

// A sparse file of `size` bytes holding `bytes` at `at` (zeros elsewhere).
void WriteSparse(const std::filesystem::path& path, _int64 size, _int64 at, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  { std::ofstream create(path, std::ios::binary); }
  std::filesystem::resize_file(path, std::uintmax_t(size));
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(std::streamoff(at));
  file.write(bytes.data(), std::streamsize(bytes.size()));
}

class LargePack : public PackFixture {
protected:
  void SetUp() override {
    std::string why = NginxServer::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    PackFixture::SetUp();
    ASSERT_TRUE(mNginx.Start());
    mBytes = PatternBytes(100000, 7); // spans two chunks
    WriteSparse(mNginx.Www() / "big.zod", kPastTwoGiB + _int64(mBytes.size()) + 5000, kPastTwoGiB, mBytes);
    // The manifest's offset field is unsigned 32-bit; its interface carries the same bits as int.
    mManifest->Set(u"far/away.bin", int(mBytes.size()), int(_dword(kPastTwoGiB)),
                   DigestBuffer(mBytes.data(), _dword(mBytes.size())), u"world");
    mItems.push_back({"far/away.bin", mBytes, "world", 0});
  }
  NginxServer mNginx;
  std::string mBytes;
};

void Collect(const void* data, _dword length, _dword, void* context1, void*) {
  static_cast<std::string*>(context1)->append(static_cast<const char*>(data), length);
}

TEST_F(LargePack, RangeFetchPastTwoGiBDeliversThoseBytes) {
  std::string got;
  float progress = 0.0f;
  fetchUrlRange(W(mNginx.Url("/big.zod")), Collect, &got, nullptr, kWebNoTimeout, kPastTwoGiB, kPastTwoGiB + 1000,
                nullptr, u"", &progress);
  EXPECT_EQ(progress, 1.0f);
  EXPECT_TRUE(got == mBytes.substr(0, 1000)) << got.size();
}

TEST_F(LargePack, ChunkedDownloaderStoresAResourcePastTwoGiB) {
  ResourceDownloader* downloader = new ResourceDownloader();
  downloader->CreateWebDownloader(W(mNginx.Url("/big.zod?0")));
  downloader->CreateFullTask();
  IDownloadTask* task = downloader->CreateTaskBare(_PRIORITY_NORMAL, 1);
  task->AddAll();
  ASSERT_EQ(task->GetResourceCount(), 1u);
  task->Resume();
  bool complete = WaitFor([&] { return task->GetProgress() == 1.0f; }, 30);
  downloader->DeleteTask(task);
  downloader->Release();
  ASSERT_TRUE(complete);
  EXPECT_TRUE(AllStored());
}

TEST_F(LargePack, ZpackDownloadStoresAResourcePastTwoGiB) {
  const char* tools = std::getenv("ZOLVA_TEST_TOOLS");
  std::filesystem::path zpack = std::filesystem::path(tools != nullptr ? tools : "") / "zpack";
  if (tools == nullptr || !std::filesystem::exists(zpack)) GTEST_SKIP() << "zpack is not built (ZOLVA_TEST_TOOLS)";
  MemoryBlock manifest;
  ASSERT_TRUE(mManifest->SaveBinary(manifest));
  std::filesystem::path manifestPath = mFolder.Path() / "game.zoc";
  WriteFileBytes(manifestPath, ToString(manifest));
  std::filesystem::path into = mFolder.Path() / "zpack-store";
  std::filesystem::path out = mFolder.Path() / "zpack.out";
  // A downloader that cannot place the bytes never finishes: bound the run.
  std::string command = "timeout 60 " + zpack.string() + " download --manifest " + manifestPath.string() + " --pack " +
                        mNginx.Url("/big.zod") + " --into " + into.string() + " --all >" + out.string() + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadFileBytes(out);
  EXPECT_TRUE(ReadFileBytes(into / "far/away.bin") == mBytes) << ReadFileBytes(out);
}

} // namespace
} // namespace Zolva::Test
