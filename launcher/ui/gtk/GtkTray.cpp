// The tray icon as a status-notifier indicator (libayatana-appindicator3). An indicator reports
// no clicks of its own, only its menu: the menu offers what a click on the icon does, and its
// item posts the tray notification that click would send. Without the library the tray is
// refused and Capabilities says so.
#include "launcher/ui/gtk/GtkProgramIcon.h"
#include "launcher/ui/gtk/GtkUi.h"
#include "launcher/ui/gtk/TrayNotification.h"

#include <gtk/gtk.h>
#if ZOLVA_HAVE_APPINDICATOR
#include <libayatana-appindicator/app-indicator.h>
#endif

#include <iterator>
#include <string>
#include <unistd.h>

namespace Zolva::Ui {

#if ZOLVA_HAVE_APPINDICATOR

struct GtkTrayIcon {
  GtkUi* ui = nullptr;
  WindowId window = kNoWindow;
  _dword id = 0;
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  GtkWidget* item = nullptr;

  ~GtkTrayIcon() {
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
    g_object_unref(indicator);
    gtk_widget_destroy(menu);
    g_object_unref(menu);
  }
};

namespace {

// The icon's only action is the left click's (showing or hiding the program); its other
// clicks do nothing, so the menu has one item, named after the tip.
void ItemActivated(GtkMenuItem*, gpointer data) {
  auto* icon = static_cast<GtkTrayIcon*>(data);
  icon->ui->Post(icon->window, kWmTrayNotify, icon->id, kTrayLeftButtonDown);
}

} // namespace

bool GtkUi::TrayAvailable() { return true; }

bool GtkUi::AddTrayIcon(WindowId window, _dword id, const char16_t* tip) {
  if (Find(window) == nullptr) return false;
  const std::string label = WString(tip != nullptr ? tip : u"").ToUtf8();
  auto& icon = mTrayIcons[{window, id}];
  if (icon == nullptr) {
    icon = std::make_shared<GtkTrayIcon>();
    icon->ui = this;
    icon->window = window;
    icon->id = id;
    // The id names the indicator on the session bus: one per icon of this process.
    static unsigned made = 0;
    const std::string name = "zolva-" + std::to_string(getpid()) + "-" + std::to_string(++made);
    icon->indicator = app_indicator_new(name.c_str(), ProgramIconName(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    icon->menu = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
    icon->item = gtk_menu_item_new_with_label("");
    g_signal_connect(icon->item, "activate", G_CALLBACK(ItemActivated), icon.get());
    gtk_menu_shell_append(GTK_MENU_SHELL(icon->menu), icon->item);
    gtk_widget_show_all(icon->menu);
    app_indicator_set_menu(icon->indicator, GTK_MENU(icon->menu));
    // Hosts that pass a middle click on to the program run the same item.
    app_indicator_set_secondary_activate_target(icon->indicator, icon->item);
  }
  gtk_menu_item_set_label(GTK_MENU_ITEM(icon->item), label.c_str());
  app_indicator_set_title(icon->indicator, label.c_str());
  app_indicator_set_status(icon->indicator, APP_INDICATOR_STATUS_ACTIVE);
  return true;
}

GtkWidget* GtkUi::TrayMenuOf(WindowId window, _dword id) {
  auto it = mTrayIcons.find({window, id});
  return it != mTrayIcons.end() ? it->second->menu : nullptr;
}

#else

struct GtkTrayIcon {};

bool GtkUi::TrayAvailable() { return false; }

bool GtkUi::AddTrayIcon(WindowId, _dword, const char16_t*) { return false; }

GtkWidget* GtkUi::TrayMenuOf(WindowId, _dword) { return nullptr; }

#endif

void GtkUi::RemoveTrayIcon(WindowId window, _dword id) { mTrayIcons.erase({window, id}); }

void GtkUi::RemoveTrayIconsOf(WindowId window) {
  for (auto it = mTrayIcons.begin(); it != mTrayIcons.end();)
    it = it->first.first == window ? mTrayIcons.erase(it) : std::next(it);
}

} // namespace Zolva::Ui
