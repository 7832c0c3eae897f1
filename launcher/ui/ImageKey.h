#pragma once
// Canvases live as long as their window and models hand them the same image bytes at every
// paint pass: the key finds the picture decoded before instead of decoding (and keeping) it again.
#include "Common/Types.h"

#include <cstdint>

namespace Zolva::Ui {

// 64-bit FNV-1a of the bytes, with the size mixed in.
inline std::uint64_t ImageKey(const void* bytes, _dword size) {
  std::uint64_t hash = 0xcbf29ce484222325ull ^ size;
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (_dword i = 0; i < size; i++) {
    hash ^= p[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}

} // namespace Zolva::Ui
