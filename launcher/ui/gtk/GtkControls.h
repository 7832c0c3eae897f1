#pragma once
// The native controls' state: the GTK widget inside the control's window, and the hot key a
// hot-key box holds.
#include "launcher/ui/UiPort.h"

typedef struct _GtkWidget GtkWidget;

namespace Zolva::Ui {

struct GtkControlState {
  ControlKind kind = ControlKind::CheckBox;
  GtkWidget* widget = nullptr;
  HotKey hotkey;
};

} // namespace Zolva::Ui
