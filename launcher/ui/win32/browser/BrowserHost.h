#pragma once
// The container of one WebBrowser control: the container-side COM interfaces the control asks
// for, the presentation policies (scroll bars, context menu, the page's message boxes, ActiveX),
// window.external, and the control's events turned into the port's page events.
//
// Every table except the in-place frame answers QueryInterface for the whole object; the frame
// is reached only through GetWindowContext. AddRef and Release do nothing and return 1: the
// owner (Win32BrowserView) ends the host's life with Destroy, never a reference count.
#include <windows.h>
#include <ole2.h>

#include <docobj.h>
#include <exdisp.h>
#include <mshtmhst.h>

#include "Common/WString.h"
#include "launcher/ui/UiPort.h"

#include <functional>

namespace Zolva::Ui {

class ParamList;

// Dispatch ids of window.external (and the ambient property the control asks for).
inline constexpr DISPID kDispGetNewMsg = 8000;
inline constexpr DISPID kDispGetGsName = 8001;
inline constexpr DISPID kDispConsoleMsg = 8002;
inline constexpr DISPID kDispIsMc = 8003;
inline constexpr DISPID kDispAmbientDownloadControl = -5512; // DISPID_AMBIENT_DLCONTROL

class BrowserHost {
public:
  // Makes the control in window at the window's client rectangle; none when that fails.
  static BrowserHost* Create(HWND window);
  // Closes the control without saving, releases it and frees the host.
  void Destroy();

  // 0 on success; -1 without a control, -5 when it has no IWebBrowser2, -6 when the URL cannot
  // be allocated, -7 when the control refuses the navigation.
  int Navigate(const wchar_t* url);
  READYSTATE ReadyState();
  bool IsDocumentComplete() { return ReadyState() == READYSTATE_COMPLETE; }
  // The control's location, at most 1024 characters; false when there is none.
  bool GetLocationUrl(WString& url);
  void Refresh(); // Refresh, then Stop
  void Resize(int width, int height);
  IOleInPlaceActiveObject* ActiveObject() { return mActiveObject; }
  // 's' scroll bars, 'a' ActiveX run, 'm' the page's message boxes, 'c' context menu.
  void DisableOption(char16_t letter);
  // name/value pairs of the tag's elements in the top document and its frames.
  void CollectElementValues(const wchar_t* tag, ParamList& into);

  IWebBrowser2* Browser() { return mBrowser2; }
  HWND Window() const { return mWindow; }
  IOleClientSite* ClientSite() { return &mClientSite; }

  // Where the page's events go (may be none).
  IBrowserEvents* events = nullptr;
  // When set, the top document's completion comes here instead of to events (the owner reads
  // the page's params before it reports the document).
  std::function<void(const char16_t* url)> onTopDocumentComplete;

  bool scrollBars = true;
  bool activeXRun = true;
  bool scriptMessages = true;
  bool contextMenu = true;

  // The one QueryInterface of the object's tables.
  HRESULT QueryInterface(REFIID riid, void** object);

private:
  explicit BrowserHost(HWND window);
  ~BrowserHost();
  bool Embed();
  void Connect();
  bool IsTopBrowser(IDispatch* browser);
  bool IsTopWindow(IDispatch* window);
  HRESULT OnEvent(DISPID id, DISPPARAMS* params);
  HRESULT OnExternal(DISPID id, DISPPARAMS* params, VARIANT* result);

  // The tables. Each forwards to the host; AddRef and Release answer 1.
#define ZOLVA_SHARED_UNKNOWN                                                      \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override { \
    return host->QueryInterface(riid, object);                                    \
  }                                                                               \
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }                         \
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  struct ClientSiteTable final : IOleClientSite {
    BrowserHost* host;
    ZOLVA_SHARED_UNKNOWN
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
  };

  struct InPlaceSiteTable final : IOleInPlaceSite {
    BrowserHost* host;
    ZOLVA_SHARED_UNKNOWN
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                               LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT position) override;
  };

  // Not part of the object: its own QueryInterface answers nothing.
  struct InPlaceFrameTable final : IOleInPlaceFrame {
    BrowserHost* host;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
      if (object != nullptr) *object = nullptr;
      return E_NOTIMPL;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return E_NOTIMPL; }
  };

  struct UiHandlerTable final : IDocHostUIHandler {
    BrowserHost* host;
    ZOLVA_SHARED_UNKNOWN
    HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override;
    HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override;
    HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                     IOleInPlaceUIWindow*) override {
      return S_OK;
    }
    HRESULT STDMETHODCALLTYPE HideUI() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UpdateUI() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG message, const GUID*, DWORD) override;
    HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* key, DWORD) override;
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget** target) override;
    HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) override;
    HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override;
    HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject** out) override;
  };

  struct ShowUiTable final : IDocHostShowUI {
    BrowserHost* host;
    ZOLVA_SHARED_UNKNOWN
    HRESULT STDMETHODCALLTYPE ShowMessage(HWND, LPOLESTR, LPOLESTR, DWORD, LPOLESTR, DWORD, LRESULT* result) override;
    HRESULT STDMETHODCALLTYPE ShowHelp(HWND, LPOLESTR, UINT, DWORD, POINT, IDispatch*) override { return S_FALSE; }
  };

  // window.external, and the ambient properties the control reads from its site.
  struct ExternalTable final : IDispatch {
    BrowserHost* host;
    ZOLVA_SHARED_UNKNOWN
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                     UINT*) override {
      return host->OnExternal(id, params, result);
    }
  };

  // DWebBrowserEvents2.
  struct EventSinkTable final : IDispatch {
    BrowserHost* host;
    ZOLVA_SHARED_UNKNOWN
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
      return host->OnEvent(id, params);
    }
  };

  struct CommandTargetTable final : IOleCommandTarget {
    BrowserHost* host;
    ZOLVA_SHARED_UNKNOWN
    HRESULT STDMETHODCALLTYPE QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Exec(const GUID*, DWORD command, DWORD, VARIANT*, VARIANT* result) override;
  };
#undef ZOLVA_SHARED_UNKNOWN

  IOleObject* mBrowser = nullptr;
  ClientSiteTable mClientSite;
  InPlaceSiteTable mInPlaceSite;
  InPlaceFrameTable mInPlaceFrame;
  HWND mWindow;
  UiHandlerTable mUiHandler;
  ShowUiTable mShowUi;
  ExternalTable mExternal;
  EventSinkTable mEventSink;
  CommandTargetTable mCommandTarget;
  IWebBrowser2* mBrowser2 = nullptr;
  IOleInPlaceActiveObject* mActiveObject = nullptr;
  IConnectionPoint* mEventPoint = nullptr;
  DWORD mEventCookie = 0;
};

} // namespace Zolva::Ui
