/*
 * Normalises the loader source text and tells local files apart from remote ones. It also builds
 * the request URL for each position in the host rotation. FindHost locates the host piece,
 * LoaderRequestUrl puts an alternative host in its place and adds the version query, and
 * NextLoaderHost steps the index modulo the number of hosts.
 */
#include "launcher/loader/LoaderSource.h"

namespace Zolva {

namespace {
constexpr _dword kLocalPrefixLength = 8; // "local:\\" and "local://"

// Start and length of the host piece inside source; length 0 when there is none.
void FindHost(const char16_t* source, _dword& start, _dword& length) {
  start = length = 0;
  _dword position = 0;
  while (source[position] != 0) {
    _dword end = position;
    while (source[end] != 0 && source[end] != u'/') ++end;
    WString piece(source + position, int(end - position));
    if (!piece.IsEmpty() && !piece.StartsWith(u"http")) {
      start = position;
      length = end - position;
      return;
    }
    // A source with no qualifying piece leaves length at 0.
    if (source[end] == 0) return;
    position = end + 1;
  }
}
} // namespace

WString CleanLoaderSource(const char16_t* url) {
  WString text(url ? url : u"");
  // Only tabs are trimmed; spaces at either end stay.
  text.TrimLeftChar(u'\t');
  text.TrimRightChar(u'\t');
  return text;
}

bool IsLocalLoaderSource(const char16_t* source) {
  WString text(source ? source : u"");
  return text.StartsWith(u"local:\\\\", false) || text.StartsWith(u"local://", false);
}

WString LocalLoaderPath(const char16_t* source) {
  if (!IsLocalLoaderSource(source)) return WString();
  // IsLocalLoaderSource has matched eight characters, so the offset stays inside the string.
  return WString(source + kLocalPrefixLength);
}

WString LoaderSourceHost(const char16_t* source) {
  if (source == nullptr) return WString();
  _dword start, length;
  FindHost(source, start, length);
  // With no host piece, start 0 and length 0 give an empty result.
  return WString(source + start, int(length));
}

WString LoaderRequestUrl(const char16_t* source, const Array<WString>& alternativeHosts, int hostIndex) {
  WString url(source ? source : u"");
  // Index 0, an index past the list, or an empty alternative all keep the source's own host.
  if (hostIndex >= 1 && _dword(hostIndex) <= alternativeHosts.Number() &&
      !alternativeHosts[_dword(hostIndex - 1)].IsEmpty()) {
    _dword start, length;
    FindHost(url, start, length);
    // A URL with no host piece is left as it is.
    if (length > 0) {
      url.Remove(start, int(length));
      url.Insert(start, alternativeHosts[_dword(hostIndex - 1)]);
    }
  }
  // The query is appended on every path, whether or not the host was swapped.
  url.Append(u"?pv=10004");
  return url;
}

int NextLoaderHost(int hostIndex, _dword alternativeCount) {
  // Example: with 2 alternatives, the index runs 0, 1, 2, 0, because (2+1) % 3 is 0.
  return int((_dword(hostIndex) + 1) % (alternativeCount + 1));
}

} // namespace Zolva
