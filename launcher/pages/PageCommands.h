#pragma once
// What the shell does with the messages and commands that pages, the game, the tray, the boss
// key, menus and frame windows send to the main window and the frames.
#include "Common/Variable.h"
#include "launcher/Shell.h"

namespace Zolva {

// Installs the page callbacks, the parameter poll and the four hooks below.
void InstallPageHooks(Shell& shell);

// A message whose parameters carry pointers is dropped unless it was sent synchronously on the
// user-interface thread (anyone may post to a window).
bool MainWindowMessage(Shell& shell, const Ui::Message& message);
bool MainWindowEvent(Shell& shell, const Ui::Event& event);
void MainWindowCommand(Shell& shell, int command, const WString& url);
bool FrameWindowMessage(Shell& shell, FrameWindow& frame, const Ui::Message& message);
void FrameWindowCommand(Shell& shell, FrameWindow& frame, int kind);
// A close asked of a frame window (its close box): the exit question for the launcher frame.
bool FrameWindowClose(Shell& shell, FrameWindow& frame);

// _WM_INVOKE: arguments is an array variable (or null); result is set for "openvideo".
void InvokeCommand(Shell& shell, const WString& command, const Variable* arguments, std::intptr_t& result);
void BossToggle(Shell& shell, bool trayChange);
void ChangeServer(Shell& shell, int frameIndex, int controlId);
void SetBossKey(Shell& shell, int frameIndex, int controlId);
void RefreshCommand(Shell& shell);
void ToggleIMWindow(Shell& shell, const WString& url);
bool OpenVideoWindow(Shell& shell, const Ui::Rect& place, const WString& caption, const WString& url);

inline constexpr _dword kMsgGameRefresh = 1091;
inline constexpr _dword kMsgNotifyClose = 1092;
inline constexpr _dword kWmClose = 0x0010;

} // namespace Zolva
