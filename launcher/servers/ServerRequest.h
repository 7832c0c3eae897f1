#pragma once
// The information server's request: the URL template with the page's server id and, when the
// script gives a sign template, the MD5 signature of that template filled the same way.
#include "launcher/servers/InfoServerSettings.h"

namespace Zolva {

// The longest signed text, in UTF-8 bytes, the operator's servers are known to accept.
inline constexpr _dword kMaxSignedTextBytes = 1023;

struct ServerRequest {
  WString url; // the request, every "{name}" and "{sign}" filled
  WString serverId; // the id put in for "{name}" ("S"-prefixed when signing)
  bool refused = false; // the signed text was too long: nothing is to be sent
};

// From the page that the game runs on (its URL names the server).
ServerRequest BuildServerRequest(const InfoServerSettings& info, const WString& pageUrl);

// The host of a URL: its first non-empty "/"-separated piece that is not an http(s) scheme.
WString UrlHost(const WString& url);

} // namespace Zolva
