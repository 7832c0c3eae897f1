#include "launcher/ui/gtk/GtkProgramIcon.h"

#include <gtk/gtk.h>

namespace Zolva::Ui {

const char* ProgramIconName() {
  // A build run from its folder has no icon in the theme; a stock one stands in.
  return gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), "zolva") ? "zolva" : "applications-games";
}

} // namespace Zolva::Ui
