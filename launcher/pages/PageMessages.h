#pragma once
// The page interface's messages and the pop-ups' answer to the main window. They carry their
// Win32 numbers on every platform, like the rest of the bus.
#include "Common/Output.h"
#include "launcher/ui/Messages.h"
#include "launcher/ui/UiPort.h"

namespace Zolva {

inline constexpr _dword kMsgNewMsg = 1224; // window.external.getNewMsg()
inline constexpr _dword kMsgGsName = 1225; // window.external.getGsName(name): name, 1
inline constexpr _dword kMsgConsole = 1226; // window.external.consoleMsg(text): text, 0
inline constexpr _dword kMsgClearBlur = 1227; // IM or video pop-up -> main window

// Messages whose parameters are pointers (_WM_INVOKE, the page's name and text, the bridge's
// record) are taken only from a synchronous send on the user-interface thread; true (and a log
// line) when this one must be dropped.
inline bool DropPointerMessage(const Ui::Message& message) {
  const bool carriesPointer = message.message == kWmInvoke || message.message == kMsgGsName ||
                              message.message == kMsgConsole || message.message == kMsgPlatformBridge;
  if (!carriesPointer || message.delivery == Ui::Delivery::Sent) return false;
  OutputTrace(u"[MC] Drop message %d: not sent from this thread", int(message.message));
  return true;
}

// Window kinds of a web window.
enum WebWindowKind : int {
  kPageChild = 0,
  kPageToolWindow = 1,
  kPageCompanion = 2,
  kPageIM = 3,
  kPageVideo = 4,
};

} // namespace Zolva
