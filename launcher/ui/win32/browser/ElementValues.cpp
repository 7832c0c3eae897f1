// collectElementValues: the name and value attributes of every element with a tag name, in the
// top document and then in its frames, level by level as deep as they go. A frame from another
// origin denies its document to the parent; it is reached through its own browser instead.
#include "launcher/ui/win32/browser/BrowserHost.h"
#include "launcher/ui/win32/browser/ParamList.h"

#include <mshtml.h>
#include <servprov.h>

namespace Zolva::Ui {

namespace {

// Each document visits at most this many of its frames, and each visited frame's document again
// visits at most this many, so two nesting levels reach up to 5 + 25 frames.
constexpr long kFramesPerLevel = 5;

// Releases and nulls the pointer, so calling it again on the same variable, or on one never set,
// does nothing.
template <typename T>
void ReleaseOf(T*& pointer) {
  if (pointer != nullptr) pointer->Release();
  pointer = nullptr;
}

// The variant holds only an integer, so callers never need VariantClear on it.
VARIANT IndexVariant(long index) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = index;
  return value;
}

// An attribute's text when it is a string; false otherwise.
bool StringAttribute(IHTMLElement* element, const wchar_t* name, BSTR& text) {
  // Starts null, so callers may free text whatever the result; SysFreeString and SysStringLen both
  // accept null.
  text = nullptr;
  BSTR attribute = SysAllocString(name);
  if (attribute == nullptr) return false;
  VARIANT value;
  VariantInit(&value);
  // A missing attribute and one that is not a string, such as a number, both count as not found.
  const bool found = SUCCEEDED(element->getAttribute(attribute, 0, &value)) && value.vt == VT_BSTR;
  SysFreeString(attribute);
  if (found) {
    text = value.bstrVal; // the caller frees it
    return true;
  }
  // Frees any non-string value that came back.
  VariantClear(&value);
  return false;
}

void CollectFromElements(IHTMLDocument2* document, const wchar_t* tag, ParamList& into) {
  IHTMLElementCollection* all = nullptr;
  if (FAILED(document->get_all(&all)) || all == nullptr) return;
  VARIANT tagName;
  VariantInit(&tagName);
  tagName.vt = VT_BSTR;
  tagName.bstrVal = SysAllocString(tag);
  IDispatch* taggedDispatch = nullptr;
  // Narrows the all collection to elements with this tag name; a failed allocation leaves
  // taggedDispatch null, and the function returns below.
  if (tagName.bstrVal != nullptr) all->tags(tagName, &taggedDispatch);
  VariantClear(&tagName);
  ReleaseOf(all);
  IHTMLElementCollection* tagged = nullptr;
  if (taggedDispatch != nullptr)
    taggedDispatch->QueryInterface(IID_IHTMLElementCollection, reinterpret_cast<void**>(&tagged));
  ReleaseOf(taggedDispatch);
  if (tagged == nullptr) return;
  long count = 0;
  // count stays 0 if get_length fails, so nothing is read.
  tagged->get_length(&count);
  for (long i = 0; i < count && !into.Full(); i++) {
    VARIANT index = IndexVariant(i);
    VARIANT none;
    VariantInit(&none);
    IDispatch* item = nullptr;
    // With an integer first argument and an empty second, item returns the element at position i.
    if (FAILED(tagged->item(index, none, &item)) || item == nullptr) continue;
    IHTMLElement* element = nullptr;
    item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&element));
    ReleaseOf(item);
    if (element == nullptr) continue;
    BSTR name = nullptr;
    // Only elements with a string name are kept; a missing value becomes empty text, so name="a"
    // with no value adds the pair ("a", "").
    if (StringAttribute(element, L"name", name)) {
      BSTR value = nullptr;
      StringAttribute(element, L"value", value);
      into.Add(reinterpret_cast<const char16_t*>(name != nullptr ? name : L""), SysStringLen(name),
               reinterpret_cast<const char16_t*>(value != nullptr ? value : L""), SysStringLen(value));
      SysFreeString(value);
      SysFreeString(name);
    }
    ReleaseOf(element);
  }
  ReleaseOf(tagged);
}

// The document shown in a frame's window; for a frame from another origin, through the
// frame's own browser.
IHTMLDocument2* FrameDocument(IHTMLWindow2* window) {
  IHTMLDocument2* document = nullptr;
  // A same-origin frame hands over its document directly.
  if (SUCCEEDED(window->get_document(&document)) && document != nullptr) return document;
  document = nullptr;
  IServiceProvider* services = nullptr;
  if (FAILED(window->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services))) || services == nullptr)
    return nullptr;
  IWebBrowser2* browser = nullptr;
  // Otherwise the frame window's service provider yields the browser that shows it, and that
  // browser's Document is used instead.
  services->QueryService(IID_IWebBrowserApp, IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
  ReleaseOf(services);
  if (browser == nullptr) return nullptr;
  IDispatch* shown = nullptr;
  browser->get_Document(&shown);
  ReleaseOf(browser);
  if (shown == nullptr) return nullptr;
  shown->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
  ReleaseOf(shown);
  return document;
}

void CollectFromDocument(IHTMLDocument2* document, const wchar_t* tag, ParamList& into) {
  // Works depth first: the document's own elements come first, then frame 0 and all frames below
  // it, before frame 1.
  CollectFromElements(document, tag, into);
  IHTMLFramesCollection2* frames = nullptr;
  if (FAILED(document->get_frames(&frames)) || frames == nullptr) return;
  long count = 0;
  frames->get_length(&count);
  // Stops at the frame limit or once the list is full; a frame whose window or document cannot be
  // had is skipped.
  for (long i = 0; i < count && i < kFramesPerLevel && !into.Full(); i++) {
    VARIANT index = IndexVariant(i);
    VARIANT entry;
    VariantInit(&entry);
    if (FAILED(frames->item(&index, &entry))) continue;
    IHTMLWindow2* window = nullptr;
    if (entry.vt == VT_DISPATCH && entry.pdispVal != nullptr)
      entry.pdispVal->QueryInterface(IID_IHTMLWindow2, reinterpret_cast<void**>(&window));
    VariantClear(&entry);
    if (window == nullptr) continue;
    IHTMLDocument2* frameDocument = FrameDocument(window);
    ReleaseOf(window);
    if (frameDocument == nullptr) continue;
    CollectFromDocument(frameDocument, tag, into);
    ReleaseOf(frameDocument);
  }
  ReleaseOf(frames);
}

} // namespace

void BrowserHost::CollectElementValues(const wchar_t* tag, ParamList& into) {
  // Without a browser or a tag, into is left unchanged.
  if (mBrowser2 == nullptr || tag == nullptr) return;
  IDispatch* shown = nullptr;
  if (FAILED(mBrowser2->get_Document(&shown)) || shown == nullptr) return;
  IHTMLDocument2* document = nullptr;
  shown->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
  ReleaseOf(shown);
  if (document == nullptr) return;
  CollectFromDocument(document, tag, into);
  ReleaseOf(document);
}

} // namespace Zolva::Ui
