#pragma once
// One hosted page on Windows: the system's WebBrowser control inside a "Zolva Web Window",
// behind the port's IBrowserView. The container (BrowserHost) does the COM side; this view turns
// what the control reports into the port's page events and keeps the page's params.
#include <windows.h>

#include "launcher/ui/UiPort.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct IOleInPlaceActiveObject;

namespace Zolva::Ui {

class BrowserHost;

class Win32BrowserView final : public IBrowserView {
public:
  // Hosts the control in window (the page's own "Zolva Web Window", which the backend made) at
  // width × height. OLE must be initialised on this thread first (InitializeBrowserThread).
  // When the control cannot be made, Hosted() is false and every operation does nothing.
  Win32BrowserView(HWND window, int width, int height);
  ~Win32BrowserView() override;
  Win32BrowserView(const Win32BrowserView&) = delete;
  Win32BrowserView& operator=(const Win32BrowserView&) = delete;

  // The same, but none when the control cannot be made.
  static Win32BrowserView* Create(HWND window, int width, int height);

  bool Hosted() const { return mHost != nullptr; }

  WindowId Window() override { return WindowId(mWindow); }
  void SetEvents(IBrowserEvents* events) override;
  bool Navigate(const char16_t* url) override;
  WString Location() override;
  LoadState State() override;
  void Refresh() override;
  // ScrollBars = option 's', ContextMenu = 'c', ScriptErrors = 'm' (the page's message boxes;
  // script error dialogs never show), Accelerators = 'a' (what the shell turns off with it:
  // ActiveX controls running in the page). The control reads them as it loads the next page.
  void SetOption(PageOption option, bool enabled) override;
  bool CollectParams(Array<WString>& names, Array<WString>& values) override;
  void Destroy() override {
    if (onDestroyed) onDestroyed();
    delete this;
  }
  // Told just before the view goes (whoever feeds it sizes and keys stops).
  std::function<void()> onDestroyed;

  // The control follows its window's client area (WM_SIZE).
  void Resize(int width, int height);
  // For routing key-downs to the page (the backend's routeKeyDown); none without a control.
  IOleInPlaceActiveObject* ActiveObject();
  // Offers a key-down to the page (its active object's TranslateAccelerator); true when the
  // page used it, and the caller then neither translates nor dispatches the message.
  bool TranslateKey(const MSG& message);

  BrowserHost* Host() { return mHost; } // the container, for tests

private:
  void OnTopDocumentComplete(const char16_t* url);
  void ReadParams();

  HWND mWindow;
  BrowserHost* mHost = nullptr;
  IBrowserEvents* mEvents = nullptr;
  std::vector<std::pair<WString, WString>> mParams; // as collected when the page completed
  // False once the view is gone: a page event's handler may destroy the view it came from.
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

// Initialises OLE on the calling (user-interface) thread once; later calls do nothing. True when
// OLE is ready on this thread.
bool InitializeBrowserThread();

} // namespace Zolva::Ui
