#pragma once
// One hosted page on WebKitGTK. WebKit reports loads of the top document only; what happens in
// frames (and window.external calls) comes from the page bridge, a script injected at document
// start into every frame, as script messages. The view turns both into the port's page events.
#include "launcher/ui/UiPort.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _JSCValue JSCValue;
typedef struct _WebKitWebResource WebKitWebResource;

namespace Zolva::Ui {

class GtkBrowserView final : public IBrowserView {
public:
  // The page fills container (the page window's own GtkFixed) at width × height.
  GtkBrowserView(WindowId window, GtkWidget* container, WebKitWebContext* context, int width, int height);
  ~GtkBrowserView() override;
  GtkBrowserView(const GtkBrowserView&) = delete;
  GtkBrowserView& operator=(const GtkBrowserView&) = delete;

  WindowId Window() override { return mWindow; }
  void SetEvents(IBrowserEvents* events) override { mEvents = events; }
  bool Navigate(const char16_t* url) override;
  WString Location() override { return WString::FromUtf8(mLocation.c_str()); }
  LoadState State() override { return mState; }
  void Refresh() override;
  void SetOption(PageOption option, bool enabled) override;
  bool CollectParams(Array<WString>& names, Array<WString>& values) override;
  void Destroy() override { delete this; }

  GtkWidget* Widget();
  void Resize(int width, int height);
  std::function<void()> onDestroyed; // the backend stops sizing the view with its window
  // A new window the shell accepted: the page goes to the desktop's browser, as a page's own
  // new window leaves the embedded view elsewhere too.
  std::function<void(const std::string& uri)> onOpenOutside;

  // Signal handlers (WebKit's C callbacks reach these).
  bool OnDecidePolicy(WebKitPolicyDecision* decision, int type);
  void OnLoadChanged(int event);
  bool OnLoadFailed(const char* uri, int domain, int code);
  void OnScriptMessage(JSCValue* message);
  bool ScriptDialogsSuppressed() const { return !mScriptDialogs; }
  bool ContextMenuSuppressed() const { return !mContextMenu; }
  bool OnNewWindow(const char* uri);
  void OnResourceStarted(WebKitWebResource* resource);
  void OnFrameLoadFailed(const char* uri, int domain, int code);
  void OnKey(unsigned keyval);

private:
  void ApplyStyleSheets();

  WindowId mWindow;
  WebKitUserContentManager* mContent = nullptr;
  WebKitWebView* mView = nullptr;
  IBrowserEvents* mEvents = nullptr;
  std::string mLocation; // the committed top document
  std::string mFailed; // a top-document load already reported as failed
  LoadState mState = LoadState::Empty;
  bool mScrollBars = true;
  bool mContextMenu = true;
  bool mScriptDialogs = true;
  bool mAutoplay = true; // option 'a'
  std::set<std::string> mNavigations; // documents asked for since the top one started: frames
  bool mHistoryKey = false; // the last key was one the engine may turn into back or forward
  std::vector<std::pair<WString, WString>> mParams; // as the frames reported them
  // False once the view is gone: a page event's handler may destroy the view it came from.
  std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Zolva::Ui
