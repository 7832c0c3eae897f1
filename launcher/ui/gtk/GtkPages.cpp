// Hosted pages on the GTK backend: each lives in a child window of its own, which the shell
// moves and shows like any other; the web view inside follows the window's size.
#include "launcher/ui/gtk/GtkBrowserView.h"
#include "launcher/ui/gtk/GtkPageContext.h"
#include "launcher/ui/gtk/GtkUi.h"

#include <gtk/gtk.h>

namespace Zolva::Ui {

GtkPageContext& GtkUi::Pages() {
  if (!mPages) mPages = std::make_unique<GtkPageContext>(mPageDataFolder);
  return *mPages;
}

IBrowserView* GtkUi::HostPage(WindowId owner, const Rect& rect) {
  if (Find(owner) == nullptr) return nullptr;
  GtkWindowRecord* record = CreateChild(WindowClass::Web, owner, rect);
  if (record == nullptr) return nullptr;
  const WindowId window = record->id;
  auto* view = new GtkBrowserView(window, record->area, Pages().Context(), rect.Width(), rect.Height());
  view->onDestroyed = [this, window] { ForgetPage(window); };
  view->onOpenOutside = [this](const std::string& uri) { OpenOutside(uri); };
  record->page = view;
  record->visible = true;
  gtk_widget_show(record->area);
  return view;
}

void GtkUi::ForgetPage(WindowId window) {
  if (GtkWindowRecord* record = Find(window)) record->page = nullptr;
}

void GtkUi::OpenOutside(const std::string& uri) {
  if (openOutside) {
    openOutside(uri);
    return;
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    // Not the address: a page's address may carry its session.
    g_printerr("zolva: cannot open a page's new window in the desktop's browser: %s\n", error->message);
    g_error_free(error);
  }
}

WString GtkUi::CookiesFor(const char16_t* url) { return Pages().CookiesFor(url); }

} // namespace Zolva::Ui
