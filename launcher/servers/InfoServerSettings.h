#pragma once
// What the launcher script says about the information server: where to ask, how a server is
// named in a URL, how a request is signed, and which members of the reply to read.
#include "Common/WString.h"

namespace Zolva {

struct InfoServerSettings {
  WString url, serverParam1, serverParam2, statusKey, expectedStatus, signTemplate;
  WString userNameKey, logoffKey; // addCustomUserMenu
  WString currentServerKey, listNameKey, listUrlKey; // addCustomDropDownMenu
  WString imUrlKey, loginFlagKey; // addCustomIMMenu
};

} // namespace Zolva
