// Every command that writes OUT writes it the same way: devices and FIFOs in place, links
// followed (the link stays), regular files through an exclusively created temporary file that
// never survives a failure or an interruption.
#include "ZpackFixture.h"

#include "Common/Compression.h"
#include "Common/MemoryBlock.h"

#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Zolva::Test {
namespace {

std::string Compressed(const std::string& bytes, bool lzma = false) {
  MemoryBlock block;
  block.Assign(bytes.data(), _dword(bytes.size()), true);
  EXPECT_TRUE(CompressBlock(block, lzma));
  return ToString(block);
}

std::string Sample(std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; i < size; ++i) bytes += char('a' + (i * 7 + i / 13) % 26);
  return bytes;
}

class ZpackOutput : public ZpackFixture {
protected:
  struct Writer {
    const char* what;
    std::vector<std::string> (*arguments)(ZpackOutput& self, const std::string& out);
  };

  // Every command with an OUT, each given an input of its own.
  static std::vector<Writer> Writers() {
    return {
        {"expand",
         [](ZpackOutput& s, const std::string& out) -> std::vector<std::string> {
           return {"expand", s.Put("in.z", Compressed(Sample(70000))), out};
         }},
        {"compress",
         [](ZpackOutput& s, const std::string& out) -> std::vector<std::string> {
           return {"compress", s.Put("in.txt", Sample(70000)), out};
         }},
        {"pack extract",
         [](ZpackOutput& s, const std::string& out) -> std::vector<std::string> {
           std::string pack = s.At("p.zod");
           if (!std::filesystem::exists(pack)) {
             EXPECT_EQ(s.Zpack({"pack", "create", pack}).status, 0);
             EXPECT_EQ(s.Zpack({"pack", "add", pack, "r", s.Put("r.txt", Sample(5000))}).status, 0);
           }
           return {"pack", "extract", pack, "r", out};
         }},
        {"manifest to-text",
         [](ZpackOutput& s, const std::string& out) -> std::vector<std::string> {
           return {"manifest", "to-text", s.Put("m.txt", "a|00|1|g\r\nb|00|2|g\r\n"), out};
         }},
        {"manifest to-bin",
         [](ZpackOutput& s, const std::string& out) -> std::vector<std::string> {
           return {"manifest", "to-bin", s.Put("m.txt", "a|00|1|g\r\nb|00|2|g\r\n"), out};
         }},
    };
  }

  // What the command writes into a plain new file.
  std::string Reference(const Writer& writer) {
    std::string out = At("reference.out");
    ZpackResult result = Zpack(writer.arguments(*this, out));
    EXPECT_EQ(result.status, 0) << writer.what << ": " << result.output;
    std::string bytes = ReadFileBytes(out);
    std::filesystem::remove(out);
    EXPECT_FALSE(bytes.empty()) << writer.what;
    return bytes;
  }
};

TEST_F(ZpackOutput, ARegularFileIsReplacedWholeAndNoTemporaryFileRemains) {
  for (const Writer& writer : Writers()) {
    std::string expected = Reference(writer);
    std::string out = Put("existing.out", "old content");
    ZpackResult result = Zpack(writer.arguments(*this, out));
    EXPECT_EQ(result.status, 0) << writer.what << ": " << result.output;
    EXPECT_EQ(ReadFileBytes(out), expected) << writer.what;
    EXPECT_TRUE(Leftovers().empty()) << writer.what;
  }
}

#ifdef _WIN32

TEST_F(ZpackOutput, TheNullDeviceIsWrittenInPlace) {
  for (const Writer& writer : Writers()) {
    ZpackResult result = Zpack(writer.arguments(*this, "NUL"));
    EXPECT_EQ(result.status, 0) << writer.what << ": " << result.output;
    EXPECT_TRUE(Leftovers().empty()) << writer.what;
  }
}

// A named pipe with a reader on the server end: the command writes into it as it stands. The
// pipe has one instance, as a reader that serves one writer makes it, so a command that opened
// it twice (once to look, once to write) would find it busy.
TEST_F(ZpackOutput, ANamedPipeGetsTheContentAsItStands) {
  int round = 0;
  for (const Writer& writer : Writers()) {
    std::string expected = Reference(writer);
    const std::string name =
        "\\\\.\\pipe\\zolva-zpack-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(round++);
    HANDLE pipe =
        CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 1 << 16, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    std::string received;
    std::thread reader([&] {
      if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
      char buffer[65536];
      DWORD got = 0;
      while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) received.append(buffer, got);
    });
    ZpackResult result = Zpack(writer.arguments(*this, name));
    // A reader still waiting for a writer that never came is let go.
    HANDLE unblock = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (unblock != INVALID_HANDLE_VALUE) CloseHandle(unblock);
    reader.join();
    CloseHandle(pipe);
    EXPECT_EQ(result.status, 0) << writer.what << ": " << result.output;
    EXPECT_TRUE(received == expected) << writer.what << ": " << received.size() << " of " << expected.size()
                                      << " bytes";
    EXPECT_TRUE(Leftovers().empty()) << writer.what;
  }
}

#else

bool IsCharacterDevice(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

bool IsLink(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

TEST_F(ZpackOutput, DevicesAndLinksStayWhatTheyAre) {
  const std::string device = MakeNullDevice(mFolder.Path());
  for (const Writer& writer : Writers()) {
    std::string expected = Reference(writer);
    if (!device.empty()) {
      // The device itself, and a link to it.
      ZpackResult result = Zpack(writer.arguments(*this, device));
      EXPECT_EQ(result.status, 0) << writer.what << ": " << result.output;
      EXPECT_TRUE(IsCharacterDevice(device)) << writer.what << " replaced the device";
      std::string deviceLink = At("device-link");
      std::filesystem::remove(deviceLink);
      std::filesystem::create_symlink(device, deviceLink);
      result = Zpack(writer.arguments(*this, deviceLink));
      EXPECT_EQ(result.status, 0) << writer.what << ": " << result.output;
      EXPECT_TRUE(IsLink(deviceLink)) << writer.what << " replaced the link";
      EXPECT_TRUE(IsCharacterDevice(device)) << writer.what;
    }
    // A link to a regular file: the file gets the content, the link stays.
    std::string target = Put("target.txt", "old");
    std::string fileLink = At("file-link");
    std::filesystem::remove(fileLink);
    std::filesystem::create_symlink(target, fileLink);
    ZpackResult result = Zpack(writer.arguments(*this, fileLink));
    EXPECT_EQ(result.status, 0) << writer.what << ": " << result.output;
    EXPECT_TRUE(IsLink(fileLink)) << writer.what << " replaced the link";
    EXPECT_EQ(ReadFileBytes(target), expected) << writer.what;
    EXPECT_TRUE(Leftovers().empty()) << writer.what;
  }
  if (device.empty()) GTEST_SKIP() << "device nodes cannot be made here; links were checked";
}

TEST_F(ZpackOutput, AFifoGetsTheContentAsItStands) {
  for (const Writer& writer : Writers()) {
    std::string expected = Reference(writer);
    std::string fifo = At("pipe");
    FifoReader reader(fifo);
    ZpackResult result = Zpack(writer.arguments(*this, fifo));
    EXPECT_EQ(result.status, 0) << writer.what << ": " << result.output;
    EXPECT_EQ(reader.Finish(), expected) << writer.what;
    struct stat info;
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << writer.what << " replaced the FIFO";
  }
}

// A name planted in OUT's folder, a link to a file elsewhere, is never written through: the
// temporary file is created under a new name, exclusively, without following links.
TEST_F(ZpackOutput, APlantedLinkBesideOutIsNotFollowed) {
  TempFolder elsewhere;
  std::filesystem::path victim = elsewhere.Path() / "victim.txt";
  WriteFileBytes(victim, "keep me");
  for (const Writer& writer : Writers()) {
    std::string out = At("out.txt");
    for (const char* suffix : {".zpack-part", ".tmp", ".zpack.tmp"}) {
      std::filesystem::remove(out + suffix);
      std::filesystem::create_symlink(victim, out + suffix);
    }
    ZpackResult result = Zpack(writer.arguments(*this, out));
    EXPECT_EQ(result.status, 0) << writer.what << ": " << result.output;
    EXPECT_EQ(ReadFileBytes(victim), "keep me") << writer.what;
    EXPECT_FALSE(IsLink(out)) << writer.what;
  }
}

TEST_F(ZpackOutput, ALinkToNothingIsRefused) {
  TempFolder elsewhere;
  std::string link = At("dangling");
  std::filesystem::create_symlink(elsewhere.Path() / "made-there.txt", link);
  ZpackResult result = Zpack({"compress", Put("in.txt", Sample(100)), link});
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_FALSE(std::filesystem::exists(elsewhere.Path() / "made-there.txt"));
  EXPECT_TRUE(IsLink(link));
}

// Stopped while writing (input held open halfway through), the command removes its temporary
// file on the way out.
TEST_F(ZpackOutput, AnInterruptedCommandLeavesNoTemporaryFile) {
  const std::string stream = Compressed(Sample(400000));
  for (int sig : {SIGINT, SIGTERM}) {
    std::string input = At("input.fifo");
    std::filesystem::remove(input);
    ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
    std::string out = At("out.bin");
    std::filesystem::path log = mFolder.Path() / "zpack.log";
    int pid = ZpackRunner::Start({"expand", input, out}, log);
    int writer = ::open(input.c_str(), O_WRONLY); // waits for zpack to open its input
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, stream.data(), stream.size() / 2), ssize_t(stream.size() / 2));
    bool temporaryMade = false;
    for (int i = 0; i < 1000 && !temporaryMade; ++i) {
      for (const std::string& name : Leftovers())
        temporaryMade = temporaryMade || name.find("out.bin") != std::string::npos;
      if (!temporaryMade) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(temporaryMade);
    ::kill(pid, sig);
    ZpackResult result = ZpackRunner::Finish(pid, log);
    ::close(writer);
    EXPECT_EQ(result.status, 128 + sig) << result.output;
    EXPECT_TRUE(Leftovers().empty()) << "signal " << sig;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

#endif

} // namespace
} // namespace Zolva::Test
