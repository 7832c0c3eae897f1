// compress and expand: the compressed buffer format on files.
#include "Command.h"
#include "OutputFile.h"
#include "ToolSupport.h"

#include "Common/Compression.h"
#include "Common/MemoryBlock.h"
#include "Platform/File.h"

#include <vector>

namespace ZPack {

using namespace Zolva;

namespace {

// The size of each read when expand copies a file that is not a compressed buffer.
constexpr _dword kPieceSize = 64 * 1024;

int RunCompress(const Arguments& arguments);
int RunExpand(const Arguments& arguments);

// CompressCommand and ExpandCommand pick entries 0 and 1 by index, so the order of this table must
// stay as it is.
const Command kCommands[] = {
    {"compress", "[--lzma] IN OUT", "compress a file into a compressed buffer (zlib by default)",
     "  --lzma   use raw LZMA instead of zlib\n"
     "\nOUT gets the 20-byte header and the compressed data. A file that already is a\n"
     "compressed buffer is copied unchanged. IN may be a pipe or a device (read to its end).\n"
     "OUT appears only when it is complete; a device or a FIFO is written in place.\n",
     RunCompress},
    {"expand", "IN OUT", "expand a compressed buffer (a file that is not one is copied unchanged)",
     "IN is expanded as a stream, through 64 KiB windows. Damaged or truncated data, or a\n"
     "header announcing another size than the data holds (data left over or ending early),\n"
     "is refused: exit status 1 and no OUT. A device or a FIFO as OUT is written in place.\n",
     RunExpand},
};

const Command& CompressCommand() { return kCommands[0]; }
const Command& ExpandCommand() { return kCommands[1]; }

int RunCompress(const Arguments& arguments) {
  const ParsedArguments parsed = ParseArguments(arguments, {"--lzma"});
  if (!parsed.unknownFlag.empty())
    return UsageError(CompressCommand(), ("unknown option " + parsed.unknownFlag).c_str());
  if (parsed.positionals.size() != 2) return UsageError(CompressCommand(), "needs IN and OUT");
  const std::string& in = parsed.positionals[0];
  const std::string& out = parsed.positionals[1];

  MemoryBlock block;
  std::string problem;
  // ReadWholeInput reads to the end, which lets IN be a pipe or a device. CompressBlock then works
  // on the block itself: whatever is written afterwards is the block's new content.
  if (!ReadWholeInput(in, block, problem)) return Fail("compress", in, problem);
  if (!CompressBlock(block, parsed.Has("--lzma"))) return Fail("compress", in, "compression failed");

  OutputFile output;
  // Every failure after Create returns without Commit, so OUT does not appear unless it is
  // complete.
  if (!output.Create(out)) return Fail("compress", out, "cannot create");
  if (!output.Write(block.Data(), block.Size()) || !output.Commit()) return Fail("compress", out, "cannot write");
  return kExitOk;
}

// Serves the bytes already read for the signature test first, then the rest of the file.
struct ExpandSource {
  File* file;
  const _byte* prefix;
  _dword prefixLength;
};

// The read callback for ExpandStream. While prefix bytes remain, a call returns only prefix bytes,
// even when length asks for more, so no call mixes prefix and file bytes. length is set to the
// count delivered. Example: with a 20-byte prefix and a 64 KiB request, the first call yields 20
// bytes and the next call reads from the file.
bool ReadSource(void* context, void* buffer, _dword& length) {
  ExpandSource& source = *static_cast<ExpandSource*>(context);
  if (source.prefixLength > 0) {
    const _dword take = length < source.prefixLength ? length : source.prefixLength;
    const _byte* from = source.prefix;
    _byte* to = static_cast<_byte*>(buffer);
    for (_dword i = 0; i < take; ++i) to[i] = from[i];
    source.prefix += take;
    source.prefixLength -= take;
    length = take;
    return true;
  }
  _dword got = 0;
  const bool ok = source.file->Read(buffer, length, &got);
  length = got;
  return ok;
}

struct ExpandTarget {
  OutputFile* output;
  bool writeFailed;
};

// writeFailed lets RunExpand tell a failed write of OUT from bad input when ExpandStream returns
// false.
bool WriteTarget(void* context, void* buffer, _dword& length) {
  ExpandTarget& target = *static_cast<ExpandTarget*>(context);
  target.writeFailed = !target.output->Write(buffer, length);
  return !target.writeFailed;
}

int RunExpand(const Arguments& arguments) {
  const ParsedArguments parsed = ParseArguments(arguments, {});
  if (!parsed.unknownFlag.empty()) return UsageError(ExpandCommand(), ("unknown option " + parsed.unknownFlag).c_str());
  if (parsed.positionals.size() != 2) return UsageError(ExpandCommand(), "needs IN and OUT");
  const std::string& in = parsed.positionals[0];
  const std::string& out = parsed.positionals[1];

  File input;
  if (!input.OpenRead(Wide(in))) return Fail("expand", in, "cannot open");
  // Up to kCompressedHeaderSize bytes are read for the signature test. A shorter file gives a
  // smaller headerLength, and that count is what IsCompressed receives.
  _byte header[kCompressedHeaderSize];
  _dword headerLength = 0;
  if (!input.Read(header, sizeof header, &headerLength)) return Fail("expand", in, "cannot read");

  OutputFile output;
  // OUT is created before the kind of input is known, since both branches write to it.
  if (!output.Create(out)) return Fail("expand", out, "cannot create");

  if (IsCompressed(header, headerLength)) {
    // The bytes already read are handed back through the prefix, so ExpandStream sees the input
    // from its first byte.
    ExpandSource source{&input, header, headerLength};
    ExpandTarget target{&output, false};
    if (!ExpandStream(ReadSource, &source, WriteTarget, &target)) {
      // A false return with writeFailed still unset means the input was at fault. In both cases
      // OUT is left uncommitted.
      if (target.writeFailed) return Fail("expand", out, "cannot write");
      return Fail("expand", in, "damaged or truncated compressed data, or a wrong size in its header");
    }
  } else {
    // Not a compressed buffer: the content passes through unchanged.
    std::vector<_byte> piece(kPieceSize);
    // got starts at headerLength, so the header bytes (possibly fewer than a full header) are
    // written first. The loop ends after a read returns 0 bytes; the empty write of that read is
    // harmless.
    _dword got = headerLength;
    if (!output.Write(header, got)) return Fail("expand", out, "cannot write");
    do {
      if (!input.Read(piece.data(), kPieceSize, &got)) return Fail("expand", in, "cannot read");
      if (!output.Write(piece.data(), got)) return Fail("expand", out, "cannot write");
    } while (got > 0);
  }
  input.Close();
  if (!output.Commit()) return Fail("expand", out, "cannot write");
  return kExitOk;
}

} // namespace

// The count comes from the array's size, so a new entry in kCommands needs no change here.
CommandGroup CompressionCommands() { return {kCommands, sizeof kCommands / sizeof kCommands[0]}; }

} // namespace ZPack
