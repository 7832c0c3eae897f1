// Global hot keys on X11: the key is grabbed on the root window with each combination of the
// lock modifiers (Caps Lock, Num Lock), so it works whatever their state; the root window's key
// presses reach the window that registered the key as a HotKey event.
#include "launcher/ui/gtk/GtkKeys.h"
#include "launcher/ui/gtk/GtkUi.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace Zolva::Ui {

namespace {

constexpr unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
// Only Shift, Control and Alt (Mod1) take part in matching. Lock and other bits are masked off a
// key press before it is compared with a registered combination.
constexpr unsigned kChordMask = ShiftMask | ControlMask | Mod1Mask;

unsigned X11Modifiers(unsigned modifiers) {
  return ((modifiers & kModifierShift) ? ShiftMask : 0u) | ((modifiers & kModifierControl) ? ControlMask : 0u) |
         ((modifiers & kModifierAlt) ? Mod1Mask : 0u);
}

// The filter sees the root window's raw X events before GDK translates them. A press that matches
// a hot key is removed, so GDK does not handle it again.
GdkFilterReturn RootFilter(GdkXEvent* native, GdkEvent*, gpointer data) {
  const XEvent* event = static_cast<const XEvent*>(native);
  if (event->type != KeyPress) return GDK_FILTER_CONTINUE;
  auto* ui = static_cast<GtkUi*>(data);
  return ui->OnGrabbedKey(event->xkey.keycode, event->xkey.state & kChordMask) ? GDK_FILTER_REMOVE
                                                                               : GDK_FILTER_CONTINUE;
}

void Ungrab(Display* display, unsigned keycode, unsigned modifiers) {
  // Drops all four lock variants; X errors for variants never grabbed are left to the caller's
  // error trap.
  for (unsigned locks : kLockVariants) XUngrabKey(display, int(keycode), modifiers | locks, DefaultRootWindow(display));
}

} // namespace

bool GtkUi::RegisterHotKey(WindowId window, int id, HotKey key) {
  GdkDisplay* gdk = gdk_display_get_default();
  if (Find(window) == nullptr || gdk == nullptr || !GDK_IS_X11_DISPLAY(gdk)) return false;
  const unsigned keysym = GdkFromKey(key.key);
  Display* display = GDK_DISPLAY_XDISPLAY(gdk);
  // A keysym of 0 means the Key has no GDK keyval. A keysym with no keycode on the current
  // keyboard mapping fails in the same way.
  const KeyCode keycode = keysym != 0 ? XKeysymToKeycode(display, keysym) : 0;
  if (keycode == 0) return false;
  // Registering an id again first drops that id's old grab and record.
  UnregisterHotKey(window, id);
  const unsigned modifiers = X11Modifiers(key.modifiers);
  // Another program holding the key makes the grab fail with BadAccess, reported later: trap it.
  gdk_x11_display_error_trap_push(gdk);
  for (unsigned locks : kLockVariants)
    XGrabKey(display, keycode, modifiers | locks, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
  // XSync makes the server process every grab now, so any BadAccess arrives inside the trap rather
  // than later.
  XSync(display, False);
  if (gdk_x11_display_error_trap_pop(gdk) != 0) {
    // On failure, the variants that did succeed are released. The errors from those that never
    // took are ignored.
    gdk_x11_display_error_trap_push(gdk);
    Ungrab(display, keycode, modifiers);
    gdk_x11_display_error_trap_pop_ignored(gdk);
    return false;
  }
  // The filter is added once, on the first successful registration. The root window's event mask
  // also gets key presses, which it would otherwise not report.
  if (!mRootFilter) {
    GdkWindow* root = gdk_get_default_root_window();
    gdk_window_set_events(root, GdkEventMask(gdk_window_get_events(root) | GDK_KEY_PRESS_MASK));
    gdk_window_add_filter(root, RootFilter, this);
    mRootFilter = true;
  }
  // Stores the X modifier mask, not the port's bits, because that is the form OnGrabbedKey
  // compares against.
  mHotKeys[id] = {window, keycode, modifiers};
  return true;
}

// The window argument is ignored: hot keys are looked up by id alone.
void GtkUi::UnregisterHotKey(WindowId, int id) {
  auto it = mHotKeys.find(id);
  if (it == mHotKeys.end()) return;
  GdkDisplay* gdk = gdk_display_get_default();
  if (gdk != nullptr && GDK_IS_X11_DISPLAY(gdk)) {
    gdk_x11_display_error_trap_push(gdk);
    Ungrab(GDK_DISPLAY_XDISPLAY(gdk), it->second.keycode, it->second.modifiers);
    gdk_x11_display_error_trap_pop_ignored(gdk);
  }
  mHotKeys.erase(it);
}

bool GtkUi::OnGrabbedKey(unsigned keycode, unsigned modifiers) {
  // The first registration whose keycode and chord match gets the HotKey event, carrying its id.
  for (const auto& [id, grabbed] : mHotKeys)
    if (grabbed.keycode == keycode && grabbed.modifiers == modifiers) {
      Deliver(grabbed.window, Event::WithId(EventKind::HotKey, id));
      return true;
    }
  return false;
}

void GtkUi::UngrabAllHotKeys() {
  while (!mHotKeys.empty()) UnregisterHotKey(kNoWindow, mHotKeys.begin()->first);
  if (mRootFilter) gdk_window_remove_filter(gdk_get_default_root_window(), RootFilter, this);
  mRootFilter = false;
}

} // namespace Zolva::Ui
