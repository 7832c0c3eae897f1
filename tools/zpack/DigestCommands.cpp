// digest and md5: the system's chunked file digest and standard MD5, one line per file.
#include "Command.h"
#include "ToolSupport.h"

#include "Common/Digest.h"
#include "Platform/File.h"

#include <cstdio>
#include <vector>

namespace ZPack {

using namespace Zolva;

namespace {

constexpr _dword kPieceSize = 64 * 1024;

int RunDigest(const Arguments& arguments);
int RunMd5(const Arguments& arguments);

const Command kCommands[] = {
    {"digest", "FILE...", "print the system's digest of each file, as stored in packs and lists",
     "Each line is the digest's text form (32 hexadecimal digits, the 16 bytes in reverse\n"
     "order), two spaces and the path. The file is digested in 64 KiB pieces with the file\n"
     "size as the total, the way archives and downloads record it: for sizes that are a\n"
     "positive multiple of 64, or 56 more than one, this differs from MD5.\n",
     RunDigest},
    {"md5", "FILE...", "print the standard MD5 of each file, as md5sum does",
     "Each line is 32 lower-case hexadecimal digits in byte order, two spaces and the path.\n",
     RunMd5},
};

// Reads the file in 64 KiB pieces and hands each to the consumer with the file's size.
// Returns null, or what went wrong.
template <typename Consumer>
const char* ForEachPiece(const std::string& path, Consumer consume) {
  File file;
  if (!file.OpenRead(Wide(path)))
    return "cannot open";
  const _qword size = file.GetSize();
  std::vector<_byte> piece(kPieceSize);
  _qword done = 0;
  do {
    const _dword count = _dword(size - done < kPieceSize ? size - done : kPieceSize);
    if (!file.Read(piece.data(), count))
      return "cannot read";
    consume(piece.data(), count, size);
    done += count;
  } while (done < size);
  return nullptr;
}

int DigestFiles(const Command& command, const Arguments& arguments, bool chunked) {
  const ParsedArguments parsed = ParseArguments(arguments, {});
  if (!parsed.unknownFlag.empty())
    return UsageError(command, ("unknown option " + parsed.unknownFlag).c_str());
  if (parsed.positionals.empty())
    return UsageError(command, "needs at least one FILE");
  int status = kExitOk;
  for (const std::string& path : parsed.positionals) {
    Digest digest;
    const char* problem;
    if (chunked) {
      // Every piece continues the state; only the last one (sized by the total) is padded.
      bool first = true;
      problem = ForEachPiece(path, [&](const _byte* data, _dword count, _qword total) {
        digest = DigestChunk(first ? nullptr : &digest, data, count, _int64(total));
        first = false;
      });
    } else {
      Md5Builder builder;
      problem = ForEachPiece(path, [&](const _byte* data, _dword count, _qword) {
        builder.Append(data, count);
      });
      digest = builder.Finish();
    }
    if (problem != nullptr) {
      status = Fail(command.name, path, problem);
      continue;
    }
    const WString text = chunked ? DigestToText(digest) : DigestToByteText(digest);
    std::printf("%s  %s\n", text.ToUtf8().c_str(), path.c_str());
  }
  std::fflush(stdout);
  return status;
}

int RunDigest(const Arguments& arguments) {
  return DigestFiles(kCommands[0], arguments, true);
}

int RunMd5(const Arguments& arguments) {
  return DigestFiles(kCommands[1], arguments, false);
}

} // namespace

CommandGroup DigestCommands() {
  return {kCommands, sizeof kCommands / sizeof kCommands[0]};
}

} // namespace ZPack
