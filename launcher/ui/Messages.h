#pragma once
// Window message numbers. They keep their Win32 values on every platform, so the shell's
// handlers, the scripts' sendMsg and the loader plug-in speak one set of numbers.
#include "Common/Types.h"

namespace Zolva {

inline constexpr _dword cWmClose = 0x0010;
inline constexpr _dword cWmQuit = 0x0012;
inline constexpr _dword cWmSetCursor = 0x0020;
inline constexpr _dword cWmNcHitTest = 0x0084;   // lparam: the cursor in screen coordinates
inline constexpr _dword cWmKeyDown = 0x0100;
inline constexpr _dword cWmCommand = 0x0111;
inline constexpr _dword cWmTimer = 0x0113;
inline constexpr _dword cWmMouseMove = 0x0200;
inline constexpr _dword cWmLButtonDown = 0x0201;
inline constexpr _dword cWmLButtonUp = 0x0202;
inline constexpr _dword cWmHotKey = 0x0312;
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
