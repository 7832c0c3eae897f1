#pragma once
// The conformance suite's driver for the GTK backend: pointer input goes in as GDK events
// through GTK's own dispatch, as the X server's would; drags are seen where the backend hands
// them to the window system; pages come from a real HTTP server on 127.0.0.1.
#include "launcher/ui/gtk/GtkUi.h"
#include "tests/unit/Storage/FaultServer.h"
#include "tests/unit/Ui/PortDriver.h"

#include <gtk/gtk.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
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
  std::u16string ServePage(const std::u16string& path,
                           const std::vector<std::pair<std::u16string, std::u16string>>& params) override {
    std::string body = "<!DOCTYPE html><html><head><title>page</title></head><body><object>";
    for (const auto& [name, value] : params)
      body += "<param name=\"" + Html(name) + "\" value=\"" + Html(value) + "\">";
    body += "</object></body></html>";
    return Serve(path, 200, body);
  }
  std::u16string ServeFailingPage(const std::u16string& path, int status) override {
    return Serve(path, status, "<!DOCTYPE html><html><body>not here</body></html>");
  }

  // Any page text at path with that status and extra headers; the answer is its URL.
  std::u16string Serve(const std::u16string& path, int status, const std::string& body,
                       const std::vector<std::pair<std::string, std::string>>& headers = {}) {
    const std::string key(path.begin(), path.end());
    {
      std::lock_guard<std::mutex> guard(mPagesLock);
      Zolva::Test::FaultReply reply = Zolva::Test::FaultServer::Serve(body);
      reply.status = status;
      reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
      reply.headers.insert(reply.headers.end(), headers.begin(), headers.end());
      mPages[key] = reply;
    }
    if (mServer.Port() == 0)
      mServer.Start([this](const Zolva::Test::SeenRequest& request, int) {
        std::lock_guard<std::mutex> guard(mPagesLock);
        auto page = mPages.find(request.path);
        if (page != mPages.end()) return page->second;
        Zolva::Test::FaultReply missing = Zolva::Test::FaultServer::Serve("");
        missing.status = 404;
        return missing;
      });
    const std::string url = mServer.Url(key);
    return std::u16string(url.begin(), url.end());
  }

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
  // Page text is ASCII in these tests; markup characters are escaped.
  static std::string Html(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
      if (c == u'&')
        out += "&amp;";
      else if (c == u'<')
        out += "&lt;";
      else if (c == u'"')
        out += "&quot;";
      else
        out.push_back(char(c));
    }
    return out;
  }
  std::set<std::pair<Zolva::Ui::WindowId, int>> mDrags;
  std::mutex mPagesLock;
  std::map<std::string, Zolva::Test::FaultReply> mPages;
  Zolva::Test::FaultServer mServer; // last: it stops (and its threads end) before the pages go
};

} // namespace ZolvaTest
