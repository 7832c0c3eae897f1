#pragma once
// Window message numbers. They keep their Win32 values on every platform, so the shell's
// handlers, the scripts' sendMsg and the loader plug-in speak one set of numbers.
#include "Common/Types.h"

#include <cstdint>

namespace Zolva {

inline constexpr _dword cWmMove = 0x0003;
inline constexpr _dword cWmSize = 0x0005;          // wparam 2: maximised
inline constexpr _dword cWmActivate = 0x0006;
inline constexpr _dword cWmPaint = 0x000F;
inline constexpr _dword cWmClose = 0x0010;
inline constexpr _dword cWmQuit = 0x0012;
inline constexpr _dword cWmEraseBackground = 0x0014;
inline constexpr _dword cWmSetCursor = 0x0020;
inline constexpr _dword cWmMouseActivate = 0x0021;
inline constexpr _dword cWmGetMinMaxInfo = 0x0024;   // lparam: Ui::MinMaxInfo*
inline constexpr _dword cWmContextMenu = 0x007B;
inline constexpr _dword cWmNcCalcSize = 0x0083;      // wparam 1 and lparam Ui::NcCalcSize*
inline constexpr _dword cWmNcHitTest = 0x0084;   // lparam: the cursor in screen coordinates
inline constexpr _dword cWmNcPaint = 0x0085;
inline constexpr _dword cWmNcActivate = 0x0086;      // wparam: activating
// Non-client mouse messages: lparam is the cursor in screen coordinates.
inline constexpr _dword cWmNcMouseMove = 0x00A0;
inline constexpr _dword cWmNcLButtonDown = 0x00A1;
inline constexpr _dword cWmNcLButtonUp = 0x00A2;
inline constexpr _dword cWmNcLButtonDoubleClick = 0x00A3;
inline constexpr _dword cWmNcRButtonDown = 0x00A4;
inline constexpr _dword cWmNcMouseLeave = 0x02A2;
inline constexpr std::uintptr_t cSizeMaximized = 2;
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
