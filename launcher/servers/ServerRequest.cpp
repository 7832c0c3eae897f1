#include "launcher/servers/ServerRequest.h"

#include "Common/Digest.h"
#include "Common/Output.h"
#include "Common/StringFormatter.h"
#include "launcher/servers/ServerParams.h"

namespace Zolva {

ServerRequest BuildServerRequest(const InfoServerSettings& info, const WString& pageUrl) {
  ServerRequest request;
  request.url = info.url;
  const WString placeholder =
      info.serverParam1.IsEmpty() ? WString() : StringFormatter::Format(u"{%ls}", info.serverParam1.CStr());
  if (!placeholder.IsEmpty()) {
    request.serverId = extractParam(pageUrl, info.serverParam1, info.serverParam2);
    // Signed requests name servers with a leading "S"; pages may already carry it.
    if (!info.signTemplate.IsEmpty() && !request.serverId.StartsWith(u"S"))
      request.serverId = WString(u"S") + request.serverId;
    request.url.Replace(placeholder.CStr(), request.serverId.CStr());
  }
  if (info.signTemplate.IsEmpty()) return request;
  WString signedText = info.signTemplate;
  if (!placeholder.IsEmpty()) signedText.Replace(placeholder.CStr(), request.serverId.CStr());
  const std::string bytes = signedText.ToUtf8();
  if (bytes.size() > kMaxSignedTextBytes) {
    // Cutting the text would sign something else than the server checks: send nothing.
    OutputFailure(u"[MC] Sign text too long: %d bytes", int(bytes.size()));
    request.refused = true;
    return request;
  }
  const WString sign = DigestToByteText(Md5(bytes.data(), _dword(bytes.size())));
  request.url.Replace(u"{sign}", sign.CStr());
  return request;
}

WString UrlHost(const WString& url) {
  _dword start = 0;
  for (;;) {
    const int slash = WString(url.CStr() + start).FindChar(u'/');
    const _dword length = slash < 0 ? url.Length() - start : _dword(slash);
    const WString piece = url.Substring(start, int(length));
    // Only the scheme is passed over: a host such as "httpbin.org" is a host all the same.
    const bool scheme = piece.StartsWith(u"http") && piece[piece.Length() - 1] == u':';
    if (!piece.IsEmpty() && !scheme) return piece;
    if (slash < 0) return WString();
    start += length + 1;
  }
}

} // namespace Zolva
