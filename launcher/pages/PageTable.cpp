/*
 * Keeps the launcher's page table, a list of id and owned web-window pairs in which id -1 marks
 * the main page. The SetMainPage overloads put a new main page in or promote a listed one,
 * ShowPageById shows one page, hides all others and can create the missing page, and the remaining
 * functions resize, remove, clear or list entries. The table's unique pointers own the pages, so
 * erasing an entry destroys its window object, and a returned raw pointer is good only while its
 * entry stays.
 */
#include "launcher/pages/PageTable.h"

#include "Common/Output.h"

namespace Zolva {

namespace {

// The deepest first child is where the page's keyboard input goes.
void FocusPage(Ui::IUiPort& ui, WebWindow& page) {
  // Keyboard focus goes to the page's view window when it has one, otherwise to the page's own
  // window.
  ui.Focus(page.view != nullptr ? page.view->Window() : page.Window());
}

} // namespace

void SetMainPage(LauncherState& launcher, std::unique_ptr<WebWindow> page) {
  launcher.TakePage(-1).reset();
  page->id = -1;
  launcher.pageTable.push_back({-1, std::move(page)});
}

void SetMainPage(LauncherState& launcher, WebWindow& page) {
  // A page not found in the table is left alone and nothing changes.
  for (PageEntry& entry : launcher.pageTable)
    if (entry.page.get() == &page) {
      // Only the first other entry with id -1 is erased, and its page is destroyed with it.
      for (auto it = launcher.pageTable.begin(); it != launcher.pageTable.end(); ++it)
        if (it->id == -1 && it->page.get() != &page) {
          launcher.pageTable.erase(it);
          break;
        }
      // The table is searched again because erasing from the vector can leave the outer loop's
      // entry reference pointing at a shifted or invalid element.
      for (PageEntry& again : launcher.pageTable)
        if (again.page.get() == &page) again.id = page.id = -1;
      return;
    }
}

WebWindow* FindMainPage(const LauncherState& launcher) { return launcher.Page(-1); }

void ResizeAllPages(Ui::IUiPort& ui, LauncherState& launcher, int width, int height) {
  // Entries without a page are skipped, and every page gets the full width and height from the
  // origin.
  for (PageEntry& entry : launcher.pageTable)
    if (entry.page) ui.Move(entry.page->Window(), {0, 0, width, height});
}

// Only the first entry whose window matches is erased; with no match the table is unchanged.
void RemovePage(LauncherState& launcher, Ui::WindowId window) {
  for (auto it = launcher.pageTable.begin(); it != launcher.pageTable.end(); ++it)
    if (it->page && it->page->Window() == window) {
      launcher.pageTable.erase(it);
      return;
    }
}

void DestroyAllPages(LauncherState& launcher) { launcher.pageTable.clear(); }

std::vector<WebWindow*> AllPages(const LauncherState& launcher) {
  std::vector<WebWindow*> pages;
  // An entry without a page still gives an element, a null pointer.
  for (const PageEntry& entry : launcher.pageTable) pages.push_back(entry.page.get());
  return pages;
}

WebWindow* ShowPageById(Ui::IUiPort& ui, LauncherState& launcher, Ui::WindowId owner, int pageId, const WString& url,
                        WebWindow::PageCallback onDocumentComplete, bool create, bool* logoVisible) {
  WebWindow* found = nullptr;
  // With ids {-1, 3, 3} and pageId 3, the first 3 is shown and focused, while -1 and the second 3
  // are hidden.
  for (PageEntry& entry : launcher.pageTable) {
    if (!entry.page) continue;
    if (entry.id == pageId && found == nullptr) {
      OutputTrace(u"[MC] Show web page id %d", pageId);
      entry.page->ShowPage(false);
      FocusPage(ui, *entry.page);
      found = entry.page.get();
    } else {
      OutputTrace(u"[MC] Hide web page id %d", entry.id);
      entry.page->HidePage();
    }
  }
  // When no entry matches and create is false, this returns null.
  if (found != nullptr || !create) return found;
  auto page = std::make_unique<WebWindow>(ui, pageId);
  const Ui::Rect area = ui.GetClientRect(owner);
  // On a failed Create the unique pointer destroys the page and nothing is added to the table.
  if (!page->Create(kPageChild, owner, {0, 0, area.Width(), area.Height()})) return nullptr;
  if (!url.IsEmpty()) {
    OutputTrace(u"[MC] Show web page at: %ls", url.CStr());
    page->Navigate(url.CStr());
  }
  // The logo flag is raised only for a newly created page, not for one that was found.
  if (logoVisible != nullptr) *logoVisible = true;
  page->ShowPage(false);
  page->onDocumentComplete = std::move(onDocumentComplete);
  FocusPage(ui, *page);
  WebWindow* created = page.get();
  // The page is listed only after it is fully set up, and the table keeps ownership of it.
  launcher.pageTable.push_back({pageId, std::move(page)});
  return created;
}

} // namespace Zolva
