#pragma once
// What the information server said about the player and the game servers, and how its JSON
// reply is read into that record. Members the script names are read as text; a reply that is
// not JSON, a missing member or one that is an object, array or null reads as empty text.
#include "Common/MemoryBlock.h"
#include "launcher/servers/InfoServerSettings.h"

#include <vector>

namespace Zolva {

// The longest list element or login object accepted, in bytes of the reply.
inline constexpr _dword kMaxReplyElementBytes = 1023;

struct ServerData {
  WString status;
  WString loginFlag;
  WString userName;
  WString imUrl;
  WString currentServerName;
  WString logoffUrl;
  std::vector<WString> serverNames, serverUrls; // parallel, in the reply's order
};

// The short reply of signed requests: the status and, inside its first object, the IM URL.
void parseLoginReply(ServerData& data, const InfoServerSettings& info, MemoryBlock& reply);

// The full reply. The server list is taken once; later replies only find the current server
// again, by the id in currentUrl (the game page's address).
void parseServerData(ServerData& data, const InfoServerSettings& info, MemoryBlock& reply, const WString& currentUrl);

} // namespace Zolva
