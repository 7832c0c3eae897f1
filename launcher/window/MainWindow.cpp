/*
 * Keeps the main window's custom item lists in order, finds items by id, and toggles their masks.
 */
#include "launcher/window/MainWindow.h"

namespace Zolva {

void MainWindow::InsertSorted(std::vector<CustomItem>& list, CustomItem item) {
  auto at = list.begin();
  while (at != list.end() && at->order <= item.order) ++at;
  list.insert(at, std::move(item));
}

CustomItem* MainWindow::FindItem(int id) {
  // Search order is left menus, right menus, then title buttons; the first match wins.
  for (auto* list : {&leftMenus, &rightMenus, &titleButtons})
    for (CustomItem& item : *list)
      if (item.id == id) return &item;
  return nullptr;
}

void MainWindow::SetItemVisible(int id, bool visible) {
  // Title buttons are never touched, and every match in both menu lists changes.
  for (auto* list : {&leftMenus, &rightMenus})
    for (CustomItem& item : *list)
      if (item.id == id) item.mask = visible ? kMaskAlways : kMaskNever;
}

} // namespace Zolva
