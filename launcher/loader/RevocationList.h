#pragma once
// The list of revoked loader builds, fetched after a loader starts. Little-endian records,
// repeated while at least 16 bytes remain:
//   16 bytes  digest of a loader file
//    4 bytes  character count n (read as 0 when fewer than 4 bytes follow the digest)
//   2n bytes  UTF-16 message (when fewer than 2n bytes follow the count, the message is empty
//             and the next record starts right after the count)
#include "Common/Digest.h"
#include "Common/WString.h"

#include <vector>

namespace Zolva {

struct RevocationRecord {
  Digest digest;
  WString message;
};

std::vector<RevocationRecord> ReadRevocationList(const void* data, _dword size);

// The message of the first record for digest; false when the build is not revoked.
bool FindRevocation(const void* data, _dword size, const Digest& digest, WString& message);

// What the player sees for a revoked build: its message, or the default text with the contact.
WString RevocationStatusText(const WString& message, const WString& supportContact);

} // namespace Zolva
