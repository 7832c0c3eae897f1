// Outside Windows the narrow encoding of names, arguments and the environment is UTF-8, which
// the portable UTF-8 converters handle; the raw code-page conversions are never reached.
#include "Platform/AnsiCodePage.h"

namespace Zolva::AnsiCodePage {

bool IsUtf8() { return true; }

_dword FromWide(const char16_t*, _dword, char*, _dword) { return 0; }

_dword ToWide(const char*, _dword, char16_t*, _dword) { return 0; }

_dword CharBytes(const char*, _dword remaining) { return remaining != 0 ? 1 : 0; }

} // namespace Zolva::AnsiCodePage
