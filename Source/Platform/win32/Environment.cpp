#include "Platform/Environment.h"

#include <windows.h>

namespace Zolva {

namespace {
constexpr DWORD kBufferUnits = 1024;
} // namespace

bool SetEnvText(const char16_t* name, const char16_t* value) {
  if (name == nullptr || *name == 0 || WString(name).FindChar(u'=') >= 0) return false;
  return SetEnvironmentVariableW(reinterpret_cast<LPCWSTR>(name), reinterpret_cast<LPCWSTR>(value ? value : u"")) != 0;
}

bool GetEnvText(const char16_t* name, WString& out) {
  if (name == nullptr || *name == 0) return false;
  wchar_t buffer[kBufferUnits];
  SetLastError(ERROR_SUCCESS);
  DWORD length = GetEnvironmentVariableW(reinterpret_cast<LPCWSTR>(name), buffer, kBufferUnits);
  if (length == 0) {
    // 0 is also the length of an empty value; only a missing variable sets this error.
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    out = WString();
    return true;
  }
  if (length >= kBufferUnits) return false; // the value did not fit; the buffer is unused
  out.Assign(reinterpret_cast<const char16_t*>(buffer), int(length));
  return true;
}

} // namespace Zolva
