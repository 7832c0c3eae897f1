#pragma once
// A real WebBrowser control in a real top-level window for the page host's tests, and a record
// of the page events it reports.
#include "launcher/ui/win32/browser/BrowserHost.h"
#include "launcher/ui/win32/browser/Win32BrowserView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ZolvaTest {

using namespace Zolva::Ui;

inline std::string Narrow(const char16_t* text) {
  if (text == nullptr) return "-";
  std::string out;
  for (; *text != 0; text++) out.push_back(*text < 128 ? char(*text) : '?');
  return out;
}

// Every page event as one line; frames told apart from the top document.
struct EventRecord : IBrowserEvents {
  std::vector<std::string> lines;
  std::string refuse; // a URL whose navigation or new window is refused
  std::function<void()> onBefore; // runs inside OnBeforeNavigate
  static const char* Where(bool top) { return top ? "top" : "frame"; }
  bool OnBeforeNavigate(const char16_t* url, bool top) override {
    lines.push_back(std::string("before ") + Where(top) + " " + Narrow(url));
    const bool go = refuse != Narrow(url);
    if (onBefore) onBefore();
    return go;
  }
  void OnNavigateComplete(const char16_t* url, bool top) override {
    lines.push_back(std::string("navigated ") + Where(top) + " " + Narrow(url));
  }
  void OnDocumentComplete(const char16_t* url, bool top) override {
    lines.push_back(std::string("complete ") + Where(top) + " " + Narrow(url));
  }
  void OnNavigateError(const char16_t* url, bool top, int status) override {
    lines.push_back(std::string("error ") + Where(top) + " " + Narrow(url) + " " + std::to_string(status));
  }
  void OnBeforeScriptExecute(bool top) override { lines.push_back(std::string("scripts ") + Where(top)); }
  bool OnNewWindow(const char16_t* url) override {
    lines.push_back("new window " + Narrow(url));
    return refuse != Narrow(url);
  }
  void OnParam(const char16_t* name, const char16_t* value) override {
    lines.push_back("param " + Narrow(name) + "=" + Narrow(value));
  }
  void OnExternalCall(const char16_t* name, const char16_t* argument) override {
    lines.push_back("call " + Narrow(name) + " " + Narrow(argument));
  }
  bool HasPrefix(const std::string& prefix) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }
};

// A top-level window of the page class with a hosted control.
class HostWindow {
public:
  HostWindow(int width = 640, int height = 480) {
    static const wchar_t* const kClass = L"Zolva Web Window";
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    RegisterClassExW(&windowClass); // a second registration fails harmlessly
    RECT rect{0, 0, width, height};
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    window = CreateWindowExW(0, kClass, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, rect.right - rect.left,
                             rect.bottom - rect.top, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window != nullptr) view = Win32BrowserView::Create(window, width, height);
  }
  ~HostWindow() {
    if (view != nullptr) view->Destroy();
    if (window != nullptr) DestroyWindow(window);
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  BrowserHost& Host() { return *view->Host(); }

  HWND window = nullptr;
  Win32BrowserView* view = nullptr;
};

// The arguments of a dispatch call or event, declared order in, dispatch order (last first) out.
class DispatchArguments {
public:
  DispatchArguments() { mInner.reserve(16); }
  ~DispatchArguments() {
    for (VARIANT& value : mInner) VariantClear(&value);
    for (BSTR text : mTexts) SysFreeString(text);
  }
  DispatchArguments& Dispatch(IDispatch* object) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_DISPATCH;
    value.pdispVal = object;
    mOuter.push_back(value);
    return *this;
  }
  DispatchArguments& DispatchRef(IDispatch** object) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BYREF | VT_DISPATCH;
    value.ppdispVal = object;
    mOuter.push_back(value);
    return *this;
  }
  // A by-reference variant holding text (URLs, frame names).
  DispatchArguments& TextRef(const wchar_t* text) {
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_BSTR;
    inner.bstrVal = SysAllocString(text);
    mInner.push_back(inner);
    return Ref(mInner.back());
  }
  DispatchArguments& NumberRef(long number) {
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_I4;
    inner.lVal = number;
    mInner.push_back(inner);
    return Ref(mInner.back());
  }
  DispatchArguments& EmptyRef() {
    VARIANT inner;
    VariantInit(&inner);
    mInner.push_back(inner);
    return Ref(mInner.back());
  }
  DispatchArguments& Text(const wchar_t* text) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(text);
    mTexts.push_back(value.bstrVal);
    mOuter.push_back(value);
    return *this;
  }
  DispatchArguments& Number(long number) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = number;
    mOuter.push_back(value);
    return *this;
  }
  DispatchArguments& Flag(VARIANT_BOOL* flag) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BYREF | VT_BOOL;
    value.pboolVal = flag;
    mOuter.push_back(value);
    return *this;
  }
  DISPPARAMS* Params() {
    mReversed.assign(mOuter.rbegin(), mOuter.rend());
    mParams.rgvarg = mReversed.empty() ? nullptr : mReversed.data();
    mParams.cArgs = UINT(mReversed.size());
    return &mParams;
  }

private:
  DispatchArguments& Ref(VARIANT& inner) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BYREF | VT_VARIANT;
    value.pvarVal = &inner;
    mOuter.push_back(value);
    return *this;
  }
  std::vector<VARIANT> mInner;
  std::vector<VARIANT> mOuter;
  std::vector<VARIANT> mReversed;
  std::vector<BSTR> mTexts;
  DISPPARAMS mParams{};
};

// One control for a whole suite (each one takes a few seconds to make and to end under Wine).
// Every test starts with the view's events going to its own record.
class SharedHostTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { sHost = new HostWindow(); }
  static void TearDownTestSuite() {
    delete sHost;
    sHost = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(sHost->view, nullptr) << "the WebBrowser control could not be made";
    sHost->view->SetEvents(&events);
  }
  void TearDown() override {
    if (sHost->view != nullptr) sHost->view->SetEvents(nullptr);
  }

  static inline HostWindow* sHost = nullptr;
  EventRecord events;
};

// Dispatches window messages until done() holds or nothing has arrived for a long while (a
// bound against a hang, not a timing: every wait ends as soon as a message arrives).
inline bool PumpUntil(const std::function<bool()>& done) {
  for (int idle = 0; idle < 100 && !done();) {
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT) == WAIT_TIMEOUT) {
      idle++;
      continue;
    }
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return done();
}

// Dispatches what is waiting now, without waiting for more.
inline void PumpPending() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

} // namespace ZolvaTest
