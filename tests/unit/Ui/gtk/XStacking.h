#pragma once
// The X server's stacking order of the backend's top-level windows (kept apart from the tests:
// Xlib's macros clash with the port's names).
#include "launcher/ui/gtk/GtkUi.h"

namespace ZolvaTest {

// True when upper's top-level window is above lower's in the X stacking order.
bool StackedAbove(Zolva::Ui::GtkUi& ui, Zolva::Ui::WindowId upper, Zolva::Ui::WindowId lower);

} // namespace ZolvaTest
