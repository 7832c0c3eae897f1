#include "Platform/SystemCookies.h"

namespace Zolva {

// The Linux client's web view keeps its own cookies; the system has no shared store.
WString GetSystemCookies(const char16_t*) { return WString(); }
bool SetSystemCookie(const char16_t*, const char16_t*, const char16_t*, bool) { return false; }

} // namespace Zolva
