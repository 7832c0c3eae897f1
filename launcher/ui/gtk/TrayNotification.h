#pragma once
// The tray icon's notification message (kWmTrayNotify) in its Win32 layout: the icon id in
// wparam, the mouse message of the click in lparam. A tray that has no clicks of its own (a
// status-notifier menu) posts the same numbers, and the backend turns them into the Tray event
// the models handle.
#include "launcher/ui/Events.h"

#include <cstdint>

namespace Zolva::Ui {

inline constexpr std::intptr_t kTrayLeftButtonDown = 0x0201; // WM_LBUTTONDOWN

// The Tray event a notification stands for; false for mouse messages that are no click.
bool TrayEventFromNotification(std::uintptr_t wparam, std::intptr_t lparam, Event& event);

} // namespace Zolva::Ui
