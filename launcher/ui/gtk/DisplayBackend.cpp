#include "launcher/ui/gtk/DisplayBackend.h"

namespace Zolva::Ui {

namespace {

bool IsSet(const char* value) { return value != nullptr && value[0] != 0; }

} // namespace

DisplayBackendChoice ChooseDisplayBackend(const char* waylandDisplay, const char* x11Display, const char* gdkBackend) {
  DisplayBackendChoice choice;
  // A backend the user named wins (GTK reads GDK_BACKEND before anything a program allows).
  if (IsSet(gdkBackend)) return choice;
  if (!IsSet(waylandDisplay)) return choice; // X11 is GTK's choice already, or nothing is there
  if (IsSet(x11Display))
    choice.allowedBackends = "x11";
  else
    choice.withoutX11 = true;
  return choice;
}

} // namespace Zolva::Ui
