// fuzz-reaches: TextReader::ReadWord( TextReader::ReadLine( TextReader::ReadRest(
// The text reader over outside bytes: every read must end, move forward and stay in the buffer.
// The first byte picks the options and the order of reads.
#include "Common/TextReader.h"

#include <cstdint>
#include <cstdlib>

using namespace Zolva;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t options = data[0];
  TextReader reader;
  reader.SetStopAtLineEnd((options & 1) != 0);
  if (options & 2) reader.SetDelimiters(u"=\u00A0");
  reader.Load(data + 1, _dword(size - 1), (options & 4) != 0);

  WString text;
  _dword previous = 0;
  for (int step = 0; step < 100000; ++step) {
    bool more;
    switch (((options >> 3) + step) & 3) {
      case 0:
        more = reader.ReadWord(text);
        break;
      case 1:
        more = reader.ReadLine(text);
        break;
      case 2:
        more = reader.ReadWordOnLine(text);
        if (!more) more = reader.ReadWord(text); // move to the next line
        break;
      default:
        more = !reader.AtEnd() && reader.ReadWord(text);
        break;
    }
    _dword offset = reader.CursorOffset();
    if (offset > reader.Size() || offset < previous) std::abort();
    if (more && offset == previous) std::abort(); // a successful read always moves on
    previous = offset;
    if (!more) break;
  }
  if (!reader.AtEnd()) std::abort(); // reads only stop at the end
  reader.ReadRest(text);
  if (reader.Size() != 0 && reader.CursorOffset() != reader.Size()) std::abort();
  return 0;
}
