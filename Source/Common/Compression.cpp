#include "Common/Compression.h"
#include "Common/Assert.h"
#include "Common/Memory.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"

#include <lzma.h>
#include <zlib.h>

namespace Zolva {

namespace {

constexpr _dword kWindowSize = 64 * 1024;
constexpr _dword kLzmaDictionarySize = 0x1000000;

_dword ReadSize(const _byte* header) {
  return _dword(header[16]) | (_dword(header[17]) << 8) | (_dword(header[18]) << 16) |
         (_dword(header[19]) << 24);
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

// Decoder settings from the 5 properties bytes of a header. The stored size is known, so the
// decoder accepts a stream with or without an end mark after exactly that many bytes. The
// dictionary never needs to be larger than the output, which keeps a damaged header from
// asking for gigabytes.
bool SetDecoderOptions(lzma_options_lzma& options, const _byte* properties, _dword size) {
  _dword bits = properties[0];
  if (bits >= 9 * 5 * 5)
    return false;
  options = lzma_options_lzma{};
  options.lc = bits % 9;
  bits /= 9;
  options.lp = bits % 5;
  options.pb = bits / 5;
  _dword dictionary = _dword(properties[1]) | (_dword(properties[2]) << 8) |
                      (_dword(properties[3]) << 16) | (_dword(properties[4]) << 24);
  const _dword needed = size < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : size;
  if (dictionary > needed)
    dictionary = needed;
  options.dict_size = dictionary < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : dictionary;
  options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  options.ext_size_low = size;
  options.ext_size_high = 0;
  return true;
}

// Neither coder can produce more than a fixed number of bytes per input byte: deflate at best
// 258 bytes per 2 bits (1032 per byte); LZMA at best 273 bytes per 14 binary decisions of at
// least 0.022 bits each (about 7100 per byte). A size beyond that is refused before the output
// is allocated; the margins keep every real stream well inside.
bool SizeIsPossible(bool lzma, _dword packedSize, _dword size) {
  const _qword perByte = lzma ? 8192 : 1040;
  return _qword(size) <= (_qword(packedSize) + 64) * perByte;
}

void ReportLzmaDecodeFailure(int code) {
  OutputFailure(u"[QX] Decompress(7z) Error Code : %d", code);
}

void ReportZlibDecodeFailure(int code) {
  OutputFailure(u"[QX] Decompress(Zip) Error Code : %d", code);
}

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
    if (!ReadSome(readfunc, readdata, buffer, count, got) || got == 0)
      return false;
    buffer += got;
    count -= got;
  }
  return true;
}

bool WriteAll(StreamFunc writefunc, void* writedata, _byte* buffer, _dword count) {
  if (count == 0)
    return true;
  _dword length = count;
  return writefunc(writedata, buffer, length) && length == count;
}

bool ExpandLzmaStream(const _byte* header, _dword size, StreamFunc readfunc, void* readdata,
                      StreamFunc writefunc, void* writedata) {
  lzma_options_lzma options;
  if (!SetDecoderOptions(options, header + 8, size)) {
    ReportLzmaDecodeFailure(LZMA_OPTIONS_ERROR);
    return false;
  }
  Windows windows;
  if (!windows.Ready())
    return false;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_ret code = lzma_raw_decoder(&stream, filters);
  if (code != LZMA_OK) {
    ReportLzmaDecodeFailure(code);
    return false;
  }
  bool finished = false;
  bool failed = false;
  while (!finished && !failed) {
    _dword got;
    if (!ReadSome(readfunc, readdata, windows.input, kWindowSize, got)) {
      failed = true;
      break;
    }
    // At the end of the input the decoder must still reach the announced size.
    const lzma_action action = got == 0 ? LZMA_FINISH : LZMA_RUN;
    stream.next_in = windows.input;
    stream.avail_in = got;
    do {
      stream.next_out = windows.output;
      stream.avail_out = kWindowSize;
      code = lzma_code(&stream, action);
      if (!WriteAll(writefunc, writedata, windows.output, kWindowSize - _dword(stream.avail_out))) {
        failed = true;
      } else if (code == LZMA_STREAM_END) {
        finished = true;
      } else if (code != LZMA_OK) {
        ReportLzmaDecodeFailure(code);
        failed = true;
      }
      // Finishing goes on until the decoder ends or reports that it cannot progress.
    } while (!finished && !failed &&
             (action == LZMA_FINISH || stream.avail_in > 0 || stream.avail_out == 0));
  }
  lzma_end(&stream);
  return finished && !failed;
}

bool ExpandZlibStream(_dword size, StreamFunc readfunc, void* readdata, StreamFunc writefunc,
                      void* writedata) {
  Windows windows;
  if (!windows.Ready())
    return false;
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
      ReportZlibDecodeFailure(Z_BUF_ERROR);  // the input ended inside the stream
      failed = true;
      break;
    }
    stream.next_in = windows.input;
    stream.avail_in = got;
    do {
      stream.next_out = windows.output;
      stream.avail_out = kWindowSize;
      code = inflate(&stream, Z_NO_FLUSH);
      if (code == Z_NEED_DICT)
        code = Z_DATA_ERROR;
      const _dword piece = kWindowSize - stream.avail_out;
      produced += piece;
      if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) {
        ReportZlibDecodeFailure(code);
        failed = true;
      } else if (produced > size || (code == Z_STREAM_END && produced != size)) {
        ReportZlibDecodeFailure(Z_DATA_ERROR);  // the header announced another size
        failed = true;
      } else if (!WriteAll(writefunc, writedata, windows.output, piece)) {
        failed = true;
      } else if (code == Z_STREAM_END) {
        finished = true;
      }
    } while (!finished && !failed && stream.avail_out == 0);
  }
  inflateEnd(&stream);
  return finished && !failed;
}

} // namespace

bool IsCompressed(const void* data, _dword size) {
  return data != _null && size >= kCompressedHeaderSize && SameBytes(data, kCompressedSignature, 8);
}

bool CompressBlock(MemoryBlock& block, bool useLzma) {
  const _byte* input = block.Data();
  const _dword size = block.Size();
  if (IsCompressed(input, size))
    return true;
  // Room for the header and for the coder's worst case on incompressible data.
  const _qword room = _qword(size) + size / 3 + 128;
  const _qword total = room + kCompressedHeaderSize;
  if (total > 0x7FFFFFFE)
    return false;
  _byte* output = static_cast<_byte*>(Allocate(_dword(total)));
  if (output == _null)
    return false;
  _qword packed = 0;
  if (useLzma) {
    lzma_options_lzma options;
    SetEncoderOptions(options);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    size_t written = 0;
    const lzma_ret code = lzma_raw_buffer_encode(filters, nullptr, input, size,
                                                 output + kCompressedHeaderSize, &written, size_t(room));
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
  if (!IsCompressed(data, size))
    return true;
  const _dword expanded = ReadSize(data);
  if (expanded == 0) {
    block.Reset();
    return true;
  }
  const bool lzma = data[15] == 0;
  const _byte* packed = data + kCompressedHeaderSize;
  const _dword packedSize = size - kCompressedHeaderSize;
  if (!SizeIsPossible(lzma, packedSize, expanded)) {
    if (lzma)
      ReportLzmaDecodeFailure(LZMA_DATA_ERROR);
    else
      ReportZlibDecodeFailure(Z_DATA_ERROR);
    return false;
  }
  _byte* output = static_cast<_byte*>(Allocate(expanded));
  if (output == _null)
    return false;
  if (lzma) {
    lzma_options_lzma options;
    lzma_ret code = LZMA_OPTIONS_ERROR;
    if (SetDecoderOptions(options, data + 8, expanded)) {
      lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
      size_t inPosition = 0;
      size_t outPosition = 0;
      code = lzma_raw_buffer_decode(filters, nullptr, packed, &inPosition, packedSize, output,
                                    &outPosition, expanded);
    }
    if (code != LZMA_OK) {
      ReportLzmaDecodeFailure(code);
      Free(output);
      return false;
    }
  } else {
    uLongf written = expanded;
    int code = uncompress(output, &written, packed, packedSize);
    // A complete stream that ends short of the announced size is as damaged as a broken one.
    if (code == Z_OK && written != expanded)
      code = Z_DATA_ERROR;
    if (code != Z_OK) {
      ReportZlibDecodeFailure(code);
      Free(output);
      return false;
    }
  }
  block.Adopt(output, expanded);
  return true;
}

bool ExpandStream(StreamFunc readfunc, void* readdata, StreamFunc writefunc, void* writedata) {
  bool usable = ZOLVA_ASSERT(readfunc != _null);
  usable = ZOLVA_ASSERT(readdata != _null) && usable;
  usable = ZOLVA_ASSERT(writefunc != _null) && usable;
  usable = ZOLVA_ASSERT(writedata != _null) && usable;
  if (!usable)
    return false;
  _byte header[kCompressedHeaderSize];
  if (!ReadExactly(readfunc, readdata, header, kCompressedHeaderSize))
    return false;
  if (!IsCompressed(header, kCompressedHeaderSize))
    return false;
  const _dword size = ReadSize(header);
  if (size == 0)
    return true;
  if (header[15] == 0)
    return ExpandLzmaStream(header, size, readfunc, readdata, writefunc, writedata);
  return ExpandZlibStream(size, readfunc, readdata, writefunc, writedata);
}

} // namespace Zolva
