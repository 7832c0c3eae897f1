/*
 * Tests the block compressor and expander in both forms, zlib and LZMA, along with the streaming
 * expander. A compressed buffer has a 20-byte header followed by the coded stream: an 8-byte
 * signature, 8 bytes that depend on the form, and the little-endian stored size at offsets 16 to
 * 19. Helpers make reproducible sample data, read and patch the stored size, and hand-build an
 * LZMA buffer that has an end mark using liblzma. They also capture log output and drive
 * ExpandStream through Read and Write callbacks that move data in bounded chunks. The damage tests
 * check that a failed ExpandBlock leaves the block exactly as it was, and that a failed stream
 * writes no more than the original data.
 */
#include "Common/Compression.h"
#include "Common/MemoryBlock.h"
#include "Common/Output.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Zolva;

namespace {

using Bytes = std::vector<_byte>;

// Half text-like, half random: both coders have work to do and nothing is trivially small.
Bytes SampleData(size_t length, unsigned seed = 1) {
  // The mt19937 engine is seeded, so a given seed always yields the same bytes and the same
  // compressed buffer on every run.
  Bytes bytes(length);
  std::mt19937 random(seed);
  const char* words[] = {"pack ", "stream ", "archive ", "digest ", "zolva "};
  for (size_t i = 0; i < length;) {
    // Each step flips a coin: either a whole word, cut short at the buffer's end, or one random
    // byte.
    if (random() % 2) {
      for (const char* w = words[random() % 5]; *w && i < length; ++w) bytes[i++] = _byte(*w);
    } else {
      bytes[i++] = _byte(random());
    }
  }
  return bytes;
}

Bytes Contents(const MemoryBlock& block) { return Bytes(block.Data(), block.Data() + block.Size()); }

void Load(MemoryBlock& block, const Bytes& bytes) {
  // An empty vector is accepted even if Assign reports failure, so empty inputs can be loaded too;
  // the ASSERT leaves only this helper, not the calling test.
  ASSERT_TRUE(block.Assign(bytes.data(), _dword(bytes.size()), true) || bytes.empty());
}

// A failed compression is recorded as a test failure, but whatever bytes the block then holds are
// still returned.
Bytes Compressed(const Bytes& data, bool lzma) {
  MemoryBlock block;
  Load(block, data);
  EXPECT_TRUE(CompressBlock(block, lzma));
  return Contents(block);
}

// Decodes offsets 16 to 19 as little-endian: the bytes 50 C3 00 00 give 0xC350 = 50000.
_dword StoredSize(const Bytes& buffer) {
  return _dword(buffer[16]) | (_dword(buffer[17]) << 8) | (_dword(buffer[18]) << 16) | (_dword(buffer[19]) << 24);
}

// Writes the inverse of StoredSize: 4000 = 0x0FA0 becomes A0 0F 00 00 at offsets 16 to 19.
void SetStoredSize(Bytes& buffer, _dword size) {
  for (int i = 0; i < 4; ++i) buffer[16 + i] = _byte(size >> (8 * i));
}

// A header in front of a raw LZMA stream that liblzma's stock LZMA1 encoder made: that one
// always ends with an end mark.
Bytes LzmaBufferWithEndMark(const Bytes& data) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  // A raw LZMA1 stream carries no properties of its own, so these settings exist only here; the
  // buffer's header gets kLzmaHeaderProperties instead.
  options.dict_size = 1 << 24;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  // The room is the input plus half plus 1024, enough for random data that does not shrink; if it
  // is too small the encoder returns an error and the EXPECT fails.
  Bytes stream(data.size() + data.size() / 2 + 1024);
  size_t written = 0;
  EXPECT_EQ(lzma_raw_buffer_encode(filters, nullptr, data.data(), data.size(), stream.data(), &written, stream.size()),
            LZMA_OK);
  stream.resize(written);
  // The 20 header bytes come first, then the raw stream from offset 20.
  Bytes buffer(20 + stream.size());
  std::copy(kCompressedSignature, kCompressedSignature + 8, buffer.begin());
  std::copy(kLzmaHeaderProperties, kLzmaHeaderProperties + 8, buffer.begin() + 8);
  SetStoredSize(buffer, _dword(data.size()));
  std::copy(stream.begin(), stream.end(), buffer.begin() + 20);
  return buffer;
}

// Collects what the engine logs (both channels) for the life of the object.
class LogCapture {
public:
  // Saves the hooks and the timestamp flag so the destructor can put both back; with timestamps
  // off, each logged line starts with its own text, which the prefix checks below depend on.
  LogCapture() : mSaved(GetOutputSettings()), mSavedStamp(gOutputTimestamp) {
    OutputSettings& settings = GetOutputSettings();
    settings.traceHook = Collect;
    settings.traceUser = &mTrace;
    settings.errorHook = Collect;
    settings.errorUser = &mError;
    gOutputTimestamp = false;
  }
  ~LogCapture() {
    GetOutputSettings() = mSaved;
    gOutputTimestamp = mSavedStamp;
  }
  const std::u16string& Trace() const { return mTrace; }
  const std::u16string& Error() const { return mError; }

private:
  // The pieces of a line are appended as they arrive, and a newline is added at each line end, so
  // Trace and Error are each one string of newline-separated lines.
  static int Collect(const char16_t* text, void* user, bool lineEnd) {
    auto& log = *static_cast<std::u16string*>(user);
    log += text;
    if (lineEnd) log += u"\n";
    return 0;
  }
  OutputSettings mSaved;
  bool mSavedStamp;
  std::u16string mTrace;
  std::u16string mError;
};

// Memory reader that hands out at most `step` bytes per call, and a collecting writer.
struct Reader {
  // The Bytes are not owned, so they must outlive the Reader.
  const Bytes* data;
  size_t position = 0;
  // Caps each read, so a small step makes the expander handle the data across many calls.
  _dword step = 65536;
  // When set, a read at the end returns false; otherwise it succeeds with a length of 0.
  bool failAtEnd = false;
};

bool Read(void* context, void* buffer, _dword& length) {
  Reader& reader = *static_cast<Reader*>(context);
  const size_t left = reader.data->size() - reader.position;
  if (left == 0 && reader.failAtEnd) return false;
  // length is both in and out: it arrives as the caller's request and leaves as the smallest of
  // the bytes left, that request and step.
  length = _dword(std::min<size_t>({left, length, reader.step}));
  std::memcpy(buffer, reader.data->data() + reader.position, length);
  reader.position += length;
  return true;
}

struct Writer {
  Bytes data;
  // Any write that would take the total past this is refused; size_t(-1) never refuses.
  size_t failAfter = size_t(-1);
};

bool Write(void* context, void* buffer, _dword& length) {
  Writer& writer = *static_cast<Writer*>(context);
  // A refused chunk adds nothing at all, not even part of itself.
  if (writer.data.size() + length > writer.failAfter) return false;
  const _byte* bytes = static_cast<const _byte*>(buffer);
  writer.data.insert(writer.data.end(), bytes, bytes + length);
  return true;
}

// output receives whatever was written even when expansion fails, so tests can limit how much a
// failure produced.
bool ExpandThroughStream(const Bytes& buffer, Bytes& output, _dword step = 65536) {
  Reader reader{&buffer};
  reader.step = step;
  Writer writer;
  const bool ok = ExpandStream(Read, &reader, Write, &writer);
  output = writer.data;
  return ok;
}

} // namespace

TEST(IsCompressed, RecognisesTheSignatureOnItsFirstEightBytes) {
  // Copies 16 signature bytes, then pads with zeros to the full 20-byte header, giving a stored
  // size of 0.
  Bytes header(kCompressedSignature, kCompressedSignature + 16);
  header.resize(20);
  EXPECT_TRUE(IsCompressed(header.data(), 20));
  EXPECT_FALSE(IsCompressed(header.data(), 19)); // too short to hold the size
  Bytes otherTail = header;
  otherTail[8] ^= 0xFF;
  otherTail[15] = 0x42;
  EXPECT_TRUE(IsCompressed(otherTail.data(), 20)); // bytes 8-15 are not compared
  Bytes otherHead = header;
  otherHead[7] ^= 0x01;
  EXPECT_FALSE(IsCompressed(otherHead.data(), 20));
  // A null pointer is refused, not read.
  EXPECT_FALSE(IsCompressed(nullptr, 20));
}

// The parameter selects the form: false is zlib, true is LZMA.
class CompressionForms : public ::testing::TestWithParam<bool> {};

TEST_P(CompressionForms, RoundTripKeepsDataAndNameAndWritesTheHeader) {
  const bool lzma = GetParam();
  // The lengths cover empty, one byte, exactly 65536 and a large odd size; each length is also its
  // own seed, so the data differs between lengths.
  for (size_t length : {size_t(0), size_t(1), size_t(100), size_t(65536), size_t(200003)}) {
    const Bytes data = SampleData(length, unsigned(length));
    MemoryBlock block;
    Load(block, data);
    block.SetName(u"data.bin");
    ASSERT_TRUE(CompressBlock(block, lzma)) << length;
    const Bytes buffer = Contents(block);
    // Even an empty input gives more than the 20 header bytes, because an empty stream still has
    // bytes of its own.
    ASSERT_GT(buffer.size(), 20u);
    EXPECT_TRUE(std::equal(kCompressedSignature, kCompressedSignature + 8, buffer.begin()));
    if (lzma)
      EXPECT_TRUE(std::equal(kLzmaHeaderProperties, kLzmaHeaderProperties + 8, buffer.begin() + 8));
    else
      EXPECT_TRUE(std::equal(kCompressedSignature + 8, kCompressedSignature + 16, buffer.begin() + 8));
    EXPECT_EQ(StoredSize(buffer), length);

    // Expands in place: the block ends up owning a fresh copy of the data and keeps its name.
    ASSERT_TRUE(ExpandBlock(block)) << length;
    EXPECT_EQ(Contents(block), data) << length;
    EXPECT_TRUE(block.Owns());
    EXPECT_EQ(block.GetName(), u"data.bin");

    Bytes streamed;
    // A step of 1000 makes the stream expander cross many read boundaries.
    ASSERT_TRUE(ExpandThroughStream(buffer, streamed, 1000)) << length;
    EXPECT_EQ(streamed, data) << length;
  }
}

// Compressing a buffer that is already compressed, or expanding one that is not, succeeds and
// leaves the bytes untouched.
TEST_P(CompressionForms, LeavesBlocksInTheOtherStateAlone) {
  const Bytes data = SampleData(500);
  const Bytes buffer = Compressed(data, GetParam());
  MemoryBlock block;
  Load(block, buffer);
  EXPECT_TRUE(CompressBlock(block, GetParam()));
  EXPECT_EQ(Contents(block), buffer);
  Load(block, data);
  EXPECT_TRUE(ExpandBlock(block));
  EXPECT_EQ(Contents(block), data);
}

// Every way the data can be wrong: the block stays exactly as it was, the stream fails.
TEST_P(CompressionForms, DamagedBuffersFailWithoutChangingTheBlock) {
  const bool lzma = GetParam();
  const Bytes data = SampleData(150000, 7);
  const Bytes good = Compressed(data, lzma);
  std::vector<std::pair<std::string, Bytes>> damaged;
  // A cut at 21 leaves one stream byte after the header, a cut at 25 leaves a few, and the others
  // leave half or all but the last byte.
  for (size_t cut : {size_t(21), size_t(25), good.size() / 2, good.size() - 1})
    damaged.push_back({"cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + cut)});
  Bytes larger = good;
  SetStoredSize(larger, StoredSize(good) + 1);
  damaged.push_back({"size + 1", larger});
  Bytes smaller = good;
  SetStoredSize(smaller, StoredSize(good) - 1);
  damaged.push_back({"size - 1", smaller});
  Bytes impossible = good;
  // Claims a size far larger than this stream can produce.
  SetStoredSize(impossible, 0x7FFFFFF0);
  damaged.push_back({"size beyond what the data can hold", impossible});
  Bytes flipped = good;
  // Starts at 20 so the header stays valid and only the stream is damaged: every 97th byte is
  // changed.
  for (size_t i = 20; i < flipped.size(); i += 97) flipped[i] ^= 0x5A;
  damaged.push_back({"flipped bytes", flipped});

  // The failures are logged, and the capture keeps those lines out of the test output.
  LogCapture quiet;
  for (const auto& [what, buffer] : damaged) {
    MemoryBlock block;
    Load(block, buffer);
    EXPECT_FALSE(ExpandBlock(block)) << what;
    EXPECT_EQ(Contents(block), buffer) << what;
    Bytes streamed;
    EXPECT_FALSE(ExpandThroughStream(buffer, streamed)) << what;
    // A stream can write part of its output before it fails, but never more than the real data.
    EXPECT_LE(streamed.size(), data.size()) << what;
  }
}

// Gives the parameterised instances readable names instead of 0 and 1.
std::string FormName(const ::testing::TestParamInfo<bool>& form) { return form.param ? "Lzma" : "Zlib"; }

// An LZMA stream without end mark still has an end the decoder can check: a smaller stored
// size is refused rather than cutting the data short.
TEST(ExpandBlock, LzmaStoredSizeSmallerThanTheStreamIsRefused) {
  const Bytes data = SampleData(5000, 8);
  Bytes buffer = Compressed(data, true);
  // The stream holds 5000 bytes but the header claims 4000.
  SetStoredSize(buffer, 4000);
  LogCapture quiet;
  MemoryBlock block;
  Load(block, buffer);
  EXPECT_FALSE(ExpandBlock(block));
  Bytes streamed;
  // A step of 100 means the mismatch is found across many small reads.
  EXPECT_FALSE(ExpandThroughStream(buffer, streamed, 100));
}

// Runs every CompressionForms test once for zlib and once for LZMA.
INSTANTIATE_TEST_SUITE_P(ZlibAndLzma, CompressionForms, ::testing::Values(false, true), FormName);

TEST(CompressBlock, EmptyZlibBlockIsAHeaderAndAnEmptyStream) {
  MemoryBlock block;
  ASSERT_TRUE(CompressBlock(block, false));
  const Bytes buffer = Contents(block);
  ASSERT_GT(buffer.size(), 20u);
  EXPECT_EQ(StoredSize(buffer), 0u);
  // For zlib, header bytes 8 to 15 repeat the rest of kCompressedSignature, so all 16 bytes match.
  EXPECT_TRUE(std::equal(kCompressedSignature, kCompressedSignature + 16, buffer.begin()));
  ASSERT_TRUE(ExpandBlock(block));
  EXPECT_EQ(block.Size(), 0u);
}

// The format stores no end mark: a strict decoder that refuses one must accept our streams.
TEST(CompressBlock, LzmaStreamHasNoEndMark) {
  const Bytes data = SampleData(70000);
  const Bytes buffer = Compressed(data, true);
  // lc 3 and pb 2 are set here, while the zero-initialisation leaves lp at 0.
  lzma_options_lzma options{};
  options.lc = 3;
  options.pb = 2;
  options.dict_size = 1 << 24;
  options.ext_flags = 0; // no end mark allowed
  // With the exact uncompressed size known, the decoder stops at data.size() and has no need of an
  // end mark.
  lzma_set_ext_size(options, data.size());
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  Bytes output(data.size());
  size_t inPosition = 0, outPosition = 0;
  // The raw stream starts right after the 20-byte header.
  ASSERT_EQ(lzma_raw_buffer_decode(filters, nullptr, buffer.data() + 20, &inPosition, buffer.size() - 20, output.data(),
                                   &outPosition, output.size()),
            LZMA_OK);
  // The whole stream must be consumed, so nothing follows the last coded byte.
  EXPECT_EQ(inPosition, buffer.size() - 20);
  EXPECT_EQ(output, data);
}

TEST(ExpandBlock, AcceptsLzmaStreamsWithAnEndMarkToo) {
  const Bytes data = SampleData(90000, 3);
  const Bytes buffer = LzmaBufferWithEndMark(data);
  MemoryBlock block;
  Load(block, buffer);
  ASSERT_TRUE(ExpandBlock(block));
  EXPECT_EQ(Contents(block), data);
  // The end mark may arrive split across reads at any point.
  for (_dword step :
       {_dword(1), _dword(2), _dword(3), _dword(5), _dword(7), _dword(333), _dword(4096), _dword(65536)}) {
    Bytes streamed;
    EXPECT_TRUE(ExpandThroughStream(buffer, streamed, step)) << step;
    EXPECT_EQ(streamed, data) << step;
  }
}

TEST(ExpandBlock, LogsTheDecoderErrorOnBothChannels) {
  // The zlib buffer is cut to 10 stream bytes, and the LZMA buffer claims 2000 bytes where the
  // stream holds 1000: two different decoder failures.
  Bytes zlibBuffer = Compressed(SampleData(1000), false);
  zlibBuffer.resize(30);
  Bytes lzmaBuffer = Compressed(SampleData(1000), true);
  SetStoredSize(lzmaBuffer, 2000);
  LogCapture log;
  MemoryBlock block;
  Load(block, zlibBuffer);
  EXPECT_FALSE(ExpandBlock(block));
  Load(block, lzmaBuffer);
  EXPECT_FALSE(ExpandBlock(block));
  const std::u16string& trace = log.Trace();
  // rfind at position 0 checks that the trace starts with the zlib message; the LZMA message must
  // follow at the start of a later line.
  EXPECT_EQ(trace.rfind(u"[QX] Decompress(Zip) Error Code : ", 0), 0u) << WString(trace.c_str()).ToUtf8();
  EXPECT_NE(trace.find(u"\n[QX] Decompress(7z) Error Code : "), std::u16string::npos);
  // Both channels received exactly the same text.
  EXPECT_EQ(log.Error(), trace);
}

// The stored size and the stream must agree: data left over after the stream's end, or a
// stream that goes on past the stored size (a size too small, even 0), is refused both ways.
TEST(Expand, RefusesASizeThatDisagreesWithTheStream) {
  const Bytes data = SampleData(300000, 4);
  LogCapture quiet;
  for (bool lzma : {false, true}) {
    const Bytes good = Compressed(data, lzma);
    std::vector<std::pair<std::string, Bytes>> cases;
    Bytes trailing = good;
    // 100 bytes follow the stream's end.
    trailing.insert(trailing.end(), 100, _byte(0xEE));
    cases.push_back({"data left over", trailing});
    Bytes oneTrailing = good;
    oneTrailing.push_back(0);
    cases.push_back({"one byte left over", oneTrailing});
    // The sizes cover zero, tiny, half and one short of the real length.
    for (_dword size : {_dword(0), _dword(10), _dword(data.size() / 2), _dword(data.size() - 1)}) {
      Bytes wrong = good;
      SetStoredSize(wrong, size);
      cases.push_back({"size " + std::to_string(size), wrong});
    }
    for (const auto& [what, buffer] : cases) {
      MemoryBlock block;
      Load(block, buffer);
      EXPECT_FALSE(ExpandBlock(block)) << lzma << ", " << what;
      EXPECT_EQ(Contents(block), buffer) << what;
      // One small step and one large step, so the disagreement is seen whether it falls within a
      // read or at its edge.
      for (_dword step : {_dword(333), _dword(65536)}) {
        Bytes streamed;
        EXPECT_FALSE(ExpandThroughStream(buffer, streamed, step)) << lzma << ", " << what << ", step " << step;
      }
    }
  }
}

// A size of 0 before a stream of a single byte: the smallest disagreement.
TEST(Expand, RefusesSizeZeroBeforeAOneByteStream) {
  LogCapture quiet;
  for (bool lzma : {false, true}) {
    // The stream codes one zero byte, yet the header claims a length of 0.
    Bytes buffer = Compressed(Bytes{_byte(0)}, lzma);
    SetStoredSize(buffer, 0);
    MemoryBlock block;
    Load(block, buffer);
    EXPECT_FALSE(ExpandBlock(block)) << lzma;
    Bytes streamed;
    EXPECT_FALSE(ExpandThroughStream(buffer, streamed)) << lzma;
  }
}

// An empty input round-trips in both forms, and a header of size 0 with nothing after it is
// an empty buffer.
TEST(Expand, EmptyBuffersExpandToNothing) {
  for (bool lzma : {false, true}) {
    Bytes buffer = Compressed(Bytes(), lzma);
    MemoryBlock block;
    Load(block, buffer);
    EXPECT_TRUE(ExpandBlock(block)) << lzma;
    EXPECT_EQ(block.Size(), 0u);
    Bytes streamed;
    EXPECT_TRUE(ExpandThroughStream(buffer, streamed)) << lzma;
    EXPECT_TRUE(streamed.empty());
    // Keeps only the header, whose stored size is 0: there are no stream bytes at all, and it
    // still expands to nothing.
    buffer.resize(20);
    Load(block, buffer);
    EXPECT_TRUE(ExpandBlock(block)) << lzma;
    EXPECT_TRUE(ExpandThroughStream(buffer, streamed)) << lzma;
  }
}

TEST(ExpandStream, FailsOnFailedReadsWritesAndForeignData) {
  const Bytes data = SampleData(200000);
  for (bool lzma : {false, true}) {
    const Bytes buffer = Compressed(data, lzma);
    Reader reader{&buffer};
    Writer writer;
    // Writes are refused once more than 70000 bytes would have been written, partway through the
    // 200000; the expander must pass that failure on.
    writer.failAfter = 70000;
    EXPECT_FALSE(ExpandStream(Read, &reader, Write, &writer)) << lzma;

    Bytes truncated(buffer.begin(), buffer.begin() + buffer.size() / 2);
    Reader failing{&truncated};
    // Half of the buffer is served, then the next read fails outright instead of returning 0
    // bytes.
    failing.failAtEnd = true;
    Writer sink;
    EXPECT_FALSE(ExpandStream(Read, &failing, Write, &sink)) << lzma;
  }
  // Only 16 bytes, shorter than the 20-byte header.
  Bytes shortHeader(kCompressedSignature, kCompressedSignature + 16);
  Bytes streamed;
  EXPECT_FALSE(ExpandThroughStream(shortHeader, streamed));
  Bytes plain = SampleData(100);
  // Unlike ExpandBlock, which leaves plain data alone, the stream expander refuses input that has
  // no signature.
  EXPECT_FALSE(ExpandThroughStream(plain, streamed));
}

TEST(ExpandStream, NullFunctionsAndContextsAreAssertionFailures) {
  const Bytes buffer = Compressed(SampleData(10), false);
  Reader reader{&buffer};
  Writer writer;
  LogCapture log;
  // With all four null, each of the four checks is reported.
  EXPECT_FALSE(ExpandStream(nullptr, nullptr, nullptr, nullptr));
  for (const char16_t* expression :
       {u"readfunc != _null", u"readdata != _null", u"writefunc != _null", u"writedata != _null"})
    EXPECT_NE(log.Error().find(expression), std::u16string::npos) << WString(expression).ToUtf8();
  // One missing piece is enough: nothing is read or written.
  EXPECT_FALSE(ExpandStream(nullptr, &reader, Write, &writer));
  EXPECT_FALSE(ExpandStream(Read, nullptr, Write, &writer));
  EXPECT_FALSE(ExpandStream(Read, &reader, nullptr, &writer));
  EXPECT_FALSE(ExpandStream(Read, &reader, Write, nullptr));
  EXPECT_TRUE(writer.data.empty());
  // The reader was never asked for any bytes.
  EXPECT_EQ(reader.position, 0u);
}
