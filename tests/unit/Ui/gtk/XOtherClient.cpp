/*
 * Gives the tests a second X client: its own Xlib connection to the display GDK already uses, with
 * one 200×150 window at (700, 500) that the constructor maps and waits on until the server reports
 * it viewable. The focus calls then set the server's input focus to that window, to no window, to
 * the root or to a backend top level, each followed by XSync so the change has landed before the
 * test goes on. When the display cannot be opened, mDisplay stays null, Connected() reports false
 * and the destructor does nothing.
 */
#include "tests/unit/Ui/gtk/XOtherClient.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace ZolvaTest {

namespace {

// The header holds the connection as void* so that it need not include Xlib; this casts it back.
Display* X(void* display) { return static_cast<Display*>(display); }

} // namespace

XOtherClient::XOtherClient() {
  Display* display = XOpenDisplay(gdk_display_get_name(gdk_display_get_default()));
  if (display == nullptr) return;
  mDisplay = display;
  mWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 700, 500, 200, 150, 0, 0, 0);
  XMapWindow(display, mWindow);
  XSync(display, False);
  // Mapped only once the server has made it viewable; focus on an unviewable window fails.
  XWindowAttributes attributes{};
  // Up to 1000 round trips; the loop also stops early when XGetWindowAttributes fails (returns 0),
  // so a vanished window cannot keep it spinning.
  for (int i = 0;
       i < 1000 && XGetWindowAttributes(display, mWindow, &attributes) != 0 && attributes.map_state != IsViewable; i++)
    XSync(display, False);
}

XOtherClient::~XOtherClient() {
  if (mDisplay == nullptr) return;
  XDestroyWindow(X(mDisplay), mWindow);
  XCloseDisplay(X(mDisplay));
}

void XOtherClient::SetFocus(unsigned long window) {
  // RevertToParent decides where focus goes if this window later becomes unviewable; CurrentTime
  // makes the request apply regardless of event timestamps. The sync makes the server process it
  // before the call returns.
  XSetInputFocus(X(mDisplay), window, RevertToParent, CurrentTime);
  XSync(X(mDisplay), False);
}

void XOtherClient::TakeFocus() { SetFocus(mWindow); }

void XOtherClient::FocusNoWindow() { SetFocus(None); }

void XOtherClient::FocusRoot() { SetFocus(DefaultRootWindow(X(mDisplay))); }

void XOtherClient::GiveFocus(Zolva::Ui::GtkUi& ui, Zolva::Ui::WindowId window) {
  // From the backend's area widget up to its GTK top level, then to that widget's GDK window and
  // its X id, which is the window the server knows.
  SetFocus(gdk_x11_window_get_xid(gtk_widget_get_window(gtk_widget_get_toplevel(ui.AreaOf(window)))));
}

} // namespace ZolvaTest
