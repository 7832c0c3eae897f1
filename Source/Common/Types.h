#pragma once
// Fixed-width names used across the engine layers, and the spellings the assertion
// texts use (_null, _true, _false, _dword).
#include <cstddef>
#include <cstdint>

namespace Zolva {

using _byte = std::uint8_t;
using _word = std::uint16_t;
using _dword = std::uint32_t;
using _qword = std::uint64_t;
using _int64 = std::int64_t;

inline constexpr std::nullptr_t _null = nullptr;
inline constexpr bool _true = true;
inline constexpr bool _false = false;

} // namespace Zolva
