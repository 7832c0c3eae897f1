#pragma once
// Small value types shared by streams, archives, manifests and the resource manager.
#include "Common/Types.h"
#include "Common/WString.h"
#include "Common/Digest.h"

namespace Zolva {

// The 16-byte check value carried by every resource: the data's digest where known, a zip
// entry's CRC-32 in the first word, or all zero when unknown. Words are little-endian on disk.
using ResourceInfo = Digest;

// The 128-bit key of a resource name: three name hashes and a zero word. Word 0 is the seeded
// hash, word 1 the base-31 hash, word 2 the byte-lane hash.
struct NameKey {
  _dword mWords[4] = {0, 0, 0, 0};

  friend bool operator==(const NameKey& a, const NameKey& b) {
    return a.mWords[0] == b.mWords[0] && a.mWords[1] == b.mWords[1] && a.mWords[2] == b.mWords[2] &&
           a.mWords[3] == b.mWords[3];
  }
  friend bool operator!=(const NameKey& a, const NameKey& b) { return !(a == b); }
};

struct NameKeyHasher {
  size_t operator()(const NameKey& key) const noexcept {
    return size_t(key.mWords[0]) ^ (size_t(key.mWords[1]) << 1) ^ (size_t(key.mWords[2]) << 3);
  }
};

// FNV-1a with the basis and prime of size_t's width (32-bit on i686).
struct WStringHasher {
  static constexpr bool kWide = sizeof(size_t) >= 8;
  static constexpr size_t kBasis = kWide ? size_t(1469598103934665603ull) : size_t(2166136261u);
  static constexpr size_t kPrime = kWide ? size_t(1099511628211ull) : size_t(16777619u);

  size_t operator()(const WString& text) const noexcept {
    size_t h = kBasis;
    for (const char16_t* p = text.CStr(); *p; ++p) h = (h ^ _word(*p)) * kPrime;
    return h;
  }
};

// Archive kinds as GetType reports them; 4 is reserved and never made.
enum ArchiveType : _dword {
  _ARCHIVE_DISK = 0,
  _ARCHIVE_MEMORY = 1,
  _ARCHIVE_HASH = 2,
  _ARCHIVE_CHUNK = 3,
  _ARCHIVE_RESERVED = 4,
  _ARCHIVE_ZIP = 5,
};

// Enumeration callback: (resource name, user1, user2) → false asks the walk to stop.
using EnumerateResourceCallback = bool (*)(const char16_t* name, void* user1, void* user2);

} // namespace Zolva
