#pragma once
// Another program on the tests' X server: a connection of its own with one top-level window,
// which takes the keyboard focus and hands it to a window of the backend, as a window manager
// does on a click (kept apart from the tests: Xlib's macros clash with the port's names).
#include "launcher/ui/gtk/GtkUi.h"

namespace ZolvaTest {

class XOtherClient {
public:
  XOtherClient(); // connects to GDK's display and maps its window
  ~XOtherClient();
  XOtherClient(const XOtherClient&) = delete;
  XOtherClient& operator=(const XOtherClient&) = delete;

  bool Connected() const { return mDisplay != nullptr; }
  void TakeFocus(); // the keyboard focus to this client's window
  void FocusNoWindow(); // the focus to no window at all (keys go nowhere)
  void FocusRoot(); // the focus to the root window (the desktop itself)
  void GiveFocus(Zolva::Ui::GtkUi& ui, Zolva::Ui::WindowId window); // to the top level of one of ours

private:
  void SetFocus(unsigned long window);
  void* mDisplay = nullptr; // Display*
  unsigned long mWindow = 0;
};

} // namespace ZolvaTest
