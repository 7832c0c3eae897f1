#include "launcher/ui/gtk/DesktopFocus.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace Zolva::Ui {

namespace {

// Windows nest only so deep; a tree that changes under the walk ends it.
constexpr int kMostAncestors = 64;

} // namespace

FocusHolder DesktopFocusHolder() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return FocusHolder::NoOne;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  const Window root = DefaultRootWindow(x);
  Window focus = 0;
  int revertTo = 0;
  XGetInputFocus(x, &focus, &revertTo);
  if (focus == None || focus == PointerRoot || focus == root) return FocusHolder::NoOne;
  // GDK knows every window it made (a top level's focus proxy too); a plug-in's own window
  // sits inside one of them.
  FocusHolder holder = FocusHolder::AnotherProgram;
  gdk_x11_display_error_trap_push(display);
  for (int depth = 0; depth < kMostAncestors && focus != root; depth++) {
    if (gdk_x11_window_lookup_for_display(display, focus) != nullptr) {
      holder = FocusHolder::ThisProgram;
      break;
    }
    Window treeRoot = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, focus, &treeRoot, &parent, &children, &count) == 0) {
      holder = FocusHolder::NoOne; // gone meanwhile: the next focus change tells more
      break;
    }
    if (children != nullptr) XFree(children);
    focus = parent;
  }
  gdk_x11_display_error_trap_pop_ignored(display);
  return holder;
}

} // namespace Zolva::Ui
