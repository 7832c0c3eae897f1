#pragma once
// The page interface's messages and the pop-ups' answer to the main window. They carry their
// Win32 numbers on every platform, like the rest of the bus.
#include "Common/Types.h"

namespace Zolva {

inline constexpr _dword kMsgNewMsg = 1224; // window.external.getNewMsg()
inline constexpr _dword kMsgGsName = 1225; // window.external.getGsName(name): name, 1
inline constexpr _dword kMsgConsole = 1226; // window.external.consoleMsg(text): text, 0
inline constexpr _dword kMsgClearBlur = 1227; // IM or video pop-up -> main window

// Window kinds of a web window.
enum WebWindowKind : int {
  kPageChild = 0,
  kPageToolWindow = 1,
  kPageCompanion = 2,
  kPageIM = 3,
  kPageVideo = 4,
};

} // namespace Zolva
