#include "launcher/ui/win32/browser/Win32BrowserView.h"

#include "launcher/ui/win32/browser/BrowserHost.h"
#include "launcher/ui/win32/browser/ParamList.h"

namespace Zolva::Ui {

bool InitializeBrowserThread() {
  // OLE stays initialised for the thread's life: pages come and go until the process ends.
  thread_local bool ready = false;
  if (!ready) ready = SUCCEEDED(OleInitialize(nullptr));
  return ready;
}

Win32BrowserView::Win32BrowserView(HWND window, int width, int height) : mWindow(window) {
  if (!InitializeBrowserThread()) return;
  mHost = BrowserHost::Create(window);
  if (mHost == nullptr) return;
  mHost->onTopDocumentComplete = [this](const char16_t* url) { OnTopDocumentComplete(url); };
  Resize(width, height);
}

Win32BrowserView::~Win32BrowserView() {
  *mAlive = false;
  if (mHost != nullptr) mHost->Destroy();
  mHost = nullptr;
}

Win32BrowserView* Win32BrowserView::Create(HWND window, int width, int height) {
  auto* view = new Win32BrowserView(window, width, height);
  if (view->Hosted()) return view;
  delete view;
  return nullptr;
}

void Win32BrowserView::SetEvents(IBrowserEvents* events) {
  mEvents = events;
  if (mHost != nullptr) mHost->events = events;
}

bool Win32BrowserView::Navigate(const char16_t* url) {
  if (mHost == nullptr || url == nullptr || url[0] == 0) return false;
  mParams.clear();
  // The view may be gone when this returns (a handler of BeforeNavigate2 may destroy it).
  return mHost->Navigate(reinterpret_cast<const wchar_t*>(url)) == 0;
}

WString Win32BrowserView::Location() {
  WString url;
  if (mHost != nullptr) mHost->GetLocationUrl(url);
  return url;
}

LoadState Win32BrowserView::State() {
  if (mHost == nullptr) return LoadState::Empty;
  switch (mHost->ReadyState()) {
    case READYSTATE_COMPLETE:
      return LoadState::Complete;
    case READYSTATE_INTERACTIVE:
    case READYSTATE_LOADED:
      return LoadState::Interactive;
    case READYSTATE_LOADING:
      return LoadState::Loading;
    default:
      return LoadState::Empty;
  }
}

void Win32BrowserView::Refresh() {
  if (mHost != nullptr) mHost->Refresh();
}

void Win32BrowserView::SetOption(PageOption option, bool enabled) {
  if (mHost == nullptr) return;
  switch (option) {
    case PageOption::ScrollBars:
      mHost->scrollBars = enabled;
      break;
    case PageOption::ContextMenu:
      mHost->contextMenu = enabled;
      break;
    case PageOption::ScriptErrors:
      // Script error dialogs never show; what goes off here is the page's own message boxes.
      mHost->scriptMessages = enabled;
      break;
    case PageOption::Accelerators:
      // The shell turns this off where pages run without ActiveX controls; the history keys
      // never navigate whatever the option.
      if (enabled)
        mHost->activeXRun = true;
      else
        mHost->DisableOption(u'a');
      break;
  }
}

void Win32BrowserView::ReadParams() {
  ParamList list;
  mHost->CollectElementValues(L"param", list);
  mParams = list.Pairs();
}

bool Win32BrowserView::CollectParams(Array<WString>& names, Array<WString>& values) {
  if (State() != LoadState::Complete) return false;
  // Read again: the page's scripts may have added params since it completed.
  ReadParams();
  for (const auto& [name, value] : mParams) {
    names.Add(name);
    values.Add(value);
  }
  return true;
}

void Win32BrowserView::OnTopDocumentComplete(const char16_t* url) {
  ReadParams();
  const std::shared_ptr<bool> alive = mAlive;
  const std::vector<std::pair<WString, WString>> found = mParams;
  for (const auto& [name, value] : found) {
    if (mEvents != nullptr) mEvents->OnParam(name.CStr(), value.CStr());
    if (!*alive) return;
  }
  if (mEvents != nullptr) mEvents->OnDocumentComplete(url, true);
}

void Win32BrowserView::Resize(int width, int height) {
  if (mHost != nullptr) mHost->Resize(width, height);
}

IOleInPlaceActiveObject* Win32BrowserView::ActiveObject() { return mHost != nullptr ? mHost->ActiveObject() : nullptr; }

bool Win32BrowserView::TranslateKey(const MSG& message) {
  IOleInPlaceActiveObject* active = ActiveObject();
  if (active == nullptr) return false;
  MSG copy = message;
  return active->TranslateAccelerator(&copy) == S_OK;
}

} // namespace Zolva::Ui
