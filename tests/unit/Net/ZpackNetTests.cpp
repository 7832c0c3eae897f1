// zpack fetch and zpack download as programs, against nginx on loopback.
#include "NginxServer.h"
#include "PackFixture.h"

#include <cstdlib>
#include <fstream>

#ifndef _WIN32
#include <sys/wait.h>
#else
// std::system on Windows yields the command's exit code, so every status is treated as a normal
// exit and passed through unchanged.
#define WIFEXITED(status) true
#define WEXITSTATUS(status) (status)
#endif

namespace Zolva::Test {
namespace {

// SetUp skips when nginx cannot run, or when ZOLVA_TEST_TOOLS is unset or holds no zpack. The pack
// fixture is set up and the server started only after both checks pass.
class ZpackNet : public PackFixture {
protected:
  void SetUp() override {
    std::string why = NginxServer::Unavailable();
    if (!why.empty()) GTEST_SKIP() << why;
    const char* tools = std::getenv("ZOLVA_TEST_TOOLS");
    // The path is built even when the variable is unset, which is harmless because the check below
    // tests `tools` first.
    mZpack = std::filesystem::path(tools != nullptr ? tools : "") / "zpack";
    if (tools == nullptr || !std::filesystem::exists(mZpack)) GTEST_SKIP() << "zpack is not built (ZOLVA_TEST_TOOLS)";
    PackFixture::SetUp();
    ASSERT_TRUE(mNginx.Start());
  }
  // Runs zpack with the arguments; returns the exit status and the standard output.
  int Run(const std::string& arguments, std::string* output = nullptr) {
    std::filesystem::path out = mFolder.Path() / "zpack.out";
    // Runs through the shell with stdout and stderr both sent to zpack.out, which each run
    // overwrites. Arguments are pasted in as given, so callers quote anything the shell would
    // split, like the header value.
    int status = std::system((mZpack.string() + " " + arguments + " >" + out.string() + " 2>&1").c_str());
    if (output != nullptr) *output = ReadFileBytes(out);
    // On POSIX the raw wait status is decoded, and anything other than a normal exit gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  NginxServer mNginx;
  std::filesystem::path mZpack;
};

// Exit codes: 0 when the 1 MiB body (1 << 20 bytes) is saved, 1 for an HTTP error status (404
// shows in the output and no file is left), and 2 for a scheme the tool does not take.
TEST_F(ZpackNet, FetchWritesTheBodyAndFailsOnErrorStatus) {
  std::string body = PatternBytes(1 << 20);
  mNginx.Put("file.bin", body);
  std::filesystem::path out = mFolder.Path() / "out.bin";
  EXPECT_EQ(Run("fetch " + mNginx.Url("/file.bin") + " " + out.string() + " --cookie secret=xyz --header 'X-A: 1'"), 0);
  EXPECT_TRUE(ReadFileBytes(out) == body);
  std::string output;
  EXPECT_EQ(Run("fetch " + mNginx.Url("/none.bin") + " " + (mFolder.Path() / "none.bin").string(), &output), 1);
  EXPECT_NE(output.find("404"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(mFolder.Path() / "none.bin"));
  EXPECT_EQ(Run("fetch file:///etc/passwd " + (mFolder.Path() / "p").string()), 2);
}

// The second identical run must report " 0 B fetched", since every resource is already stored. The
// --into-pack run must produce a pack file, and an ftp pack address ends with exit code 2.
TEST_F(ZpackNet, DownloadStoresEveryResourceAndASecondRunFetchesNothing) {
  Build(MixedItems());
  mNginx.Put("pack.zod", mPack);
  MemoryBlock manifest;
  ASSERT_TRUE(mManifest->SaveBinary(manifest));
  std::filesystem::path manifestPath = mFolder.Path() / "game.zoc";
  WriteFileBytes(manifestPath, std::string(reinterpret_cast<const char*>(manifest.Data()), manifest.Size()));
  std::filesystem::path into = mFolder.Path() / "store";
  std::string arguments = "download --manifest " + manifestPath.string() + " --pack " + mNginx.Url("/pack.zod") +
                          " --into " + into.string() + " --connections 3";
  std::string output;
  ASSERT_EQ(Run(arguments, &output), 0) << output;
  EXPECT_TRUE(AllStored()) << output;
  ASSERT_EQ(Run(arguments, &output), 0) << output;
  EXPECT_NE(output.find(" 0 B fetched"), std::string::npos) << output;

  std::filesystem::path pack = mFolder.Path() / "dest.zod";
  ASSERT_EQ(Run("download --manifest " + manifestPath.string() + " --pack " + mNginx.Url("/pack.zod") +
                    " --into-pack " + pack.string() + " --needed",
                &output),
            0)
      << output;
  EXPECT_TRUE(std::filesystem::exists(pack));
  EXPECT_EQ(Run("download --manifest " + manifestPath.string() + " --pack ftp://x/p", &output), 2) << output;
}

} // namespace
} // namespace Zolva::Test
