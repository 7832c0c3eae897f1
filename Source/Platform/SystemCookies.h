#pragma once
// The cookies the system's own web engine keeps for a URL. On Windows that is WinINet's store,
// which the WebBrowser control shares; elsewhere the client's web view holds its cookies itself
// (the UI port asks it), so this answers nothing there.
#include "Common/WString.h"

namespace Zolva {

// "name=value; name2=value2" for an http(s) URL, HTTP-only cookies included; empty when none.
// The text is a secret of the player's session: it goes into a request header, never a log.
WString GetSystemCookies(const char16_t* url);
// Stores one cookie for the URL (HTTP-only when asked); for tests and tools.
bool SetSystemCookie(const char16_t* url, const char16_t* name, const char16_t* value, bool httpOnly);

} // namespace Zolva
