#pragma once
// The conformance suite's driver for the GTK backend: pointer input goes in as GDK events
// through GTK's own dispatch, as the X server's would; drags are seen where the backend hands
// them to the window system.
#include "launcher/ui/gtk/GtkUi.h"
#include "tests/unit/Ui/PortDriver.h"

#include <gtk/gtk.h>

#include <set>
#include <utility>

namespace ZolvaTest {

class GtkDriver final : public IPortDriver {
public:
  GtkDriver() {
    ui.onDragBegun = [this](Zolva::Ui::WindowId window, int edge) { mDrags.insert({window, edge}); };
  }
  ~GtkDriver() override {
    // Whatever GTK still has to do for the windows of this case happens before the next.
    while (g_main_context_iteration(nullptr, FALSE)) {}
  }
  Zolva::Ui::IUiPort& Port() override { return ui; }
  void PointerMove(Zolva::Ui::WindowId window, Zolva::Ui::Point p) override { Send(window, GDK_MOTION_NOTIFY, p); }
  void PointerPress(Zolva::Ui::WindowId window, Zolva::Ui::Point p) override { Send(window, GDK_BUTTON_PRESS, p); }
  void PointerRelease(Zolva::Ui::WindowId window, Zolva::Ui::Point p) override { Send(window, GDK_BUTTON_RELEASE, p); }
  bool TakeMoveDrag(Zolva::Ui::WindowId window) override { return mDrags.erase({window, -1}) != 0; }
  bool TakeResizeDrag(Zolva::Ui::WindowId window, Zolva::Ui::Edge edge) override {
    return mDrags.erase({window, int(edge)}) != 0;
  }
  // Pages need the web view, which this backend does not have yet.
  void ServePage(const std::u16string&, const std::vector<std::pair<std::u16string, std::u16string>>&) override {}
  void ServeFailingPage(const std::u16string&, int) override {}

  Zolva::Ui::GtkUi ui;

private:
  void Send(Zolva::Ui::WindowId window, GdkEventType type, Zolva::Ui::Point p) {
    GtkWidget* area = ui.AreaOf(window);
    if (area == nullptr) return;
    gtk_widget_realize(area);
    GdkWindow* surface = gtk_widget_get_window(area);
    GdkEvent* event = gdk_event_new(type);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(surface)));
    gdk_event_set_device(event, pointer);
    const Zolva::Ui::Rect rect = ui.GetWindowRect(window);
    if (type == GDK_MOTION_NOTIFY) {
      event->motion.window = GDK_WINDOW(g_object_ref(surface));
      event->motion.x = p.x, event->motion.y = p.y;
      event->motion.x_root = rect.left + p.x, event->motion.y_root = rect.top + p.y;
      event->motion.time = GDK_CURRENT_TIME;
    } else {
      event->button.window = GDK_WINDOW(g_object_ref(surface));
      event->button.x = p.x, event->button.y = p.y;
      event->button.x_root = rect.left + p.x, event->button.y_root = rect.top + p.y;
      event->button.button = 1;
      event->button.time = GDK_CURRENT_TIME;
      event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
    }
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  std::set<std::pair<Zolva::Ui::WindowId, int>> mDrags;
};

} // namespace ZolvaTest
