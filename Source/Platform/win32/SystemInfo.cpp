/*
 * Answers system questions: the running Windows version, one network adapter's hardware address,
 * and the paths of a few user folders. GetOSVersion turns the version pair from GetWindowsVersion
 * into a code through OSVersionCode. GetMacAddress resolves the host's own IPv4 address and
 * returns the hardware address of the adapter carrying it.
 */
#include "Platform/SystemInfo.h"

#include "Common/Memory.h"
#include "Common/StringFormatter.h"
#include "Platform/win32/WindowsVersion.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <shlobj.h>

namespace Zolva {

namespace Win32 {

void GetWindowsVersion(_dword& major, _dword& minor) {
  // RtlGetVersion reports the running system; GetVersionEx may report an older one to
  // programs without a compatibility manifest.
  using RtlGetVersionFunc = LONG(WINAPI*)(OSVERSIONINFOW*);
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  FARPROC proc = ntdll ? GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
  auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunc>(reinterpret_cast<void*>(proc));
  // A nonzero status from RtlGetVersion is a failure, and the older query is used instead.
  if (rtlGetVersion == nullptr || rtlGetVersion(&info) != 0) {
    info = OSVERSIONINFOW{};
    info.dwOSVersionInfoSize = sizeof(info);
    // When neither query answers, both numbers are zero.
    if (!GetVersionExW(&info)) info.dwMajorVersion = info.dwMinorVersion = 0;
  }
  major = info.dwMajorVersion;
  minor = info.dwMinorVersion;
}

} // namespace Win32

int GetOSVersion() {
  _dword major = 0, minor = 0;
  Win32::GetWindowsVersion(major, minor);
  return OSVersionCode(major, minor);
}

WString GetMacAddress() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return WString();

  char host[256] = {};
  // Passing one byte less than the buffer keeps its last byte zero, so the name stays terminated.
  if (gethostname(host, sizeof(host) - 1) != 0) return WString();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return WString();
  // Only the first IPv4 address found for the host name is used.
  ULONG hostAddress = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);

  ULONG size = 0;
  // The first call is expected to report a buffer overflow together with the size it needs.
  if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) return WString();
  auto* adapters = static_cast<IP_ADAPTER_INFO*>(Allocate(size));
  if (adapters == nullptr) return WString();
  WString result;
  if (GetAdaptersInfo(adapters, &size) == NO_ERROR) {
    for (const IP_ADAPTER_INFO* adapter = adapters; adapter != nullptr; adapter = adapter->Next) {
      // Only each adapter's first IP address is compared with the host's address.
      if (inet_addr(adapter->IpAddressList.IpAddress.String) != hostAddress) continue;
      // A matching adapter whose address is shorter than six bytes gives an empty result.
      if (adapter->AddressLength < 6) break;
      const BYTE* a = adapter->Address;
      // The result looks like 00:1A:2B:3C:4D:5E.
      result = StringFormatter::Format(u"%.2X:%.2X:%.2X:%.2X:%.2X:%.2X", a[0], a[1], a[2], a[3], a[4], a[5]);
      break;
    }
  }
  Free(adapters);
  return result;
}

WString GetSpecialFolder(SpecialFolder folder) {
  // A folder value outside the four cases falls back to the profile folder.
  int id = CSIDL_PROFILE;
  switch (folder) {
    case SpecialFolder::Profile:
      id = CSIDL_PROFILE;
      break;
    case SpecialFolder::Desktop:
      id = CSIDL_DESKTOPDIRECTORY;
      break;
    case SpecialFolder::LocalAppData:
      id = CSIDL_LOCAL_APPDATA;
      break;
    case SpecialFolder::AppData:
      id = CSIDL_APPDATA;
      break;
  }
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path))) return WString();
  return WString(reinterpret_cast<const char16_t*>(path));
}

} // namespace Zolva
