// fuzz-links: zolva_loader
// The loader revocation list from outside bytes: records never read past the buffer, and a
// lookup finds exactly the first record the reader gives for a digest.
#include "launcher/loader/RevocationList.h"

#include "Common/Output.h"

using namespace Zolva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gOutputEnabled = false;
  if (size > 0xFFFFFFF0u) return 0;
  std::vector<RevocationRecord> records = ReadRevocationList(data, _dword(size));
  // Every record consumes at least its 16 digest bytes.
  if (records.size() > size / 16) __builtin_trap();
  _qword messageBytes = 0;
  for (const RevocationRecord& record : records) messageBytes += 2 * _qword(record.message.Length());
  if (messageBytes + 20 * _qword(records.size()) > _qword(size) + 4) __builtin_trap();
  if (!records.empty()) {
    WString message;
    if (!FindRevocation(data, _dword(size), records.back().digest, message)) __builtin_trap();
    for (const RevocationRecord& record : records) {
      if (record.digest == records.back().digest) {
        if (!(message == record.message)) __builtin_trap();
        break;
      }
    }
  }
  return 0;
}
