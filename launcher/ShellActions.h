#pragma once
// Shell operations that script members and the stages share.
#include "launcher/ui/UiPort.h"

namespace Zolva {

class Shell;
class FrameWindow;

// Creates frame window id (0 to 6, entry empty) with the shell's hooks; null on failure.
FrameWindow* CreateFrame(Shell& shell, int id, const char16_t* title, int x, int y, int w, int h, int style);
// The frames' click callback: user buttons run their handler, close and minimise go to the
// frame command hook.
void OnFrameClick(Shell& shell, int kind, class ZolvaLauncherButton* button, FrameWindow& frame);
// The frame command hook the shell starts with: closing the plug-in and copy frames ends the
// program (quit state 2); closing another frame hides it; minimise minimises.
void DefaultFrameCommand(Shell& shell, FrameWindow& frame, int kind);
void Browse(Shell& shell, const char16_t* url);
// To the main window when it is visible, else to the launcher frame.
void SendShellMessage(Shell& shell, _dword message, std::uintptr_t wparam, std::intptr_t lparam);
void AddWebWindow(Shell& shell, const Ui::Rect& rect, const char16_t* url, int kind, bool flag, _dword frame);
// Shows a dialog frame (1 to 3 in practice): a visible frame without force is hidden instead
// (a toggle). Placed at (x, y), or centred on the main window when both are 0; the prompt frame
// (3) takes the two lines and the prompt kind, the boss-key frame (2) the current boss-key
// settings. Then shown, updated and focused. Nothing when the frame is missing.
void ShowFrame(Shell& shell, int index, int x, int y, bool force, const char16_t* line1, const char16_t* line2,
               int promptKind);
// The server list frame under the main window's drop-down item (commands 1014 and 1015).
void ToggleServerList(Shell& shell);
// Sets the quit state and ends the current message loop.
void RequestQuit(Shell& shell, int quitState);

} // namespace Zolva
