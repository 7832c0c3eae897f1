/*
 * Installs a page factory on the Win32 backend that puts a Win32BrowserView into each page window,
 * feeds it that window's size changes and key-downs, and unhooks both feeds when the view is
 * destroyed.
 */
#include "launcher/ui/win32/browser/BrowserPages.h"

#include "launcher/ui/win32/browser/Win32BrowserView.h"

namespace Zolva::Ui {

void HostPagesInWebBrowser(Win32Ui& ui) {
  ui.SetPageFactory([&ui](WindowId pageWindow) -> IBrowserView* {
    if (!InitializeBrowserThread()) return nullptr;
    RECT client{};
    GetClientRect(HWND(pageWindow), &client);
    // The view starts at the window's current client size, and later sizes arrive through
    // WatchPageSize.
    Win32BrowserView* view = Win32BrowserView::Create(HWND(pageWindow), client.right, client.bottom);
    if (view == nullptr) return nullptr;
    ui.WatchPageSize(pageWindow, [view](Size size) { view->Resize(size.width, size.height); });
    ui.WatchPageKeys(pageWindow, [view](const MSG& message) { return view->TranslateKey(message); });
    // The window may outlive its view for a moment (the shell destroys the view first).
    view->onDestroyed = [&ui, pageWindow] {
      ui.WatchPageSize(pageWindow, nullptr);
      ui.WatchPageKeys(pageWindow, nullptr);
    };
    return view;
  });
}

} // namespace Zolva::Ui
