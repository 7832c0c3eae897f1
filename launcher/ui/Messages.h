#pragma once
// The application messages of the message bus. They keep their Win32 values on every platform,
// so the shell's handlers, the scripts' sendMsg and the loader plug-in speak one set of numbers.
// Window-system input and window life are typed events (Events.h), not numbers.
#include "Common/Types.h"

#include <cstdint>

namespace Zolva {

inline constexpr _dword cWmQuit = 0x0012;   // the pump's end (TakeMessage gives it last)
inline constexpr _dword cWmUser = 0x0400;

// The shell's own messages (handlers: navigation rules and page commands).
inline constexpr _dword cWmInvoke = 1086;        // game and plug-ins: named command
inline constexpr _dword cWmTrayNotify = 1090;    // tray icon
inline constexpr _dword cMsgChangeServer = 1124; // scripts through sendMsg: 1124 to 1129
inline constexpr _dword cMsgLogOff = 1125;
inline constexpr _dword cMsgSetBoss = 1126;
inline constexpr _dword cMsgConfirm = 1127;
inline constexpr _dword cMsgCloseFrame = 1128;
inline constexpr _dword cMsgSetupPlugin = 1129;
inline constexpr _dword cMsgPageFirst = 1224;    // window.external through the web window
inline constexpr _dword cMsgPageLast = 1227;
inline constexpr _dword cMsgPlatformBridge = 1281;

} // namespace Zolva
