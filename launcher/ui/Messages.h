#pragma once
// The application messages of the message bus. They keep their Win32 values on every platform,
// so the shell's handlers, the scripts' sendMsg and the loader plug-in speak one set of numbers.
// Window-system input and window life are typed events (Events.h), not numbers.
#include "Common/Types.h"

#include <cstdint>

namespace Zolva {

inline constexpr _dword kWmQuit = 0x0012; // the pump's end (TakeMessage gives it last)
inline constexpr _dword kWmUser = 0x0400;

// The shell's own messages (handlers: navigation rules and page commands).
inline constexpr _dword kWmInvoke = 1086; // game and plug-ins: named command
inline constexpr _dword kWmTrayNotify = 1090; // tray icon
inline constexpr _dword kMsgChangeServer = 1124; // scripts through sendMsg: 1124 to 1129
inline constexpr _dword kMsgLogOff = 1125;
inline constexpr _dword kMsgSetBoss = 1126;
inline constexpr _dword kMsgConfirm = 1127;
inline constexpr _dword kMsgCloseFrame = 1128;
inline constexpr _dword kMsgSetupPlugin = 1129;
inline constexpr _dword kMsgPageFirst = 1224; // window.external through the web window
inline constexpr _dword kMsgPageLast = 1227;
inline constexpr _dword kMsgPlatformBridge = 1281;

} // namespace Zolva
