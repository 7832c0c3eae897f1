#pragma once
// The shell's information-server services: asking who is logged in and which game servers
// exist once the game page is known, and showing the answer in the title-bar menus and the
// server list frame. Plugged into ShellServices.
#include "launcher/servers/ServerData.h"
#include "launcher/servers/ServerDataDownload.h"

namespace Zolva {

class Shell;

struct ServerList {
  ServerData data; // kept for the process's lifetime
  ServerDataDownload download;
};

// Fills the shell's server-data services; the list lives as long as those services.
void InstallServerList(Shell& shell);

// Starts the request for the game page at pageUrl (nothing without an info server URL).
void requestServerData(Shell& shell, ServerList& list, const WString& pageUrl);
// One look at the transfer; true when a reply was handled.
bool serverDataStep(Shell& shell, ServerList& list);
void refreshServerMenus(Shell& shell, ServerList& list);

} // namespace Zolva
