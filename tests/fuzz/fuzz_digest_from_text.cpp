// fuzz-reaches: DigestFromText( DigestToText(
// Digest text parsing of outside text (pairs of bytes as UTF-16 units), and the round trip of
// the text form.
#include "Common/Digest.h"
#include "Common/Output.h"

#include <cstring>
#include <vector>

using namespace Zolva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gOutputEnabled = false;
  std::vector<char16_t> text(size / 2 + 1, u'\0');
  if (size >= 2) std::memcpy(text.data(), data, (size / 2) * 2);
  const Digest counted = DigestFromText(text.data(), int(size / 2));
  (void)counted;
  const Digest terminated = DigestFromText(text.data());
  (void)terminated;

  if (size >= 16) {
    Digest digest;
    std::memcpy(digest.words, data, 16);
    if (!(DigestFromText(DigestToText(digest)) == digest)) __builtin_trap();
  }
  return 0;
}
