#include "Common/Compression.h"
#include "Common/Assert.h"
#include "Common/Memory.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"

#include <lzma.h>
#include <zlib.h>

#include <vector>

namespace Zolva {

namespace {

constexpr _dword kWindowSize = 64 * 1024;
constexpr _dword kLzmaDictionarySize = 0x1000000;
constexpr _dword kLzmaDictionaryLimit = 0x4000000; // 64 MiB

_dword ReadSize(const _byte* header) {
  return _dword(header[16]) | (_dword(header[17]) << 8) | (_dword(header[18]) << 16) | (_dword(header[19]) << 24);
}

void WriteHeader(_byte* header, bool lzma, _dword size) {
  CopyBytes(header, kCompressedSignature, 8);
  CopyBytes(header + 8, lzma ? kLzmaHeaderProperties : kCompressedSignature + 8, 8);
  header[16] = _byte(size);
  header[17] = _byte(size >> 8);
  header[18] = _byte(size >> 16);
  header[19] = _byte(size >> 24);
}

// The encoder settings behind the properties in the header: level 9's normal mode and binary
// tree match finder, 32 fast bytes, and no end mark (readers decode by the stored size).
void SetEncoderOptions(lzma_options_lzma& options) {
  lzma_lzma_preset(&options, 9);
  options.dict_size = kLzmaDictionarySize;
  options.lc = 3;
  options.lp = 0;
  options.pb = 2;
  options.mode = LZMA_MODE_NORMAL;
  options.nice_len = 32;
  options.mf = LZMA_MF_BT4;
  options.depth = 0;
  options.ext_flags = 0;
}

// The LZMA decoder for one buffer, told the stored size: it stops there and checks that the
// stream really ends there (the range coder finished, or an end mark follows), so a size that
// disagrees with the stream fails either way. It is never given room for more than the bytes
// still missing of the stored size.
class LzmaExpander {
public:
  ~LzmaExpander() { lzma_end(&mStream); }

  // Properties from the header. The dictionary never needs to be larger than the output, and
  // our buffers use 16 MiB: a damaged header cannot make the decoder ask for gigabytes, and a
  // stream that really reaches further back than the limit fails with a data error.
  lzma_ret Start(const _byte* properties, _dword size) {
    _dword bits = properties[0];
    if (bits >= 9 * 5 * 5) return LZMA_OPTIONS_ERROR;
    lzma_options_lzma options = {};
    options.lc = bits % 9;
    bits /= 9;
    options.lp = bits % 5;
    options.pb = bits / 5;
    _dword dictionary = _dword(properties[1]) | (_dword(properties[2]) << 8) | (_dword(properties[3]) << 16) |
                        (_dword(properties[4]) << 24);
    const _dword needed = size < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : size;
    if (dictionary > needed) dictionary = needed;
    if (dictionary > kLzmaDictionaryLimit) dictionary = kLzmaDictionaryLimit;
    options.dict_size = dictionary < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : dictionary;
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(options, size);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    mMissing = size;
    return lzma_raw_decoder(&mStream, filters);
  }

  // Decodes from the input into at most room bytes of output; produced tells how many came.
  // LZMA_OK with Done() true means complete. With finish, no more input exists.
  lzma_ret Step(const _byte* input, _dword& inputLeft, _byte* output, _dword room, _dword& produced,
                bool finish = false) {
    const _dword limit = room < mMissing ? room : mMissing;
    mStream.next_in = input;
    mStream.avail_in = inputLeft;
    mStream.next_out = output;
    mStream.avail_out = limit;
    lzma_ret code = lzma_code(&mStream, finish ? LZMA_FINISH : LZMA_RUN);
    produced = limit - _dword(mStream.avail_out);
    inputLeft = _dword(mStream.avail_in);
    mMissing -= produced;
    if (code == LZMA_STREAM_END) {
      mEnded = true;
      return mMissing == 0 ? LZMA_OK : LZMA_DATA_ERROR; // an end mark before the stored size
    }
    if (code == LZMA_OK && finish && produced < limit) return LZMA_BUF_ERROR; // the input ended inside the stream
    return code;
  }

  bool Done() const { return mEnded; }
  bool AllProduced() const { return mMissing == 0; }

private:
  lzma_stream mStream = LZMA_STREAM_INIT;
  _dword mMissing = 0;
  bool mEnded = false;
};

// Neither coder can produce more than a fixed number of bytes per input byte: deflate at best
// 258 bytes per 2 bits (1032 per byte); LZMA at best 273 bytes per 14 binary decisions of at
// least 0.022 bits each (about 7100 per byte). A size beyond that is refused before the output
// is allocated; the margins keep every real stream well inside.
bool SizeIsPossible(bool lzma, _dword packedSize, _dword size) {
  const _qword perByte = lzma ? 8192 : 1040;
  return _qword(size) <= (_qword(packedSize) + 64) * perByte;
}

void ReportLzmaDecodeFailure(int code) { OutputFailure(u"[QX] Decompress(7z) Error Code : %d", code); }

void ReportZlibDecodeFailure(int code) { OutputFailure(u"[QX] Decompress(Zip) Error Code : %d", code); }

// Two 64 KiB windows from the allocator, released on every path out of the expansion.
struct Windows {
  _byte* input = static_cast<_byte*>(Allocate(kWindowSize));
  _byte* output = static_cast<_byte*>(Allocate(kWindowSize));
  ~Windows() {
    Free(input);
    Free(output);
  }
  bool Ready() const { return input && output; }
};

// A read that reports more than it was given room for is treated as a failed read.
bool ReadSome(StreamFunc readfunc, void* readdata, _byte* buffer, _dword room, _dword& got) {
  got = room;
  return readfunc(readdata, buffer, got) && got <= room;
}

bool ReadExactly(StreamFunc readfunc, void* readdata, _byte* buffer, _dword count) {
  while (count > 0) {
    _dword got;
    if (!ReadSome(readfunc, readdata, buffer, count, got) || got == 0) return false;
    buffer += got;
    count -= got;
  }
  return true;
}

bool WriteAll(StreamFunc writefunc, void* writedata, _byte* buffer, _dword count) {
  if (count == 0) return true;
  _dword length = count;
  return writefunc(writedata, buffer, length) && length == count;
}

// The stream's last bytes (an end mark and the range coder's flush take at most 12) are held
// back until the input ends, so they reach the decoder in one piece: liblzma's known-size mode
// fails on an end mark split across two inputs.
constexpr _dword kLzmaHeldBack = 32;

bool ExpandLzmaStream(const _byte* header, _dword size, StreamFunc readfunc, void* readdata, StreamFunc writefunc,
                      void* writedata) {
  LzmaExpander expander;
  lzma_ret code = expander.Start(header + 8, size);
  if (code != LZMA_OK) {
    ReportLzmaDecodeFailure(code);
    return false;
  }
  Windows windows;
  if (!windows.Ready()) return false;
  _byte held[kLzmaHeldBack];
  _dword heldCount = 0;
  std::vector<_byte> input(kLzmaHeldBack + kWindowSize);
  bool ended = false;
  while (!expander.Done() && !ended) {
    CopyBytes(input.data(), held, heldCount);
    _dword got;
    if (!ReadSome(readfunc, readdata, input.data() + heldCount, kWindowSize, got)) return false;
    ended = got == 0;
    const _dword available = heldCount + got;
    const _dword fed = ended ? available : (available > kLzmaHeldBack ? available - kLzmaHeldBack : 0);
    heldCount = available - fed;
    CopyBytes(held, input.data() + fed, heldCount);
    if (fed == 0 && !ended) continue;
    // Decode this input completely, one output window at a time; at the end of the input the
    // decoder is told so and must find the stream's end.
    _dword inputLeft = fed;
    _dword produced;
    do {
      code = expander.Step(input.data() + (fed - inputLeft), inputLeft, windows.output, kWindowSize, produced, ended);
      if (code != LZMA_OK) {
        ReportLzmaDecodeFailure(code);
        return false;
      }
      if (!WriteAll(writefunc, writedata, windows.output, produced)) return false;
    } while (!expander.Done() && (inputLeft > 0 || produced == kWindowSize));
    // Data after the stream's end means the stored size is too small.
    if (expander.Done() && (inputLeft > 0 || heldCount > 0)) {
      ReportLzmaDecodeFailure(LZMA_DATA_ERROR);
      return false;
    }
  }
  if (!expander.Done()) {
    ReportLzmaDecodeFailure(LZMA_BUF_ERROR); // the input ended inside the stream
    return false;
  }
  _dword got;
  if (!ReadSome(readfunc, readdata, windows.input, kWindowSize, got)) return false;
  if (got > 0) {
    ReportLzmaDecodeFailure(LZMA_DATA_ERROR);
    return false;
  }
  return true;
}

bool ExpandZlibStream(_dword size, StreamFunc readfunc, void* readdata, StreamFunc writefunc, void* writedata) {
  Windows windows;
  if (!windows.Ready()) return false;
  z_stream stream = {};
  int code = inflateInit(&stream);
  if (code != Z_OK) {
    ReportZlibDecodeFailure(code);
    return false;
  }
  _qword produced = 0;
  bool finished = false;
  bool failed = false;
  while (!finished && !failed) {
    _dword got;
    if (!ReadSome(readfunc, readdata, windows.input, kWindowSize, got)) {
      failed = true;
      break;
    }
    if (got == 0) {
      ReportZlibDecodeFailure(Z_BUF_ERROR); // the input ended inside the stream
      failed = true;
      break;
    }
    stream.next_in = windows.input;
    stream.avail_in = got;
    do {
      stream.next_out = windows.output;
      stream.avail_out = kWindowSize;
      code = inflate(&stream, Z_NO_FLUSH);
      if (code == Z_NEED_DICT) code = Z_DATA_ERROR;
      const _dword piece = kWindowSize - stream.avail_out;
      produced += piece;
      if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) {
        ReportZlibDecodeFailure(code);
        failed = true;
      } else if (produced > size || (code == Z_STREAM_END && produced != size)) {
        ReportZlibDecodeFailure(Z_DATA_ERROR); // the header announced another size
        failed = true;
      } else if (!WriteAll(writefunc, writedata, windows.output, piece)) {
        failed = true;
      } else if (code == Z_STREAM_END) {
        finished = true;
      }
    } while (!finished && !failed && stream.avail_out == 0);
  }
  // Nothing may follow the stream's end: left-over data means the header and data disagree.
  if (finished && !failed && stream.avail_in > 0) failed = true;
  while (finished && !failed) {
    _dword got;
    if (!ReadSome(readfunc, readdata, windows.input, kWindowSize, got))
      failed = true;
    else if (got == 0)
      break;
    else
      failed = true;
  }
  if (finished && failed) ReportZlibDecodeFailure(Z_DATA_ERROR);
  inflateEnd(&stream);
  return finished && !failed;
}

// A reader that gives one byte already taken from the stream before the rest of it.
struct FirstByteThen {
  _byte first;
  bool given;
  StreamFunc readfunc;
  void* readdata;
  static bool Read(void* context, void* buffer, _dword& length) {
    FirstByteThen& self = *static_cast<FirstByteThen*>(context);
    if (self.given || length == 0) return self.readfunc(self.readdata, buffer, length);
    *static_cast<_byte*>(buffer) = self.first;
    self.given = true;
    length = 1;
    return true;
  }
};

} // namespace

bool IsCompressed(const void* data, _dword size) {
  return data != nullptr && size >= kCompressedHeaderSize && SameBytes(data, kCompressedSignature, 8);
}

bool CompressBlock(MemoryBlock& block, bool useLzma) {
  const _byte* input = block.Data();
  const _dword size = block.Size();
  if (IsCompressed(input, size)) return true;
  // Room for the header and for the coder's worst case on incompressible data.
  const _qword room = _qword(size) + size / 3 + 128;
  const _qword total = room + kCompressedHeaderSize;
  if (total > 0x7FFFFFFE) return false;
  _byte* output = static_cast<_byte*>(Allocate(_dword(total)));
  if (output == nullptr) return false;
  _qword packed = 0;
  if (useLzma) {
    lzma_options_lzma options;
    SetEncoderOptions(options);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    size_t written = 0;
    const lzma_ret code =
        lzma_raw_buffer_encode(filters, nullptr, input, size, output + kCompressedHeaderSize, &written, size_t(room));
    if (code != LZMA_OK) {
      OutputFailure(u"[QX] Compress(7z) Error Code : %d", int(code));
      Free(output);
      return false;
    }
    packed = written;
  } else {
    uLongf written = uLongf(room);
    const int code = compress(output + kCompressedHeaderSize, &written, input, size);
    if (code != Z_OK) {
      OutputFailure(u"[QX] Compress(Zip) Error Code : %d", code);
      Free(output);
      return false;
    }
    packed = written;
  }
  WriteHeader(output, useLzma, size);
  block.Adopt(output, _dword(packed + kCompressedHeaderSize));
  return true;
}

bool ExpandBlock(MemoryBlock& block) {
  const _byte* data = block.Data();
  const _dword size = block.Size();
  if (!IsCompressed(data, size)) return true;
  const _dword expanded = ReadSize(data);
  const bool lzma = data[15] == 0;
  const _byte* packed = data + kCompressedHeaderSize;
  const _dword packedSize = size - kCompressedHeaderSize;
  // A size of 0 gives an empty block, but only when no data or a stream of nothing follows:
  // a real stream behind it means the header is wrong.
  if (expanded == 0 && packedSize == 0) {
    block.Reset();
    return true;
  }
  if (!SizeIsPossible(lzma, packedSize, expanded)) {
    if (lzma)
      ReportLzmaDecodeFailure(LZMA_DATA_ERROR);
    else
      ReportZlibDecodeFailure(Z_DATA_ERROR);
    return false;
  }
  _byte* output = static_cast<_byte*>(Allocate(expanded > 0 ? expanded : 1));
  if (output == nullptr) return false;
  if (lzma) {
    LzmaExpander expander;
    lzma_ret code = expander.Start(data + 8, expanded);
    if (code == LZMA_OK) {
      _dword inputLeft = packedSize;
      _dword produced = 0;
      code = expander.Step(packed, inputLeft, output, expanded, produced, true);
      if (code == LZMA_OK && (!expander.Done() || inputLeft > 0))
        code = LZMA_DATA_ERROR; // the data ends short of the stored size, or goes on after it
    }
    if (code != LZMA_OK) {
      ReportLzmaDecodeFailure(code);
      Free(output);
      return false;
    }
  } else {
    // Room for one byte at least: given none, zlib decodes into a buffer of its own and a
    // stream that makes a byte would pass for a stream of nothing.
    uLongf written = expanded > 0 ? expanded : 1;
    uLong consumed = packedSize;
    int code = uncompress2(output, &written, packed, &consumed);
    // A complete stream that ends short of the announced size, or data after the stream's end,
    // is as damaged as a broken stream.
    if (code == Z_OK && (written != expanded || consumed != packedSize)) code = Z_DATA_ERROR;
    if (code != Z_OK) {
      ReportZlibDecodeFailure(code);
      Free(output);
      return false;
    }
  }
  if (expanded == 0) {
    Free(output);
    block.Reset();
    return true;
  }
  block.Adopt(output, expanded);
  return true;
}

bool ExpandStream(StreamFunc readfunc, void* readdata, StreamFunc writefunc, void* writedata) {
  bool usable = ZOLVA_ASSERT(readfunc != _null);
  usable = ZOLVA_ASSERT(readdata != _null) && usable;
  usable = ZOLVA_ASSERT(writefunc != _null) && usable;
  usable = ZOLVA_ASSERT(writedata != _null) && usable;
  if (!usable) return false;
  _byte header[kCompressedHeaderSize];
  if (!ReadExactly(readfunc, readdata, header, kCompressedHeaderSize)) return false;
  if (!IsCompressed(header, kCompressedHeaderSize)) return false;
  const _dword size = ReadSize(header);
  if (size == 0) {
    // Empty, when nothing follows the header; otherwise what follows must be a stream of nothing.
    _byte first = 0;
    _dword got;
    if (!ReadSome(readfunc, readdata, &first, 1, got)) return false;
    if (got == 0) return true;
    FirstByteThen reader{first, false, readfunc, readdata};
    if (header[15] == 0) return ExpandLzmaStream(header, size, FirstByteThen::Read, &reader, writefunc, writedata);
    return ExpandZlibStream(size, FirstByteThen::Read, &reader, writefunc, writedata);
  }
  if (header[15] == 0) return ExpandLzmaStream(header, size, readfunc, readdata, writefunc, writedata);
  return ExpandZlibStream(size, readfunc, readdata, writefunc, writedata);
}

} // namespace Zolva
