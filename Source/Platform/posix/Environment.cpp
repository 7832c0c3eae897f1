/*
 * Reads and sets environment variables through the C library. Names and values are converted from
 * UTF-16 to UTF-8 on the way in and back to UTF-16 on the way out.
 */
#include "Platform/Environment.h"

#include "Platform/posix/PosixText.h"

#include <cstdlib>
#include <cstring>

namespace Zolva {

namespace {
constexpr _dword kMaxValueUnits = 1023; // the value and its terminator fit 1024 units
} // namespace

bool SetEnvText(const char16_t* name, const char16_t* value) {
  std::string key = Posix::ToUtf8(name);
  // An empty name, or one holding '=', is refused before setenv is called.
  if (key.empty() || key.find('=') != std::string::npos) return false;
  return setenv(key.c_str(), Posix::ToUtf8(value).c_str(), 1) == 0;
}

bool GetEnvText(const char16_t* name, WString& out) {
  std::string key = Posix::ToUtf8(name);
  if (key.empty()) return false;
  const char* value = getenv(key.c_str());
  if (value == nullptr) return false;
  WString text = Posix::FromUtf8(value, std::strlen(value));
  // A value longer than 1023 UTF-16 units fails the whole call and leaves out unchanged.
  if (text.Length() > kMaxValueUnits) return false;
  out = text;
  return true;
}

} // namespace Zolva
