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
     "positive multiple of 64, or 56 more than one, this differs from MD5. A pipe or a device is\n"
     "read to its end.\n",
     RunDigest},
    {"md5", "FILE...", "print the standard MD5 of each file, as md5sum does",
     "Each line is 32 lower-case hexadecimal digits in byte order, two spaces and the path.\n", RunMd5},
};

// Reads the input in 64 KiB pieces to its end (a pipe or a device has no size to ask for) and
// hands each to the consumer with the total, known once the last piece is in hand: one piece
// is held back until the next read says whether more follow. Returns null, or what went wrong.
template <typename Consumer>
const char* ForEachPiece(const std::string& path, Consumer consume) {
  File file;
  if (!file.OpenRead(Wide(path))) return "cannot open";
  std::vector<_byte> piece(kPieceSize), next(kPieceSize);
  _dword count = 0;
  if (!file.Read(piece.data(), kPieceSize, &count)) return "cannot read";
  _qword done = 0;
  for (;;) {
    _dword nextCount = 0;
    if (count == kPieceSize && !file.Read(next.data(), kPieceSize, &nextCount)) return "cannot read";
    const bool last = nextCount == 0;
    // Only the last piece's total matters: earlier pieces are whole 64-byte blocks, unpadded.
    consume(piece.data(), count, last ? done + count : done + count + nextCount);
    done += count;
    if (last) return nullptr;
    piece.swap(next);
    count = nextCount;
  }
}

int DigestFiles(const Command& command, const Arguments& arguments, bool chunked) {
  const ParsedArguments parsed = ParseArguments(arguments, {});
  if (!parsed.unknownFlag.empty()) return UsageError(command, ("unknown option " + parsed.unknownFlag).c_str());
  if (parsed.positionals.empty()) return UsageError(command, "needs at least one FILE");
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
      problem = ForEachPiece(path, [&](const _byte* data, _dword count, _qword) { builder.Append(data, count); });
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

int RunDigest(const Arguments& arguments) { return DigestFiles(kCommands[0], arguments, true); }

int RunMd5(const Arguments& arguments) { return DigestFiles(kCommands[1], arguments, false); }

} // namespace

CommandGroup DigestCommands() { return {kCommands, sizeof kCommands / sizeof kCommands[0]}; }

} // namespace ZPack
