// The presentation policies the control asks its container about: context menu, host flags,
// keys, the page's message boxes and script errors.
#include "launcher/ui/win32/browser/BrowserHost.h"

namespace Zolva::Ui {

namespace {

// Keys the control would turn into history moves: the page never goes back or forward from the
// keyboard, while the keys still reach its controls through normal dispatch.
bool IsHistoryKey(const MSG& message) {
  if (message.message == WM_KEYDOWN)
    return message.wParam == VK_BACK || message.wParam == VK_LEFT || message.wParam == VK_RIGHT ||
           message.wParam == VK_BROWSER_BACK || message.wParam == VK_BROWSER_FORWARD;
  // Alt+Left and Alt+Right arrive as system keys.
  if (message.message == WM_SYSKEYDOWN) return message.wParam == VK_LEFT || message.wParam == VK_RIGHT;
  return false;
}

} // namespace

// ---- IDocHostUIHandler ----

HRESULT BrowserHost::UiHandlerTable::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
  return host->contextMenu ? S_FALSE : S_OK;
}

HRESULT BrowserHost::UiHandlerTable::GetHostInfo(DOCHOSTUIINFO* info) {
  if (info == nullptr) return E_POINTER;
  // The structure's own size on this build (20 bytes on 32-bit Windows).
  info->cbSize = sizeof(DOCHOSTUIINFO);
  info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | (host->scrollBars ? 0 : DOCHOSTUIFLAG_SCROLL_NO);
  info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  return S_OK;
}

HRESULT BrowserHost::UiHandlerTable::TranslateAccelerator(LPMSG message, const GUID*, DWORD) {
  return message != nullptr && IsHistoryKey(*message) ? S_OK : S_FALSE;
}

HRESULT BrowserHost::UiHandlerTable::GetOptionKeyPath(LPOLESTR* key, DWORD) {
  if (key != nullptr) *key = nullptr;
  return S_FALSE;
}

HRESULT BrowserHost::UiHandlerTable::GetDropTarget(IDropTarget*, IDropTarget** target) {
  if (target != nullptr) *target = nullptr;
  return S_FALSE;
}

HRESULT BrowserHost::UiHandlerTable::GetExternal(IDispatch** external) {
  if (external == nullptr) return E_POINTER;
  *external = &host->mExternal;
  return S_OK;
}

HRESULT BrowserHost::UiHandlerTable::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) {
  if (out != nullptr) *out = nullptr;
  return S_FALSE;
}

HRESULT BrowserHost::UiHandlerTable::FilterDataObject(IDataObject*, IDataObject** out) {
  if (out != nullptr) *out = nullptr;
  return S_FALSE;
}

// ---- IDocHostShowUI: the engine asks here first before it shows a page's message box ----

HRESULT BrowserHost::ShowUiTable::ShowMessage(HWND, LPOLESTR, LPOLESTR, DWORD type, LPOLESTR, DWORD, LRESULT* result) {
  if (host->scriptMessages) return S_FALSE;
  // Shown to nobody: alert goes on, a question counts as declined.
  if (result != nullptr) *result = (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
  return S_OK;
}

// ---- IOleCommandTarget ----

HRESULT BrowserHost::CommandTargetTable::Exec(const GUID*, DWORD command, DWORD, VARIANT*, VARIANT* result) {
  switch (command) {
    case OLECMDID_SHOWSCRIPTERROR:
      // Keep running the page's scripts, and show no error dialog.
      if (result != nullptr) {
        result->vt = VT_BOOL;
        result->boolVal = VARIANT_TRUE;
      }
      return S_OK;
    case OLECMDID_SHOWMESSAGE:
      return host->scriptMessages ? OLECMDERR_E_UNKNOWNGROUP : S_OK;
    default:
      return OLECMDERR_E_UNKNOWNGROUP;
  }
}

} // namespace Zolva::Ui
