// window.external as the page sees it, and the ambient properties the control reads from its
// site through the same IDispatch.
#include "launcher/ui/win32/browser/BrowserHost.h"

#include <mshtmdid.h>

#include <cwchar>

namespace Zolva::Ui {

namespace {

struct ExternalName {
  const wchar_t* name;
  DISPID id;
};

// Names are case-sensitive: "IsMc" is a member the object does not have.
constexpr ExternalName kExternalNames[] = {
    {L"getNewMsg", kDispGetNewMsg},
    {L"getGsName", kDispGetGsName},
    {L"consoleMsg", kDispConsoleMsg},
    {L"ismc", kDispIsMc},
};

constexpr LONG kDownloadControl = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_NO_DLACTIVEXCTLS;

// The text the page passed first, whatever its type (as the page's String() would make it).
// False when the call brought no argument or it has no text form.
bool FirstArgumentText(const DISPPARAMS* params, VARIANT& text) {
  VariantInit(&text);
  if (params == nullptr || params->rgvarg == nullptr || params->cArgs == 0) return false;
  // The arguments are stored last first.
  VARIANT* first = &params->rgvarg[params->cArgs - 1];
  return SUCCEEDED(VariantChangeType(&text, first, 0, VT_BSTR)) && text.vt == VT_BSTR;
}

} // namespace

HRESULT BrowserHost::ExternalTable::GetTypeInfoCount(UINT* count) {
  if (count != nullptr) *count = 0;
  return S_FALSE;
}

HRESULT BrowserHost::ExternalTable::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info != nullptr) *info = nullptr;
  return S_FALSE;
}

HRESULT BrowserHost::ExternalTable::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
  // Only the member name is matched; named arguments are not part of this interface.
  for (UINT i = 0; i < count; i++) ids[i] = DISPID_UNKNOWN;
  if (names[0] == nullptr) return DISP_E_UNKNOWNNAME;
  for (const ExternalName& entry : kExternalNames) {
    if (std::wcscmp(names[0], entry.name) == 0) {
      ids[0] = entry.id;
      return S_OK;
    }
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT BrowserHost::OnExternal(DISPID id, DISPPARAMS* params, VARIANT* result) {
  switch (id) {
    case kDispGetNewMsg:
      if (events != nullptr) events->OnExternalCall(u"getNewMsg", nullptr);
      return S_OK;
    case kDispGetGsName:
    case kDispConsoleMsg: {
      // A call without its text fails in the page and sends nothing.
      VARIANT text;
      if (!FirstArgumentText(params, text)) {
        VariantClear(&text);
        return E_UNEXPECTED;
      }
      const char16_t* value = text.bstrVal != nullptr ? reinterpret_cast<const char16_t*>(text.bstrVal) : u"";
      IBrowserEvents* target = events;
      // The receiver may destroy this host; the text is ours until the call returns.
      if (target != nullptr) target->OnExternalCall(id == kDispGetGsName ? u"getGsName" : u"consoleMsg", value);
      VariantClear(&text);
      return S_OK;
    }
    case kDispIsMc:
      if (result == nullptr) return E_UNEXPECTED;
      VariantInit(result);
      result->vt = VT_BOOL;
      result->boolVal = VARIANT_TRUE;
      return S_OK;
    case kDispAmbientDownloadControl:
      if (result == nullptr) return E_UNEXPECTED;
      VariantInit(result);
      result->vt = VT_I4;
      result->lVal = activeXRun ? kDownloadControl : (kDownloadControl | DLCTL_NO_RUNACTIVEXCTLS);
      return S_OK;
    default:
      return DISP_E_PARAMNOTOPTIONAL;
  }
}

} // namespace Zolva::Ui
