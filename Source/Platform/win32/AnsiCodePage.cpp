/*
 * Converts between UTF-16 and the process's ANSI code page. FromWide and ToWide return the length
 * the conversion needs, and write the output only when out is non-null and outSize holds that
 * length. A caller can therefore size a buffer with a null out, then call again. Failed
 * conversions and zero counts return 0.
 */
#include "Platform/AnsiCodePage.h"

#include <windows.h>

namespace Zolva::AnsiCodePage {

bool IsUtf8() { return GetACP() == CP_UTF8; }

_dword FromWide(const char16_t* text, _dword count, char* out, _dword outSize) {
  if (count == 0) return 0;
  int needed =
      WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(text), int(count), nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return 0;
  if (out != nullptr && _dword(needed) <= outSize)
    WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(text), int(count), out, needed, nullptr, nullptr);
  return _dword(needed);
}

_dword ToWide(const char* text, _dword count, char16_t* out, _dword outSize) {
  if (count == 0) return 0;
  int needed = MultiByteToWideChar(CP_ACP, 0, text, int(count), nullptr, 0);
  if (needed <= 0) return 0;
  if (out != nullptr && _dword(needed) <= outSize)
    MultiByteToWideChar(CP_ACP, 0, text, int(count), reinterpret_cast<wchar_t*>(out), needed);
  return _dword(needed);
}

_dword CharBytes(const char* text, _dword remaining) {
  if (remaining == 0) return 0;
  // A lead byte counts as two bytes only when its trail byte is still within remaining; a lead
  // byte at the very end counts as one.
  if (remaining >= 2 && IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(text[0]))) return 2;
  return 1;
}

} // namespace Zolva::AnsiCodePage
