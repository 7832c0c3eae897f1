#pragma once
// Where the loader file comes from: the source text set by the game page or the loader stage,
// and the request URL for each host of the rotation.
#include "Common/WString.h"
#include "Common/Array.h"

namespace Zolva {

// The URL with tab characters removed from both ends.
WString CleanLoaderSource(const char16_t* url);

// True for "local:\\" or "local://" in any letter case: the loader is a file on this machine.
bool IsLocalLoaderSource(const char16_t* source);
// The path after the eight-character prefix; empty when the source is not local.
WString LocalLoaderPath(const char16_t* source);

// The host part: the first non-empty "/"-separated piece that does not begin with "http".
WString LoaderSourceHost(const char16_t* source);

// The URL requested for host hostIndex (0 the source's own host, n the n-th alternative; an
// empty or missing alternative keeps the source's host), followed by "?pv=10004".
WString LoaderRequestUrl(const char16_t* source, const Array<WString>& alternativeHosts, int hostIndex);

// The host after hostIndex, cycling through the source's host and every alternative.
int NextLoaderHost(int hostIndex, _dword alternativeCount);

} // namespace Zolva
