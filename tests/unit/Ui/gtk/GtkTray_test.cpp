// The tray icon on GTK: its menu item does what a left click on the icon does elsewhere, by
// posting the same tray notification; the notification's numbers become the models' Tray event.
#include "launcher/ui/gtk/GtkUi.h"
#include "launcher/ui/gtk/TrayNotification.h"
#include "tests/unit/Ui/gtk/XServer.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace ZolvaTest {
namespace {

using namespace Zolva::Ui;

// Each table row pairs a notification lparam with the action and button the conversion must give;
// the notification's first argument, 3 here, must come back as the event's id.
TEST(TrayNotification, MouseMessagesBecomeTrayEventsOfTheirIcon) {
  struct Case {
    std::intptr_t lparam;
    PointerAction action;
    unsigned button;
  };
  const Case cases[] = {
      {0x0201, PointerAction::Press, kButtonLeft},         {0x0202, PointerAction::Release, kButtonLeft},
      {0x0203, PointerAction::DoubleClick, kButtonLeft},   {0x0204, PointerAction::Press, kButtonRight},
      {0x0205, PointerAction::Release, kButtonRight},      {0x0207, PointerAction::Press, kButtonMiddle},
      {0x0209, PointerAction::DoubleClick, kButtonMiddle}, {0x0200, PointerAction::Move, kButtonNone},
  };
  for (const Case& c : cases) {
    Event event;
    ASSERT_TRUE(TrayEventFromNotification(3, c.lparam, event)) << std::hex << c.lparam;
    EXPECT_EQ(event.kind, EventKind::Tray);
    EXPECT_EQ(event.id, 3);
    EXPECT_EQ(event.trayAction, c.action) << std::hex << c.lparam;
    EXPECT_EQ(event.trayButton, c.button) << std::hex << c.lparam;
  }
  Event event;
  // Both calls must return false, so only the listed mouse codes produce a Tray event.
  EXPECT_FALSE(TrayEventFromNotification(0, 0x007B, event)) << "a context-menu message is no click";
  EXPECT_FALSE(TrayEventFromNotification(0, 0x0400, event)) << "nor is a balloon notification";
}

// Collects Tray events and reports only those as handled; any other event returns false so the
// backend treats it as unhandled.
struct TrayModel : IWindowHandler {
  std::vector<Event> trays;
  bool OnEvent(WindowId, const Event& event) override {
    if (event.kind == EventKind::Tray) trays.push_back(event);
    return event.kind == EventKind::Tray;
  }
};

// Skips, instead of failing, when there is no display or the build has no tray support, and
// otherwise makes one main window whose handler is the model.
class GtkTray : public ::testing::Test {
protected:
  void SetUp() override {
    if (!GtkDisplayProblem().empty()) GTEST_SKIP() << GtkDisplayProblem();
    if (!GtkUi::TrayAvailable()) GTEST_SKIP() << "built without libayatana-appindicator3";
    ui = std::make_unique<GtkUi>();
    WindowSpec spec;
    spec.windowClass = WindowClass::Main;
    spec.rect = {10, 10, 210, 110};
    spec.handler = &model;
    window = ui->CreateWindow(spec);
  }
  // Five rounds, each waiting with a timeout of 0 and then dispatching every message TakeMessage
  // yields, so work posted while an earlier message was handled still gets delivered.
  void Pump() {
    Message message;
    for (int i = 0; i < 5; i++) {
      ui->WaitForEvents(0);
      while (ui->TakeMessage(message)) ui->Dispatch(message);
    }
  }
  // The menu's items as (label, item).
  static std::vector<std::pair<std::string, GtkWidget*>> Items(GtkWidget* menu) {
    std::vector<std::pair<std::string, GtkWidget*>> items;
    // The list is newly allocated and must be freed, but its widgets belong to the menu and are
    // not unreferenced here.
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* c = children; c != nullptr; c = c->next) {
      const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(c->data));
      // A null label (an item without one) is stored as an empty string, so the comparison below
      // never reads a null pointer.
      items.emplace_back(label != nullptr ? label : "", GTK_WIDGET(c->data));
    }
    g_list_free(children);
    return items;
  }

  std::unique_ptr<GtkUi> ui;
  TrayModel model;
  WindowId window = kNoWindow;
};

TEST_F(GtkTray, TheMenuItemSendsTheLeftClickOfItsIconToItsWindow) {
  EXPECT_TRUE(ui->GetCapabilities().trayIcon);
  ASSERT_TRUE(ui->AddTrayIcon(window, 0, u"Zolva Demo"));
  GtkWidget* menu = ui->TrayMenuOf(window, 0);
  ASSERT_NE(menu, nullptr);
  const auto items = Items(menu);
  ASSERT_EQ(items.size(), 1u) << "the icon does one thing: what its left click does";
  EXPECT_EQ(items[0].first, "Zolva Demo");
  // Activation emits the item's signal at once; the empty check after it shows the handler only
  // posts the notification and the model sees it during Pump.
  gtk_menu_item_activate(GTK_MENU_ITEM(items[0].second));
  EXPECT_TRUE(model.trays.empty()) << "posted, not delivered inside the menu's signal";
  Pump();
  ASSERT_EQ(model.trays.size(), 1u);
  EXPECT_EQ(model.trays[0].id, 0);
  EXPECT_EQ(model.trays[0].trayAction, PointerAction::Press);
  EXPECT_EQ(model.trays[0].trayButton, unsigned(kButtonLeft));
}

TEST_F(GtkTray, AddingAgainRenamesTheIconAndRemovingEndsIt) {
  ASSERT_TRUE(ui->AddTrayIcon(window, 0, u"First"));
  // A second add for the same window and icon id renames the existing icon: the menu still has one
  // item, now labelled with the new text.
  ASSERT_TRUE(ui->AddTrayIcon(window, 0, u"Second"));
  const auto items = Items(ui->TrayMenuOf(window, 0));
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].first, "Second");
  ui->RemoveTrayIcon(window, 0);
  EXPECT_EQ(ui->TrayMenuOf(window, 0), nullptr);
  // window + 1000 is an id that no window was created with.
  EXPECT_FALSE(ui->AddTrayIcon(window + 1000, 0, u"nobody")) << "no icon for a window that does not exist";
}

TEST_F(GtkTray, AnIconGoesWithItsWindow) {
  ASSERT_TRUE(ui->AddTrayIcon(window, 0, u"Zolva Demo"));
  GtkWidget* item = Items(ui->TrayMenuOf(window, 0))[0].second;
  // The extra reference keeps the menu item alive after DestroyWindow tears down the icon and its
  // menu, so it can still be activated afterwards.
  g_object_ref(item);
  ui->DestroyWindow(window);
  EXPECT_EQ(ui->TrayMenuOf(window, 0), nullptr);
  gtk_menu_item_activate(GTK_MENU_ITEM(item)); // a click that was on its way finds nothing
  g_object_unref(item);
  Pump();
  // The late activation must post nothing that reaches the model, since its window is gone.
  EXPECT_TRUE(model.trays.empty());
}

} // namespace
} // namespace ZolvaTest
