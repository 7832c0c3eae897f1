// Inputs that are not regular files (pipes, FIFOs, devices) are read to their end; a folder
// given to "pack add" that holds one is refused before anything is written.
#include "ZpackFixture.h"

#include "Common/Digest.h"

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#endif

namespace Zolva::Test {
namespace {

class ZpackInput : public ZpackFixture {
protected:
  void SetUp() override {
    ZpackFixture::SetUp();
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN); // a zpack that stops reading must fail the test, not end it
#endif
  }

public:
#ifndef _WIN32
  // Runs zpack with a pipe as standard input, fed with the bytes.
  ZpackResult WithPipedInput(const std::vector<std::string>& arguments, const std::string& bytes) {
    const std::string fifo = At("stdin.fifo");
    std::filesystem::remove(fifo);
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread feeder([&] { WriteFileBytes(fifo, bytes); });
    ZpackResult result = ZpackRunner::Run(arguments, fifo);
    feeder.join();
    return result;
  }
#endif
};

#ifndef _WIN32

std::string Sample(std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes += char(i * 131 + i / 251);
  return bytes;
}

// The digests of standard input when it is a pipe.
TEST_F(ZpackInput, StandardInputIsReadToItsEnd) {
  const std::string bytes = Sample(200000); // several 64 KiB pieces and a part
  const std::string file = Put("in.bin", bytes);
  ZpackResult md5 = WithPipedInput({"md5", "/dev/stdin"}, bytes);
  ZpackResult expectedMd5 = Zpack({"md5", file});
  EXPECT_EQ(md5.status, 0) << md5.output;
  EXPECT_EQ(md5.output.substr(0, 32), expectedMd5.output.substr(0, 32));
  ZpackResult digest = WithPipedInput({"digest", "/dev/stdin"}, bytes);
  ZpackResult expectedDigest = Zpack({"digest", file});
  EXPECT_EQ(digest.output.substr(0, 32), expectedDigest.output.substr(0, 32));
  EXPECT_EQ(digest.output.substr(0, 32), Utf8(DigestToText(DigestBuffer(bytes.data(), _dword(bytes.size())))));
}

TEST_F(ZpackInput, AFifoIsReadToItsEnd) {
  struct Case {
    const char* what;
    std::vector<std::string> (*arguments)(ZpackInput& self, const std::string& fifo);
  };
  const std::string bytes = Sample(150000);
  const Case cases[] = {
      {"compress",
       [](ZpackInput& s, const std::string& fifo) -> std::vector<std::string> {
         return {"compress", fifo, s.At("out.z")};
       }},
      {"pack add",
       [](ZpackInput& s, const std::string& fifo) -> std::vector<std::string> {
         std::filesystem::remove(s.At("p.zod"));
         EXPECT_EQ(s.Zpack({"pack", "create", s.At("p.zod")}).status, 0);
         return {"pack", "add", s.At("p.zod"), "r", fifo};
       }},
  };
  for (const Case& c : cases) {
    std::string fifo = At("in.fifo");
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> arguments = c.arguments(*this, fifo);
    std::thread feeder([&] { WriteFileBytes(fifo, bytes); });
    ZpackResult result = Zpack(arguments);
    feeder.join();
    ASSERT_EQ(result.status, 0) << c.what << ": " << result.output;
    std::string back = At("back.bin");
    ZpackResult read = std::string(c.what) == "compress" ? Zpack({"expand", At("out.z"), back})
                                                         : Zpack({"pack", "extract", At("p.zod"), "r", back});
    EXPECT_EQ(read.status, 0) << c.what << ": " << read.output;
    EXPECT_TRUE(ReadFileBytes(back) == bytes) << c.what;
  }
}

TEST_F(ZpackInput, AFolderHoldingAFifoIsRefusedBeforeAnythingIsWritten) {
  const std::string pack = At("p.zod");
  ASSERT_EQ(Zpack({"pack", "create", pack}).status, 0);
  Put("folder/a.txt", "first");
  ASSERT_EQ(::mkfifo(At("folder/b.fifo").c_str(), 0600), 0);
  // Both ends held here: a command that opened the FIFO would not wait, it would read nothing.
  const int bothEnds = ::open(At("folder/b.fifo").c_str(), O_RDWR);
  Put("folder/c.txt", "third");
  const std::string before = ReadFileBytes(pack);
  ZpackResult result = Zpack({"pack", "add", pack, "data", At("folder")});
  ::close(bothEnds);
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("not a regular file"), std::string::npos) << result.output;
  EXPECT_TRUE(ReadFileBytes(pack) == before);
}

#endif

} // namespace
} // namespace Zolva::Test
