/*
 * Turns a tray icon's notification into the Tray event the models handle. The lparam is looked up
 * in a table of mouse messages that gives the action and the button, and wparam becomes the event
 * id.
 */
#include "launcher/ui/gtk/TrayNotification.h"

namespace Zolva::Ui {

namespace {

struct MouseMessage {
  std::intptr_t message;
  PointerAction action;
  unsigned button;
};

// Win32's mouse messages: per button down, up and double click, the left button first.
constexpr MouseMessage kMouseMessages[] = {
    {0x0200, PointerAction::Move, kButtonNone},         {0x0201, PointerAction::Press, kButtonLeft},
    {0x0202, PointerAction::Release, kButtonLeft},      {0x0203, PointerAction::DoubleClick, kButtonLeft},
    {0x0204, PointerAction::Press, kButtonRight},       {0x0205, PointerAction::Release, kButtonRight},
    {0x0206, PointerAction::DoubleClick, kButtonRight}, {0x0207, PointerAction::Press, kButtonMiddle},
    {0x0208, PointerAction::Release, kButtonMiddle},    {0x0209, PointerAction::DoubleClick, kButtonMiddle},
};

} // namespace

// Scans the table in order and stops at the first match. An lparam that is not in the table leaves
// the event as it was and returns false.
bool TrayEventFromNotification(std::uintptr_t wparam, std::intptr_t lparam, Event& event) {
  for (const MouseMessage& mouse : kMouseMessages) {
    if (mouse.message != lparam) continue;
    // The icon id from wparam is narrowed to int to become the event's id.
    event = Event::WithId(EventKind::Tray, int(wparam));
    event.trayAction = mouse.action;
    event.trayButton = mouse.button;
    return true;
  }
  return false;
}

} // namespace Zolva::Ui
