/*
 * Finds the user's standard folders and the hardware address of this host's network adapter on
 * POSIX systems. Folder paths start from HOME, or the password database when HOME is unset or
 * relative. XDG variables count only when they hold an absolute path, and the desktop is also read
 * from user-dirs.dirs. Results come back as UTF-16 with trailing slashes stripped, and an unknown
 * home gives empty paths. The hardware address comes from resolving the host name to its first
 * IPv4 address, finding the interface whose first IPv4 address matches, and reading that
 * interface's link-layer address.
 */
#include "Platform/SystemInfo.h"

#include "Common/StringFormatter.h"
#include "Platform/posix/PosixText.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Zolva {

namespace {

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// XDG base variables only count when they hold an absolute path.
std::string XdgVariable(const char* name) {
  const char* value = getenv(name);
  return (value != nullptr && value[0] == '/') ? WithoutTrailingSlashes(value) : std::string();
}

std::string HomeFolder() {
  std::string home = XdgVariable("HOME");
  if (!home.empty()) return home;
  // getpwuid_r copies the entry's strings into this buffer, and pw_dir points into it, so the
  // buffer must outlive the use of found.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return WithoutTrailingSlashes(found->pw_dir);
  return std::string();
}

std::string ConfigFolder(const std::string& home) {
  std::string config = XdgVariable("XDG_CONFIG_HOME");
  // With neither XDG_CONFIG_HOME nor a known home there is no config folder, and the result is
  // empty.
  return !config.empty() ? config : (home.empty() ? home : home + "/.config");
}

// The desktop as the user's "user-dirs.dirs" names it: XDG_DESKTOP_DIR="$HOME/Desktop".
std::string DesktopFolder(const std::string& home) {
  std::string desktop = XdgVariable("XDG_DESKTOP_DIR");
  if (!desktop.empty()) return desktop;
  std::ifstream dirs(ConfigFolder(home) + "/user-dirs.dirs");
  std::string line;
  while (std::getline(dirs, line)) {
    static const char kKey[] = "XDG_DESKTOP_DIR=\"";
    // Only the first line that starts with the key is used. A value with no closing quote, or one
    // that is neither $HOME-relative nor absolute, stops the search and falls back to the default.
    if (line.compare(0, sizeof(kKey) - 1, kKey) != 0) continue;
    std::string value = line.substr(sizeof(kKey) - 1);
    std::size_t close = value.find('"');
    if (close == std::string::npos) break;
    value.resize(close);
    // "$HOME/Work Desk" with home "/home/u" gives "/home/u/Work Desk"; with no known home, the
    // value falls through to the checks below.
    if (value.compare(0, 5, "$HOME") == 0 && !home.empty()) return home + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
    break;
  }
  // Also reached when the file cannot be opened, since the first getline then fails.
  return home.empty() ? home : home + "/Desktop";
}

std::string FolderPath(SpecialFolder folder) {
  std::string home = HomeFolder();
  switch (folder) {
    case SpecialFolder::Profile:
      return home;
    case SpecialFolder::Desktop:
      return DesktopFolder(home);
    case SpecialFolder::LocalAppData: {
      std::string data = XdgVariable("XDG_DATA_HOME");
      return !data.empty() ? data : (home.empty() ? home : home + "/.local/share");
    }
    case SpecialFolder::AppData:
      return ConfigFolder(home);
  }
  // A folder value outside the listed cases gives an empty path.
  return std::string();
}

bool FirstHostAddress(in_addr& address) {
  char host[256] = {};
  // One byte is held back so the zero-filled buffer stays terminated even if the name is
  // truncated.
  if (gethostname(host, sizeof(host) - 1) != 0) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  // Only the first IPv4 result is used; the list is freed right after the address is copied out.
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

} // namespace

int GetOSVersion() { return 0; } // none of the listed versions

WString GetSpecialFolder(SpecialFolder folder) { return Posix::FromUtf8(WithoutTrailingSlashes(FolderPath(folder))); }

WString GetMacAddress() {
  in_addr hostAddress{};
  if (!FirstHostAddress(hostAddress)) return WString();

  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return WString();

  // Like an adapter list: each interface is judged by its first IPv4 address only, and the
  // loopback interface is no adapter.
  std::vector<std::string> seen;
  std::string match;
  // Stops at the first interface whose first IPv4 address equals the host address; later addresses
  // of an already seen interface are ignored.
  for (ifaddrs* it = interfaces; it != nullptr && match.empty(); it = it->ifa_next) {
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
    if ((it->ifa_flags & IFF_LOOPBACK) != 0) continue;
    std::string name = it->ifa_name;
    bool first = true;
    for (const std::string& s : seen) first = first && s != name;
    if (!first) continue;
    seen.push_back(name);
    if (reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr == hostAddress.s_addr) match = name;
  }

  WString result;
  for (ifaddrs* it = interfaces; it != nullptr && !match.empty(); it = it->ifa_next) {
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_PACKET || match != it->ifa_name) continue;
    const sockaddr_ll* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
    // Only a 6-byte hardware address is formatted; any other length leaves the result empty.
    if (link->sll_halen != 6) break;
    const unsigned char* a = link->sll_addr;
    // Bytes 00 1a 2b 3c 4d 5e come out as "00:1A:2B:3C:4D:5E".
    result = StringFormatter::Format(u"%.2X:%.2X:%.2X:%.2X:%.2X:%.2X", a[0], a[1], a[2], a[3], a[4], a[5]);
    break;
  }
  freeifaddrs(interfaces);
  return result;
}

} // namespace Zolva
