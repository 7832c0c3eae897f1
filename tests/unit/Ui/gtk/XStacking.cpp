/*
 * Answers whether one backend top level lies above another by asking the X server for the root's
 * children, which it lists bottom first, and comparing the two windows' positions in that list; it
 * returns false unless both are found.
 */
#include "tests/unit/Ui/gtk/XStacking.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace ZolvaTest {

bool StackedAbove(Zolva::Ui::GtkUi& ui, Zolva::Ui::WindowId upper, Zolva::Ui::WindowId lower) {
  // The same widget-to-X-id path as XOtherClient::GiveFocus.
  auto xid = [&ui](Zolva::Ui::WindowId window) {
    return gdk_x11_window_get_xid(gtk_widget_get_window(gtk_widget_get_toplevel(ui.AreaOf(window))));
  };
  Display* display = gdk_x11_get_default_xdisplay();
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  int upperAt = -1, lowerAt = -1; // the root's children come bottom first
  for (unsigned i = 0; i < count; i++) {
    if (children[i] == xid(upper)) upperAt = int(i);
    if (children[i] == xid(lower)) lowerAt = int(i);
  }
  if (children != nullptr) XFree(children);
  // A window that is not a direct child of the root, for example one reparented into a frame, is
  // not found and gives false.
  return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

} // namespace ZolvaTest
