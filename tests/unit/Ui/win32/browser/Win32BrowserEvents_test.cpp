// DWebBrowserEvents2 as the control fires it, mapped to the port's page events with the top
// document told from its frames. Wine's control fires only BeforeNavigate2 and NavigateError
// (see the navigation tests); it cannot render, so NavigateComplete2, DocumentComplete,
// BeforeScriptExecute and NewWindow3 never come from it. Every event is driven here by calling
// the sink's Invoke directly, with the arguments the control passes; the top browser is the real
// control, a frame's browser and the windows are stand-ins (Wine makes no frames).
#include "tests/unit/Ui/win32/browser/Win32BrowserFixture.h"

#include <exdispid.h>
#include <servprov.h>

#include <memory>

namespace ZolvaTest {
namespace {

// An object of its own identity: a frame's browser.
struct OtherBrowser : IDispatch {
  // Answers only IUnknown and IDispatch, giving it an identity different from the top browser's.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *object = static_cast<IDispatch*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Reference counts are fixed because these objects live on the stack and are never freed by
  // Release.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
};

// A document's window: its browser is found through its services, as with the engine's windows.
struct PageWindow : IDispatch, IServiceProvider {
  // With services false the window refuses IServiceProvider, so its browser cannot be found.
  explicit PageWindow(IUnknown* browser, bool services = true) : mBrowser(browser), mServices(services) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *object = static_cast<IDispatch*>(this);
      return S_OK;
    }
    if (mServices && IsEqualIID(iid, IID_IServiceProvider)) {
      *object = static_cast<IServiceProvider*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** object) override {
    // Only the IWebBrowserApp service asked for IWebBrowser2 is answered, and the browser is given
    // back as its IUnknown for comparison with the top browser.
    if (IsEqualGUID(service, IID_IWebBrowserApp) && IsEqualIID(iid, IID_IWebBrowser2))
      return mBrowser->QueryInterface(IID_IUnknown, object);
    *object = nullptr;
    return E_NOINTERFACE;
  }
  IUnknown* mBrowser;
  bool mServices;
};

// Fires DWebBrowserEvents2 at the sink of the shared host's client site and compares the lines the
// fixture's event record writes.
class Win32BrowserEvents : public SharedHostTest {
protected:
  void SetUp() override {
    SharedHostTest::SetUp();
    // Stops here if the shared host could not be set up, so no sink is looked up on a missing
    // host.
    if (HasFatalFailure()) return;
    void* sinkObject = nullptr;
    // The client site itself answers the events interface; that object is the sink the control
    // calls.
    ASSERT_EQ(sHost->Host().ClientSite()->QueryInterface(DIID_DWebBrowserEvents2, &sinkObject), S_OK);
    sink = static_cast<IDispatch*>(sinkObject);
    top = sHost->Host().Browser();
  }

  // Invokes the sink the way the control does, as a method with positional arguments and no
  // result.
  HRESULT Fire(DISPID id, DispatchArguments& arguments) {
    return sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, arguments.Params(), nullptr, nullptr,
                        nullptr);
  }

  IDispatch* sink = nullptr;
  IDispatch* top = nullptr;
  OtherBrowser frame;
};

// Builds BeforeNavigate2's seven arguments in order: browser, URL, flags, target frame name, post
// data (empty), headers and the cancel flag.
DispatchArguments& BeforeNavigate2(DispatchArguments& a, IDispatch* who, const wchar_t* url, VARIANT_BOOL* cancel) {
  return a.Dispatch(who).TextRef(url).NumberRef(0).TextRef(L"").EmptyRef().TextRef(L"").Flag(cancel);
}

// Each row fires one event and checks the lines written and the cancel flag left behind; a window
// whose browser cannot be found is counted as a frame's.
TEST_F(Win32BrowserEvents, PageEventsArrivePerFrameAndForTheTopDocument) {
  PageWindow topWindow(top), frameWindow(&frame), bareWindow(top, false);
  const struct {
    const char* event;
    DISPID id;
    std::function<void(DispatchArguments&, VARIANT_BOOL*)> arguments;
    std::vector<std::string> lines;
    VARIANT_BOOL cancel;
  } kEvents[] = {
      {"BeforeNavigate2, top",
       DISPID_BEFORENAVIGATE2,
       [&](DispatchArguments& a, VARIANT_BOOL* c) { BeforeNavigate2(a, top, L"http://site/login", c); },
       {"before top http://site/login"},
       VARIANT_FALSE},
      {"BeforeNavigate2, frame",
       DISPID_BEFORENAVIGATE2,
       [&](DispatchArguments& a, VARIANT_BOOL* c) { BeforeNavigate2(a, &frame, L"http://other/frame", c); },
       {"before frame http://other/frame"},
       VARIANT_FALSE},
      {"BeforeNavigate2, refused",
       DISPID_BEFORENAVIGATE2,
       [&](DispatchArguments& a, VARIANT_BOOL* c) { BeforeNavigate2(a, &frame, L"http://refused/", c); },
       {"before frame http://refused/"},
       VARIANT_TRUE},
      {"NavigateComplete2, top",
       DISPID_NAVIGATECOMPLETE2,
       [&](DispatchArguments& a, VARIANT_BOOL*) { a.Dispatch(top).TextRef(L"http://site/game"); },
       {"navigated top http://site/game"},
       VARIANT_FALSE},
      {"NavigateComplete2, frame",
       DISPID_NAVIGATECOMPLETE2,
       [&](DispatchArguments& a, VARIANT_BOOL*) { a.Dispatch(&frame).TextRef(L"http://other/frame"); },
       {"navigated frame http://other/frame"},
       VARIANT_FALSE},
      {"DocumentComplete, frame",
       DISPID_DOCUMENTCOMPLETE,
       [&](DispatchArguments& a, VARIANT_BOOL*) { a.Dispatch(&frame).TextRef(L"http://other/frame"); },
       {"complete frame http://other/frame"},
       VARIANT_FALSE},
      // Wine's control has no document, so the top document brings no params with it.
      {"DocumentComplete, top",
       DISPID_DOCUMENTCOMPLETE,
       [&](DispatchArguments& a, VARIANT_BOOL*) { a.Dispatch(top).TextRef(L"http://site/game"); },
       {"complete top http://site/game"},
       VARIANT_FALSE},
      {"NavigateError, frame",
       DISPID_NAVIGATEERROR,
       [&](DispatchArguments& a, VARIANT_BOOL* c) {
         // NavigateError passes browser, URL, frame name, status code and cancel; the code shows
         // up in the written line.
         a.Dispatch(&frame).TextRef(L"http://other/gone").TextRef(L"ad").NumberRef(404).Flag(c);
       },
       {"error frame http://other/gone 404"},
       VARIANT_FALSE},
      {"NavigateError, top",
       DISPID_NAVIGATEERROR,
       [&](DispatchArguments& a, VARIANT_BOOL* c) {
         // The expected line prints this status code as a signed int, the same way std::to_string
         // of int does.
         a.Dispatch(top).TextRef(L"http://site/x").TextRef(L"").NumberRef(long(0x800C0005)).Flag(c);
       },
       {"error top http://site/x " + std::to_string(int(0x800C0005))},
       VARIANT_FALSE},
      {"BeforeScriptExecute, top",
       DISPID_BEFORESCRIPTEXECUTE,
       [&](DispatchArguments& a, VARIANT_BOOL*) { a.Dispatch(&topWindow); },
       {"scripts top"},
       VARIANT_FALSE},
      {"BeforeScriptExecute, frame",
       DISPID_BEFORESCRIPTEXECUTE,
       [&](DispatchArguments& a, VARIANT_BOOL*) { a.Dispatch(&frameWindow); },
       {"scripts frame"},
       VARIANT_FALSE},
      {"BeforeScriptExecute, window without services",
       DISPID_BEFORESCRIPTEXECUTE,
       [&](DispatchArguments& a, VARIANT_BOOL*) { a.Dispatch(&bareWindow); },
       {"scripts frame"},
       VARIANT_FALSE},
      {"NewWindow3",
       DISPID_NEWWINDOW3,
       [&](DispatchArguments& a, VARIANT_BOOL* c) {
         // The variable is static because the arguments keep its address and are only fired after
         // this lambda has returned.
         static IDispatch* made = nullptr;
         a.DispatchRef(&made).Flag(c).Number(0).Text(L"http://site/").Text(L"http://site/popup");
       },
       {"new window http://site/popup"},
       VARIANT_FALSE},
      {"NewWindow3, refused",
       DISPID_NEWWINDOW3,
       [&](DispatchArguments& a, VARIANT_BOOL* c) {
         // Static for the same reason as in the row before.
         static IDispatch* made = nullptr;
         a.DispatchRef(&made).Flag(c).Number(0).Text(L"http://site/").Text(L"http://refused/");
       },
       {"new window http://refused/"},
       VARIANT_TRUE},
      // Not forwarded: NewWindow2, DownloadBegin, DownloadComplete, StatusTextChange, TitleChange.
      {"NewWindow2",
       DISPID_NEWWINDOW2,
       [&](DispatchArguments& a, VARIANT_BOOL* c) {
         // Static here too; NewWindow2 is fired but writes no line.
         static IDispatch* made = nullptr;
         a.DispatchRef(&made).Flag(c);
       },
       {},
       VARIANT_FALSE},
      {"DownloadBegin", DISPID_DOWNLOADBEGIN, nullptr, {}, VARIANT_FALSE},
      {"DownloadComplete", DISPID_DOWNLOADCOMPLETE, nullptr, {}, VARIANT_FALSE},
      {"StatusTextChange",
       DISPID_STATUSTEXTCHANGE,
       [&](DispatchArguments& a, VARIANT_BOOL*) { a.Text(L"Done"); },
       {},
       VARIANT_FALSE},
      {"TitleChange",
       DISPID_TITLECHANGE,
       [&](DispatchArguments& a, VARIANT_BOOL*) { a.Text(L"Game"); },
       {},
       VARIANT_FALSE},
      // Malformed calls are ignored, not read past their end.
      {"BeforeNavigate2 cut short",
       DISPID_BEFORENAVIGATE2,
       [&](DispatchArguments& a, VARIANT_BOOL*) { a.Dispatch(top).TextRef(L"http://site/"); },
       {},
       VARIANT_FALSE},
      {"NavigateError cut short",
       DISPID_NAVIGATEERROR,
       [&](DispatchArguments& a, VARIANT_BOOL*) { a.Dispatch(top); },
       {},
       VARIANT_FALSE},
      {"BeforeScriptExecute without its window", DISPID_BEFORESCRIPTEXECUTE, nullptr, {}, VARIANT_FALSE},
  };
  // Any navigation or new window to this URL is refused, so those rows expect the cancel flag set
  // to VARIANT_TRUE.
  events.refuse = "http://refused/";
  for (const auto& event : kEvents) {
    events.lines.clear();
    VARIANT_BOOL cancel = VARIANT_FALSE;
    DispatchArguments arguments;
    // Rows without an arguments function are fired with no parameters at all.
    if (event.arguments) event.arguments(arguments, &cancel);
    EXPECT_EQ(Fire(event.id, arguments), S_OK) << event.event << ": events always answer S_OK";
    EXPECT_EQ(events.lines, event.lines) << event.event;
    EXPECT_EQ(cancel, event.cancel) << event.event;
  }
  // A call with no DISPPARAMS at all is also answered S_OK.
  EXPECT_EQ(sink->Invoke(DISPID_BEFORENAVIGATE2, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, nullptr, nullptr,
                         nullptr, nullptr),
            S_OK);
}

// The handler destroys the view during NavigateComplete2, and the sink must come back from Invoke
// without touching it again.
TEST_F(Win32BrowserEvents, HandlerMayDestroyTheViewInsideAnEvent) {
  // A host window of its own, so destroying its view leaves the shared host alone.
  HostWindow own;
  ASSERT_NE(own.view, nullptr);
  struct Destroying : EventRecord {
    HostWindow* host = nullptr;
    void OnNavigateComplete(const char16_t* url, bool topFrame) override {
      EventRecord::OnNavigateComplete(url, topFrame);
      host->view->Destroy();
      // Clearing the pointer lets the test check below that the destroy took place.
      host->view = nullptr;
    }
  } destroying;
  destroying.host = &own;
  own.view->SetEvents(&destroying);
  void* sinkObject = nullptr;
  ASSERT_EQ(own.Host().ClientSite()->QueryInterface(DIID_DWebBrowserEvents2, &sinkObject), S_OK);
  auto* ownSink = static_cast<IDispatch*>(sinkObject);
  IDispatch* ownTop = own.Host().Browser();
  // The extra reference keeps the browser alive through the Invoke in which its view is destroyed.
  ownTop->AddRef(); // the event's own reference, as the control holds one while it fires
  DispatchArguments arguments;
  arguments.Dispatch(ownTop).TextRef(L"http://site/bye");
  EXPECT_EQ(ownSink->Invoke(DISPID_NAVIGATECOMPLETE2, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                            arguments.Params(), nullptr, nullptr, nullptr),
            S_OK);
  // Drops that reference once the event has returned.
  ownTop->Release();
  EXPECT_EQ(own.view, nullptr);
  EXPECT_EQ(destroying.lines, std::vector<std::string>{"navigated top http://site/bye"});
}

} // namespace
} // namespace ZolvaTest
