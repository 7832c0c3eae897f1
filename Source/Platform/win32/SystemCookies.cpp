/*
 * Reads and sets cookies in the system's WinINet cookie store, including HttpOnly ones, so the
 * program shares them with other WinINet users.
 */
#include "Platform/SystemCookies.h"

#include <windows.h>
#include <wininet.h>

#include <vector>

namespace Zolva {

WString GetSystemCookies(const char16_t* url) {
  if (url == nullptr || *url == 0) return WString();
  const wchar_t* wideUrl = reinterpret_cast<const wchar_t*>(url);
  // Two calls: the first gives the size in characters (the terminating zero included).
  DWORD size = 0;
  // A failed size query or a size of zero means there are no cookies, giving an empty string.
  if (!InternetGetCookieExW(wideUrl, nullptr, nullptr, &size, INTERNET_COOKIE_HTTPONLY, nullptr) || size == 0)
    return WString();
  // One extra zeroed element keeps the text terminated even if the second call fills all size
  // characters.
  std::vector<wchar_t> text(size + 1, 0);
  if (!InternetGetCookieExW(wideUrl, nullptr, text.data(), &size, INTERNET_COOKIE_HTTPONLY, nullptr)) return WString();
  return WString(reinterpret_cast<const char16_t*>(text.data()));
}

bool SetSystemCookie(const char16_t* url, const char16_t* name, const char16_t* value, bool httpOnly) {
  if (url == nullptr || name == nullptr || value == nullptr) return false;
  const DWORD result =
      InternetSetCookieExW(reinterpret_cast<const wchar_t*>(url), reinterpret_cast<const wchar_t*>(name),
                           reinterpret_cast<const wchar_t*>(value), httpOnly ? INTERNET_COOKIE_HTTPONLY : 0, 0);
  // Both 0 and a rejected state count as not set.
  return result != COOKIE_STATE_REJECT && result != 0;
}

} // namespace Zolva
