#include "launcher/servers/ServerData.h"

#include "Common/Output.h"
#include "Common/StringEncoding.h"
#include "launcher/servers/ServerParams.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <string>

namespace Zolva {

namespace {

using Json = nlohmann::json;

// The reply as the C text it is read as: up to its first zero byte.
std::string ReplyText(const MemoryBlock& reply) {
  const char* bytes = reinterpret_cast<const char*>(reply.Data());
  const std::size_t size = reply.Size();
  const void* zero = std::memchr(bytes, 0, size);
  return std::string(bytes, zero != nullptr ? static_cast<const char*>(zero) - bytes : size);
}

// Not JSON parses to the discarded value, which has no members.
Json ParseJson(const std::string& text) { return Json::parse(text, nullptr, false); }

WString MemberText(const Json& object, const WString& key) {
  if (key.IsEmpty() || !object.is_object()) return WString();
  const auto member = object.find(key.ToUtf8());
  if (member == object.end()) return WString();
  if (member->is_string()) return Utf8ToWideString(member->get_ref<const std::string&>().c_str());
  // Operators send numeric statuses and ids as often as strings: their JSON text is the value.
  if (member->is_number() || member->is_boolean()) return Utf8ToWideString(member->dump().c_str());
  return WString();
}

// The reply's text, logged.
std::string TakeReply(const MemoryBlock& reply) {
  std::string text = ReplyText(reply);
  OutputTrace(u"[MC] Server data: %ls", Utf8ToWideString(text.c_str()).CStr());
  return text;
}

// Stores the status; false (and the reply is dropped) when it is not the expected one.
bool AcceptStatus(ServerData& data, const InfoServerSettings& info, const Json& root, MemoryBlock& reply) {
  data.status = MemberText(root, info.statusKey);
  if (data.status == info.expectedStatus) return true;
  reply.Reset();
  return false;
}

bool SameServer(const WString& url, const WString& otherUrl, const InfoServerSettings& info) {
  const WString id = extractParam(url, info.serverParam1, info.serverParam2);
  return !id.IsEmpty() && id == extractParam(otherUrl, info.serverParam1, info.serverParam2);
}

// The list is cut from the raw text, not walked in the tree: elements are the pieces between
// the first "[" and the first "]", split at ",{" (which takes the next element's brace along).
void TakeServerList(ServerData& data, const InfoServerSettings& info, const std::string& text,
                    const WString& currentUrl) {
  const std::size_t open = text.find('[');
  const std::size_t close = open == std::string::npos ? std::string::npos : text.find(']', open);
  bool currentFound = false;
  if (close != std::string::npos) {
    const std::string list = text.substr(open + 1, close - open - 1);
    std::size_t start = 0;
    for (bool first = true; start <= list.size(); first = false) {
      std::size_t end = list.find(",{", start);
      if (end == std::string::npos) end = list.size();
      const std::string piece = (first ? std::string() : std::string("{")) + list.substr(start, end - start);
      start = end + 2;
      if (piece.size() > kMaxReplyElementBytes) {
        OutputFailure(u"[MC] Server list element too long: %d bytes", int(piece.size()));
        continue;
      }
      const Json element = ParseJson(piece);
      const WString name = MemberText(element, info.listNameKey);
      const WString url = MemberText(element, info.listUrlKey);
      if (name.IsEmpty() || url.IsEmpty()) continue;
      data.serverNames.push_back(name);
      data.serverUrls.push_back(url);
      if (SameServer(currentUrl, url, info)) data.currentServerName = name;
      if (name == data.currentServerName) currentFound = true;
    }
  }
  // The page's own server stays selectable even when the reply leaves it out.
  if (!currentFound && !data.currentServerName.IsEmpty()) {
    data.serverNames.push_back(data.currentServerName);
    data.serverUrls.push_back(currentUrl);
  }
}

} // namespace

void parseLoginReply(ServerData& data, const InfoServerSettings& info, MemoryBlock& reply) {
  if (reply.Size() == 0) return;
  const std::string text = TakeReply(reply);
  if (!AcceptStatus(data, info, ParseJson(text), reply)) return;
  const std::size_t open = text.find('{', 1);
  const std::size_t close = open == std::string::npos ? std::string::npos : text.find('}', open);
  if (close == std::string::npos) return;
  const std::size_t length = close - open + 1;
  if (length > kMaxReplyElementBytes) {
    OutputFailure(u"[MC] Login data too long: %d bytes", int(length));
    return;
  }
  data.imUrl = MemberText(ParseJson(text.substr(open, length)), info.imUrlKey);
}

void parseServerData(ServerData& data, const InfoServerSettings& info, MemoryBlock& reply, const WString& currentUrl) {
  if (reply.Size() == 0) return;
  const std::string text = TakeReply(reply);
  const Json root = ParseJson(text);
  if (!AcceptStatus(data, info, root, reply)) return;
  const Json* current = &root;
  if (!info.loginFlagKey.IsEmpty()) {
    data.loginFlag = MemberText(root, info.loginFlagKey);
  } else {
    if (root.is_object())
      if (const auto inner = root.find("data"); inner != root.end() && inner->is_object()) current = &*inner;
    data.loginFlag = u"1";
  }
  data.imUrl = MemberText(*current, info.imUrlKey);
  data.userName = MemberText(*current, info.userNameKey);
  if (data.currentServerName.IsEmpty()) data.currentServerName = MemberText(*current, info.currentServerKey);
  data.logoffUrl = MemberText(*current, info.logoffKey);
  if (data.serverNames.empty()) {
    TakeServerList(data, info, text, currentUrl);
    return;
  }
  for (std::size_t i = 0; i < data.serverUrls.size(); i++)
    if (SameServer(currentUrl, data.serverUrls[i], info)) {
      data.currentServerName = data.serverNames[i];
      break;
    }
}

} // namespace Zolva
