#pragma once
// The page table's operations: the main page (id -1), pages opened by URL menus, and their
// common size.
#include "launcher/LauncherState.h"

namespace Zolva {

void SetMainPage(LauncherState& launcher, std::unique_ptr<WebWindow> page);
// Gives an already listed page id -1 (any earlier main page leaves the table).
void SetMainPage(LauncherState& launcher, WebWindow& page);
WebWindow* FindMainPage(const LauncherState& launcher);
void ResizeAllPages(Ui::IUiPort& ui, LauncherState& launcher, int width, int height);
void RemovePage(LauncherState& launcher, Ui::WindowId window);
void DestroyAllPages(LauncherState& launcher);
std::vector<WebWindow*> AllPages(const LauncherState& launcher);

// Shows the page with that id and hides every other one; without it, creates a child page over
// owner's client area when create is set (logoVisible is raised until it loads).
WebWindow* ShowPageById(Ui::IUiPort& ui, LauncherState& launcher, Ui::WindowId owner, int pageId, const WString& url,
                        WebWindow::PageCallback onDocumentComplete, bool create, bool* logoVisible);

} // namespace Zolva
