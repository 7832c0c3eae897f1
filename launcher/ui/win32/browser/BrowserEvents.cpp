// DWebBrowserEvents2: the control's events, for the top document and for every frame, turned
// into the port's page events. The control calls on the user-interface thread, inside message
// dispatch; a handler may destroy the host, so nothing of it is touched after a handler ran.
#include "launcher/ui/win32/browser/BrowserHost.h"

#include <exdispid.h>
#include <servprov.h>

namespace Zolva::Ui {

namespace {

// The event arguments, stored last first; by-reference variants are followed.
class EventArguments {
public:
  explicit EventArguments(const DISPPARAMS* params) : mParams(params) {}
  UINT Count() const { return mParams != nullptr && mParams->rgvarg != nullptr ? mParams->cArgs : 0; }

  // The index-th argument as the event declares it (0 first).
  const VARIANT* At(UINT index) const {
    if (index >= Count()) return nullptr;
    const VARIANT* value = &mParams->rgvarg[Count() - 1 - index];
    if (value->vt == (VT_BYREF | VT_VARIANT)) value = value->pvarVal;
    return value;
  }
  const char16_t* Text(UINT index) const {
    const VARIANT* value = At(index);
    if (value == nullptr) return u"";
    BSTR text = nullptr;
    if (value->vt == VT_BSTR)
      text = value->bstrVal;
    else if (value->vt == (VT_BYREF | VT_BSTR) && value->pbstrVal != nullptr)
      text = *value->pbstrVal;
    return text != nullptr ? reinterpret_cast<const char16_t*>(text) : u"";
  }
  IDispatch* Dispatch(UINT index) const {
    const VARIANT* value = At(index);
    if (value == nullptr) return nullptr;
    if (value->vt == VT_DISPATCH) return value->pdispVal;
    if (value->vt == (VT_BYREF | VT_DISPATCH) && value->ppdispVal != nullptr) return *value->ppdispVal;
    return nullptr;
  }
  int Number(UINT index) const {
    const VARIANT* value = At(index);
    if (value == nullptr) return 0;
    if (value->vt == VT_I4) return int(value->lVal);
    if (value->vt == (VT_BYREF | VT_I4) && value->plVal != nullptr) return int(*value->plVal);
    return 0;
  }
  VARIANT_BOOL* Flag(UINT index) const {
    const VARIANT* value = At(index);
    return value != nullptr && value->vt == (VT_BYREF | VT_BOOL) ? value->pboolVal : nullptr;
  }

private:
  const DISPPARAMS* mParams;
};

bool SameObject(IUnknown* a, IUnknown* b) {
  if (a == nullptr || b == nullptr) return false;
  IUnknown* first = nullptr;
  IUnknown* second = nullptr;
  bool same = false;
  if (SUCCEEDED(a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&first))) &&
      SUCCEEDED(b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&second))))
    same = first != nullptr && first == second;
  if (first != nullptr) first->Release();
  if (second != nullptr) second->Release();
  return same;
}

// DWebBrowserEvents2 dispatch ids the system headers may lack.
constexpr DISPID kBeforeNavigate2 = 250;
constexpr DISPID kNavigateComplete2 = 252;
constexpr DISPID kDocumentComplete = 259;
constexpr DISPID kNavigateError = 271;
constexpr DISPID kNewWindow3 = 273;
constexpr DISPID kBeforeScriptExecute = 290;

} // namespace

HRESULT BrowserHost::EventSinkTable::GetTypeInfoCount(UINT* count) {
  if (count != nullptr) *count = 0;
  return S_FALSE;
}

HRESULT BrowserHost::EventSinkTable::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return S_FALSE;
}

// Every frame is a browser of its own; the top document's is the control itself.
bool BrowserHost::IsTopBrowser(IDispatch* browser) { return SameObject(browser, mBrowser2); }

// A document's window belongs to the browser that shows it: the control for the top document,
// a frame's own browser otherwise.
bool BrowserHost::IsTopWindow(IDispatch* window) {
  if (window == nullptr) return false;
  IServiceProvider* services = nullptr;
  if (FAILED(window->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services))) || services == nullptr)
    return false;
  IWebBrowser2* browser = nullptr;
  const bool top =
      SUCCEEDED(services->QueryService(IID_IWebBrowserApp, IID_IWebBrowser2, reinterpret_cast<void**>(&browser))) &&
      SameObject(browser, mBrowser2);
  if (browser != nullptr) browser->Release();
  services->Release();
  return top;
}

HRESULT BrowserHost::OnEvent(DISPID id, DISPPARAMS* params) {
  IBrowserEvents* target = events;
  if (target == nullptr) return S_OK;
  const EventArguments arguments(params);
  switch (id) {
    case kBeforeNavigate2: { // pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel
      if (arguments.Count() < 7) break;
      VARIANT_BOOL* cancel = arguments.Flag(6);
      if (!target->OnBeforeNavigate(arguments.Text(1), IsTopBrowser(arguments.Dispatch(0))) && cancel != nullptr)
        *cancel = VARIANT_TRUE;
      break;
    }
    case kNavigateComplete2: // pDisp, URL
      if (arguments.Count() < 2) break;
      target->OnNavigateComplete(arguments.Text(1), IsTopBrowser(arguments.Dispatch(0)));
      break;
    case kDocumentComplete: { // pDisp, URL
      if (arguments.Count() < 2) break;
      const bool top = IsTopBrowser(arguments.Dispatch(0));
      if (top && onTopDocumentComplete) {
        // The owner reads the page's params first, then reports the document.
        const std::function<void(const char16_t*)> complete = onTopDocumentComplete;
        complete(arguments.Text(1));
      } else {
        target->OnDocumentComplete(arguments.Text(1), top);
      }
      break;
    }
    case kNavigateError: // pDisp, URL, Frame, StatusCode, Cancel
      if (arguments.Count() < 5) break;
      target->OnNavigateError(arguments.Text(1), IsTopBrowser(arguments.Dispatch(0)), arguments.Number(3));
      break;
    case kBeforeScriptExecute: // pDispWindow
      if (arguments.Count() < 1) break;
      target->OnBeforeScriptExecute(IsTopWindow(arguments.Dispatch(0)));
      break;
    case kNewWindow3: { // ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl
      if (arguments.Count() < 5) break;
      VARIANT_BOOL* cancel = arguments.Flag(1);
      if (!target->OnNewWindow(arguments.Text(4)) && cancel != nullptr) *cancel = VARIANT_TRUE;
      break;
    }
    default:
      break;
  }
  return S_OK;
}

} // namespace Zolva::Ui
