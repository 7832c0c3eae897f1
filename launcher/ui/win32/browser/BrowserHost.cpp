// The container's life, its identities and the OLE site and frame tables.
#include "launcher/ui/win32/browser/BrowserHost.h"

#include <new>

namespace Zolva::Ui {

namespace {

// Caps how many characters GetLocationUrl keeps: a 1500-character location comes back as its first
// 1024, a 30-character one whole.
constexpr int kLocationLimit = 1024;

} // namespace

// Each table keeps a pointer back to this host, so its calls and its shared QueryInterface reach
// the same object; the tables are members, so the pointers the control holds stay valid until
// Destroy deletes the host.
BrowserHost::BrowserHost(HWND window) : mWindow(window) {
  mClientSite.host = this;
  mInPlaceSite.host = this;
  mInPlaceFrame.host = this;
  mUiHandler.host = this;
  mShowUi.host = this;
  mExternal.host = this;
  mEventSink.host = this;
  mCommandTarget.host = this;
}

BrowserHost::~BrowserHost() = default;

// The destructor is private, so Destroy is the only way to free a host; here it also releases
// whatever Embed got before failing.
BrowserHost* BrowserHost::Create(HWND window) {
  if (window == nullptr) return nullptr;
  auto* host = new (std::nothrow) BrowserHost(window);
  if (host == nullptr) return nullptr;
  if (!host->Embed()) {
    host->Destroy();
    return nullptr;
  }
  // Without the event connection the page still shows; only its events are missing.
  host->Connect();
  return host;
}

// The client site is set before DoVerb, because the in-place activation asks that site for its
// window and rectangle. The control's size is then set to the client rectangle, whose origin is
// 0,0, so right and bottom are the width and height.
bool BrowserHost::Embed() {
  IClassFactory* factory = nullptr;
  if (FAILED(CoGetClassObject(CLSID_WebBrowser, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, nullptr,
                              IID_IClassFactory, reinterpret_cast<void**>(&factory))))
    return false;
  const HRESULT made = factory->CreateInstance(nullptr, IID_IOleObject, reinterpret_cast<void**>(&mBrowser));
  factory->Release();
  if (FAILED(made) || mBrowser == nullptr) {
    mBrowser = nullptr;
    return false;
  }
  // A failure from here on leaves mBrowser set; Create's Destroy then closes and releases it.
  if (FAILED(mBrowser->SetClientSite(&mClientSite))) return false;
  mBrowser->SetHostNames(L"My Host Name", nullptr);
  OleSetContainedObject(mBrowser, TRUE);
  RECT rect{};
  GetClientRect(mWindow, &rect);
  if (FAILED(mBrowser->DoVerb(OLEIVERB_SHOW, nullptr, &mClientSite, 0, mWindow, &rect))) return false;
  if (FAILED(mBrowser->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&mBrowser2))) ||
      mBrowser2 == nullptr) {
    mBrowser2 = nullptr;
    return false;
  }
  mBrowser2->put_Left(0);
  mBrowser2->put_Top(0);
  mBrowser2->put_Width(rect.right);
  mBrowser2->put_Height(rect.bottom);
  // Optional: when the control lacks it, ActiveObject answers none and the host still works.
  if (FAILED(mBrowser->QueryInterface(IID_IOleInPlaceActiveObject, reinterpret_cast<void**>(&mActiveObject))))
    mActiveObject = nullptr;
  return true;
}

// The cookie Advise returns is what Destroy hands to Unadvise; on any failure mEventPoint is left
// null, so Destroy skips the Unadvise.
void BrowserHost::Connect() {
  IConnectionPointContainer* points = nullptr;
  if (FAILED(mBrowser->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points))) ||
      points == nullptr)
    return;
  if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &mEventPoint)) && mEventPoint != nullptr) {
    if (FAILED(mEventPoint->Advise(&mEventSink, &mEventCookie))) {
      mEventPoint->Release();
      mEventPoint = nullptr;
    }
  } else {
    mEventPoint = nullptr;
  }
  points->Release();
}

void BrowserHost::Destroy() {
  // Nothing reaches the owner while the control goes.
  events = nullptr;
  onTopDocumentComplete = nullptr;
  // The event connection is cut before the control is closed, so no event arrives at a sink whose
  // owner has let go.
  if (mEventPoint != nullptr) {
    mEventPoint->Unadvise(mEventCookie);
    mEventPoint->Release();
    mEventPoint = nullptr;
  }
  if (mActiveObject != nullptr) mActiveObject->Release();
  mActiveObject = nullptr;
  if (mBrowser2 != nullptr) mBrowser2->Release();
  mBrowser2 = nullptr;
  if (mBrowser != nullptr) {
    mBrowser->Close(OLECLOSE_NOSAVE);
    // The control must not call back into a freed site.
    mBrowser->SetClientSite(nullptr);
    mBrowser->Release();
    mBrowser = nullptr;
  }
  // The host is gone after this line; callers must not use the pointer again.
  delete this;
}

int BrowserHost::Navigate(const wchar_t* url) {
  if (mBrowser == nullptr) return -1;
  if (mBrowser2 == nullptr) return -5;
  VARIANT target;
  VariantInit(&target);
  target.vt = VT_BSTR;
  target.bstrVal = SysAllocString(url != nullptr ? url : L"");
  if (target.bstrVal == nullptr) return -6;
  // An empty VARIANT for each optional argument of Navigate2 (flags, target frame, post data,
  // headers).
  VARIANT none;
  VariantInit(&none);
  // The control reports BeforeNavigate2 from inside this call; its handler may destroy this
  // host, so nothing of it is touched afterwards.
  const HRESULT result = mBrowser2->Navigate2(&target, &none, &none, &none, &none);
  // target is a local, so freeing its string here is still allowed after the handler may have
  // destroyed the host.
  VariantClear(&target);
  return SUCCEEDED(result) ? 0 : -7;
}

// Without a control, or when the query fails, the state is READYSTATE_UNINITIALIZED, so
// IsDocumentComplete answers false.
READYSTATE BrowserHost::ReadyState() {
  READYSTATE state = READYSTATE_UNINITIALIZED;
  if (mBrowser2 == nullptr || FAILED(mBrowser2->get_ReadyState(&state))) return READYSTATE_UNINITIALIZED;
  return state;
}

bool BrowserHost::GetLocationUrl(WString& url) {
  // Cleared first, so a false answer always leaves url empty.
  url = WString();
  BSTR location = nullptr;
  if (mBrowser2 == nullptr || FAILED(mBrowser2->get_LocationURL(&location)) || location == nullptr) return false;
  const UINT length = SysStringLen(location);
  const int kept = length < UINT(kLocationLimit) ? int(length) : kLocationLimit;
  url = WString(reinterpret_cast<const char16_t*>(location), kept);
  SysFreeString(location);
  return true;
}

void BrowserHost::Refresh() {
  if (mBrowser2 == nullptr) return;
  mBrowser2->Refresh();
  mBrowser2->Stop();
}

// Negative sizes become 0: Resize(-5, 300) gives width 0 and height 300.
void BrowserHost::Resize(int width, int height) {
  if (mBrowser2 == nullptr) return;
  mBrowser2->put_Width(width > 0 ? width : 0);
  mBrowser2->put_Height(height > 0 ? height : 0);
}

// Each known letter only turns an option off; unknown letters change nothing.
void BrowserHost::DisableOption(char16_t letter) {
  switch (letter) {
    case u's':
      scrollBars = false;
      break;
    case u'a': {
      activeXRun = false;
      // The control reads the download-control ambient property again for its next page.
      IOleControl* control = nullptr;
      if (mBrowser != nullptr &&
          SUCCEEDED(mBrowser->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&control))) &&
          control != nullptr) {
        // OnExternal then answers the download-control property with DLCTL_NO_RUNACTIVEXCTLS
        // added.
        control->OnAmbientPropertyChange(kDispAmbientDownloadControl);
        control->Release();
      }
      break;
    }
    case u'm':
      scriptMessages = false;
      break;
    case u'c':
      contextMenu = false;
      break;
    default:
      break;
  }
}

// IUnknown answers the client-site table, so every table's QueryInterface gives the same IUnknown
// pointer for the object. A plain IDispatch query gets window.external; the event sink is reached
// only under the DWebBrowserEvents2 id. No reference is added, since the counts stay fixed at 1.
HRESULT BrowserHost::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite))
    *object = static_cast<IOleClientSite*>(&mClientSite);
  else if (IsEqualIID(riid, IID_IOleInPlaceSite))
    *object = static_cast<IOleInPlaceSite*>(&mInPlaceSite);
  else if (IsEqualIID(riid, IID_IDocHostUIHandler))
    *object = static_cast<IDocHostUIHandler*>(&mUiHandler);
  else if (IsEqualIID(riid, __uuidof(IDocHostShowUI))) // its IID is not in the import libraries
    *object = static_cast<IDocHostShowUI*>(&mShowUi);
  else if (IsEqualIID(riid, IID_IDispatch))
    *object = static_cast<IDispatch*>(&mExternal);
  else if (IsEqualIID(riid, DIID_DWebBrowserEvents2))
    *object = static_cast<IDispatch*>(&mEventSink);
  else if (IsEqualIID(riid, IID_IOleCommandTarget))
    *object = static_cast<IOleCommandTarget*>(&mCommandTarget);
  else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  return S_OK;
}

// ---- IOleClientSite ----

HRESULT BrowserHost::ClientSiteTable::GetContainer(IOleContainer** container) {
  // The host offers no container; the out pointer is cleared so the caller never reads garbage.
  if (container != nullptr) *container = nullptr;
  return E_NOINTERFACE;
}

// ---- IOleInPlaceSite ----

HRESULT BrowserHost::InPlaceSiteTable::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = host->mWindow;
  return S_OK;
}

// The control is placed and clipped to the whole client rectangle of the host window, with the
// in-place frame table as its frame, no document window and no accelerator table.
HRESULT BrowserHost::InPlaceSiteTable::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                                        LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  if (frame != nullptr) *frame = &host->mInPlaceFrame;
  if (document != nullptr) *document = nullptr;
  RECT rect{};
  GetClientRect(host->mWindow, &rect);
  if (position != nullptr) *position = rect;
  if (clip != nullptr) *clip = rect;
  if (info != nullptr) {
    info->fMDIApp = FALSE;
    info->hwndFrame = host->mWindow;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
  }
  return S_OK;
}

// Whatever rectangle the control asks for is granted as both its position and its clip; the answer
// is S_OK even when there is no control to move.
HRESULT BrowserHost::InPlaceSiteTable::OnPosRectChange(LPCRECT position) {
  if (position == nullptr) return E_INVALIDARG;
  IOleInPlaceObject* placed = nullptr;
  if (host->mBrowser != nullptr &&
      SUCCEEDED(host->mBrowser->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&placed))) &&
      placed != nullptr) {
    placed->SetObjectRects(position, position);
    placed->Release();
  }
  return S_OK;
}

// ---- IOleInPlaceFrame ----

HRESULT BrowserHost::InPlaceFrameTable::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = host->mWindow;
  return S_OK;
}

} // namespace Zolva::Ui
