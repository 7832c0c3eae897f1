// The container as the control sees it: one object behind every table but the in-place frame,
// reference counts that do nothing, the presentation policies and window.external. The control
// is real (made in a real window under Wine); the calls it would make with a rendered page are
// made here through the same COM entry points.
#include "tests/unit/Ui/win32/browser/Win32BrowserFixture.h"

#include <mshtmdid.h>

#include <memory>

namespace ZolvaTest {
namespace {

// Queries `from` for `iid` and returns the result cast to T, or null whenever QueryInterface
// reports failure; the tests never release what it returns, and ReferenceCountsDoNothing shows
// AddRef and Release on these tables keep returning 1.
template <typename T>
T* Ask(IUnknown* from, REFIID iid) {
  void* object = nullptr;
  return SUCCEEDED(from->QueryInterface(iid, &object)) ? static_cast<T*>(object) : nullptr;
}

// Reuses the suite's shared window and control, caching the view and the host's client site for
// each test; TearDown turns the options back on so one test's SetOption calls cannot carry into
// the next through the shared control.
class Win32BrowserHost : public SharedHostTest {
protected:
  void SetUp() override {
    SharedHostTest::SetUp();
    // The base SetUp asserts that the view exists, but a fatal failure only returns from that
    // function, so this check stops here before sHost->Host() dereferences a null view.
    if (HasFatalFailure()) return;
    view = sHost->view;
    site = sHost->Host().ClientSite();
  }
  void TearDown() override {
    // view stays null when SetUp returned early, so the options are reset only once a view was
    // actually reached.
    if (view != nullptr) ResetOptions();
    SharedHostTest::TearDown();
  }
  // All four options on is the starting state the tests assume, for example GetHostInfo then
  // reporting DOCHOSTUIFLAG_NO3DBORDER and nothing else.
  void ResetOptions() {
    for (PageOption option :
         {PageOption::ScrollBars, PageOption::ContextMenu, PageOption::ScriptErrors, PageOption::Accelerators})
      view->SetOption(option, true);
  }

  Win32BrowserView* view = nullptr;
  IOleClientSite* site = nullptr;
};

// The name is used only in failure messages; the IID is what gets queried.
struct Identity {
  const char* name;
  IID iid;
};

// The interfaces the client site's object must serve. The in-place frame is not listed because it
// is reached only through GetWindowContext and answers QueryInterface with E_NOTIMPL.
const Identity kTables[] = {
    {"IOleClientSite", IID_IOleClientSite},
    {"IOleInPlaceSite", IID_IOleInPlaceSite},
    {"IDocHostUIHandler", IID_IDocHostUIHandler},
    {"IDocHostShowUI", __uuidof(IDocHostShowUI)},
    {"IDispatch", IID_IDispatch},
    {"DWebBrowserEvents2", DIID_DWebBrowserEvents2},
    {"IOleCommandTarget", IID_IOleCommandTarget},
};

// Checks COM identity: each IID gives its own pointer, asking any of them for IUnknown gives the
// client site itself, and asking any table for any IID gives the same pointer as asking the site.
TEST_F(Win32BrowserHost, EveryTableAnswersForTheWholeObject) {
  ASSERT_EQ(Ask<IUnknown>(site, IID_IUnknown), static_cast<IUnknown*>(site)) << "IUnknown is the client site";
  std::vector<IUnknown*> seen;
  for (const Identity& table : kTables) {
    IUnknown* pointer = Ask<IUnknown>(site, table.iid);
    ASSERT_NE(pointer, nullptr) << table.name;
    // A count above zero would mean two IIDs were answered with the same pointer.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), pointer), 0) << table.name << " has a table of its own";
    seen.push_back(pointer);
    // Any table reaches every other one, and its IUnknown is the client site.
    EXPECT_EQ(Ask<IUnknown>(pointer, IID_IUnknown), static_cast<IUnknown*>(site)) << table.name;
    // With seven entries this checks 7 × 7 = 49 pairs, so every table can reach every other one
    // directly.
    for (const Identity& other : kTables)
      EXPECT_EQ(Ask<IUnknown>(pointer, other.iid), Ask<IUnknown>(site, other.iid)) << table.name << " → " << other.name;
  }
}

// Every IID outside kTables must fail with E_NOINTERFACE, including interfaces close to the listed
// ones such as IOleInPlaceSiteEx and IOleWindow.
TEST_F(Win32BrowserHost, AnythingElseClearsTheResultAndFails) {
  const Identity kOthers[] = {{"IOleWindow", IID_IOleWindow},
                              {"IServiceProvider", IID_IServiceProvider},
                              {"IOleContainer", IID_IOleContainer},
                              {"IOleInPlaceFrame", IID_IOleInPlaceFrame},
                              {"IOleInPlaceUIWindow", IID_IOleInPlaceUIWindow},
                              {"IOleInPlaceSiteEx", IID_IOleInPlaceSiteEx},
                              {"IWebBrowser2", IID_IWebBrowser2}};
  for (const Identity& other : kOthers) {
    // Seeding the out-pointer with 1 makes it visible whether the failing call writes null into it
    // rather than leaving it alone.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(site->QueryInterface(other.iid, &object), E_NOINTERFACE) << other.name;
    EXPECT_EQ(object, nullptr) << other.name;
  }
  // A null out-pointer is reported as E_POINTER instead of being written through.
  EXPECT_EQ(site->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

TEST_F(Win32BrowserHost, ReferenceCountsDoNothing) {
  std::vector<IUnknown*> tables{site};
  for (const Identity& table : kTables) tables.push_back(Ask<IUnknown>(site, table.iid));
  // The frame is fetched through GetWindowContext because QueryInterface never hands it out; it is
  // then counted like the other tables.
  IOleInPlaceFrame* frame = nullptr;
  IOleInPlaceUIWindow* document = nullptr;
  RECT position{}, clip{};
  OLEINPLACEFRAMEINFO info{};
  info.cb = sizeof(info);
  ASSERT_EQ(
      Ask<IOleInPlaceSite>(site, IID_IOleInPlaceSite)->GetWindowContext(&frame, &document, &position, &clip, &info),
      S_OK);
  tables.push_back(frame);
  for (IUnknown* table : tables) {
    // Three AddRef calls followed by five Release calls would take a real count below its start;
    // every call returning 1 shows the counts are fixed, and the ActiveObject check below shows
    // nothing was torn down.
    for (int i = 0; i < 3; i++) EXPECT_EQ(table->AddRef(), 1u);
    for (int i = 0; i < 5; i++) EXPECT_EQ(table->Release(), 1u);
  }
  EXPECT_NE(view->ActiveObject(), nullptr) << "the host still works after all those releases";
}

TEST_F(Win32BrowserHost, SitesAndFrameAnswerAsContainers) {
  auto* inPlace = Ask<IOleInPlaceSite>(site, IID_IOleInPlaceSite);
  ASSERT_NE(inPlace, nullptr);
  IOleInPlaceFrame* frame = nullptr;
  // Seeded with 1 so the check below proves GetWindowContext writes null: the host offers no
  // separate document window.
  IOleInPlaceUIWindow* document = reinterpret_cast<IOleInPlaceUIWindow*>(1);
  RECT position{}, clip{};
  OLEINPLACEFRAMEINFO info{};
  info.cb = sizeof(info);
  // haccel and fMDIApp start at non-default values so the checks below prove the host overwrites
  // them rather than leaving what the caller passed.
  info.haccel = reinterpret_cast<HACCEL>(1);
  info.fMDIApp = TRUE;
  ASSERT_EQ(inPlace->GetWindowContext(&frame, &document, &position, &clip, &info), S_OK);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(document, nullptr);
  RECT client{};
  GetClientRect(sHost->window, &client);
  // Position and clip both equal the host window's client area, 640 by 480 from HostWindow's
  // default size.
  EXPECT_TRUE(EqualRect(&position, &client));
  EXPECT_TRUE(EqualRect(&clip, &client));
  EXPECT_EQ(info.fMDIApp, FALSE);
  EXPECT_EQ(info.hwndFrame, sHost->window);
  EXPECT_EQ(info.haccel, nullptr);
  EXPECT_EQ(info.cAccelEntries, 0u);

  // The frame is not part of the object.
  void* object = reinterpret_cast<void*>(1);
  // Unlike the tables in kTables, the frame refuses even IUnknown with E_NOTIMPL, yet still clears
  // the output.
  EXPECT_EQ(frame->QueryInterface(IID_IUnknown, &object), E_NOTIMPL);
  EXPECT_EQ(object, nullptr);
  HWND window = nullptr;
  EXPECT_EQ(frame->GetWindow(&window), S_OK);
  EXPECT_EQ(window, sHost->window);
  window = nullptr;
  EXPECT_EQ(inPlace->GetWindow(&window), S_OK);
  EXPECT_EQ(window, sHost->window);

  IOleContainer* container = reinterpret_cast<IOleContainer*>(1);
  // The site reports no container at all and nulls the output that was seeded with 1.
  EXPECT_EQ(site->GetContainer(&container), E_NOINTERFACE);
  EXPECT_EQ(container, nullptr);
  // Passing this 320 by 200 rectangle to OnPosRectChange shrinks the control, so the test restores
  // the full client rectangle at its end.
  RECT rect{0, 0, 320, 200};
  // The calls run while the array is initialised, in listed order, and only their HRESULTs are
  // kept; the loop afterwards names any call whose answer differs.
  const struct {
    const char* call;
    HRESULT result;
    HRESULT expected;
  } kCalls[] = {
      {"site SaveObject", site->SaveObject(), E_NOTIMPL},
      {"site GetMoniker", site->GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_CONTAINER, nullptr), E_NOTIMPL},
      {"site ShowObject", site->ShowObject(), S_OK},
      {"site OnShowWindow", site->OnShowWindow(TRUE), E_NOTIMPL},
      {"site RequestNewObjectLayout", site->RequestNewObjectLayout(), E_NOTIMPL},
      {"in-place CanInPlaceActivate", inPlace->CanInPlaceActivate(), S_OK},
      {"in-place OnInPlaceActivate", inPlace->OnInPlaceActivate(), S_OK},
      {"in-place OnUIActivate", inPlace->OnUIActivate(), S_OK},
      {"in-place OnUIDeactivate", inPlace->OnUIDeactivate(FALSE), S_OK},
      {"in-place ContextSensitiveHelp", inPlace->ContextSensitiveHelp(TRUE), E_NOTIMPL},
      {"in-place Scroll", inPlace->Scroll(SIZE{1, 1}), E_NOTIMPL},
      {"in-place DiscardUndoState", inPlace->DiscardUndoState(), E_NOTIMPL},
      {"in-place DeactivateAndUndo", inPlace->DeactivateAndUndo(), E_NOTIMPL},
      {"in-place OnPosRectChange", inPlace->OnPosRectChange(&rect), S_OK},
      {"frame SetActiveObject", frame->SetActiveObject(nullptr, nullptr), S_OK},
      {"frame SetMenu", frame->SetMenu(nullptr, nullptr, nullptr), S_OK},
      {"frame SetStatusText", frame->SetStatusText(L"x"), S_OK},
      {"frame EnableModeless", frame->EnableModeless(TRUE), S_OK},
      {"frame ContextSensitiveHelp", frame->ContextSensitiveHelp(TRUE), E_NOTIMPL},
      {"frame GetBorder", frame->GetBorder(&rect), E_NOTIMPL},
      {"frame RequestBorderSpace", frame->RequestBorderSpace(nullptr), E_NOTIMPL},
      {"frame SetBorderSpace", frame->SetBorderSpace(nullptr), E_NOTIMPL},
      {"frame InsertMenus", frame->InsertMenus(nullptr, nullptr), E_NOTIMPL},
      {"frame RemoveMenus", frame->RemoveMenus(nullptr), E_NOTIMPL},
      {"frame TranslateAccelerator", frame->TranslateAccelerator(nullptr, 0), E_NOTIMPL},
  };
  for (const auto& call : kCalls) EXPECT_EQ(call.result, call.expected) << call.call;
  // Give the control its whole window back.
  inPlace->OnPosRectChange(&client);
}

// Turning off one option at a time shows that only ScrollBars changes the host flags, adding
// DOCHOSTUIFLAG_SCROLL_NO; NO3DBORDER is present in every case.
TEST_F(Win32BrowserHost, HostInfoFollowsTheScrollBarOption) {
  auto* handler = Ask<IDocHostUIHandler>(site, IID_IDocHostUIHandler);
  ASSERT_NE(handler, nullptr);
  const struct {
    PageOption option;
    DWORD flags;
  } kCases[] = {
      {PageOption::ContextMenu, DOCHOSTUIFLAG_NO3DBORDER},
      {PageOption::ScriptErrors, DOCHOSTUIFLAG_NO3DBORDER},
      {PageOption::Accelerators, DOCHOSTUIFLAG_NO3DBORDER},
      {PageOption::ScrollBars, DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO},
  };
  DOCHOSTUIINFO info{};
  ASSERT_EQ(handler->GetHostInfo(&info), S_OK);
  EXPECT_EQ(info.dwFlags, DWORD(DOCHOSTUIFLAG_NO3DBORDER)) << "all options on";
  EXPECT_EQ(info.cbSize, sizeof(DOCHOSTUIINFO));
  EXPECT_EQ(info.dwDoubleClick, DWORD(DOCHOSTUIDBLCLK_DEFAULT));
  for (const auto& c : kCases) {
    view->SetOption(c.option, false);
    info = DOCHOSTUIINFO{};
    // Filling the upper bits first shows dwFlags is assigned outright, not OR-ed into whatever the
    // caller left there.
    info.dwFlags = 0xFFFF0000;
    ASSERT_EQ(handler->GetHostInfo(&info), S_OK);
    EXPECT_EQ(info.dwFlags, c.flags) << int(c.option);
    view->SetOption(c.option, true);
  }
  // A null info pointer is answered with E_POINTER.
  EXPECT_EQ(handler->GetHostInfo(nullptr), E_POINTER);
}

// S_OK means the host takes the key and the control never sees it; only Backspace, Left and Right
// (plain or with Alt) and the browser Back and Forward keys are taken, while key-ups, WM_CHAR and
// Alt+Backspace fall through with S_FALSE.
TEST_F(Win32BrowserHost, OnlyHistoryKeysAreConsumed) {
  auto* handler = Ask<IDocHostUIHandler>(site, IID_IDocHostUIHandler);
  ASSERT_NE(handler, nullptr);
  const struct {
    const char* key;
    UINT message;
    WPARAM code;
    HRESULT expected;
  } kKeys[] = {
      {"Backspace", WM_KEYDOWN, VK_BACK, S_OK},
      {"Left", WM_KEYDOWN, VK_LEFT, S_OK},
      {"Right", WM_KEYDOWN, VK_RIGHT, S_OK},
      {"Alt+Left", WM_SYSKEYDOWN, VK_LEFT, S_OK},
      {"Alt+Right", WM_SYSKEYDOWN, VK_RIGHT, S_OK},
      {"Browser Back", WM_KEYDOWN, VK_BROWSER_BACK, S_OK},
      {"Browser Forward", WM_KEYDOWN, VK_BROWSER_FORWARD, S_OK},
      {"Tab", WM_KEYDOWN, VK_TAB, S_FALSE},
      {"Delete", WM_KEYDOWN, VK_DELETE, S_FALSE},
      {"Up", WM_KEYDOWN, VK_UP, S_FALSE},
      {"Down", WM_KEYDOWN, VK_DOWN, S_FALSE},
      {"Home", WM_KEYDOWN, VK_HOME, S_FALSE},
      {"F5", WM_KEYDOWN, VK_F5, S_FALSE},
      {"letter A", WM_KEYDOWN, 'A', S_FALSE},
      {"Enter", WM_KEYDOWN, VK_RETURN, S_FALSE},
      {"Backspace released", WM_KEYUP, VK_BACK, S_FALSE},
      {"Backspace as a character", WM_CHAR, 8, S_FALSE},
      {"Alt+Backspace", WM_SYSKEYDOWN, VK_BACK, S_FALSE},
  };
  for (const auto& key : kKeys) {
    MSG message{};
    // Only the window, message and key code are filled in; the other MSG fields stay zero.
    message.hwnd = sHost->window;
    message.message = key.message;
    message.wParam = key.code;
    EXPECT_EQ(handler->TranslateAccelerator(&message, nullptr, 0), key.expected) << key.key;
  }
  // The option named for accelerators does not give the history keys back.
  view->SetOption(PageOption::Accelerators, false);
  // This Backspace carries no window handle and is still taken, with the Accelerators option off.
  MSG backspace{};
  backspace.message = WM_KEYDOWN;
  backspace.wParam = VK_BACK;
  EXPECT_EQ(handler->TranslateAccelerator(&backspace, nullptr, 0), S_OK);
  // A null message is passed on with S_FALSE rather than dereferenced.
  EXPECT_EQ(handler->TranslateAccelerator(nullptr, nullptr, 0), S_FALSE);
}

// Each row turns off its listed options, checks four answers against them, then turns every option
// back on before the next row.
TEST_F(Win32BrowserHost, OptionsDecideMenusMessagesAndScriptErrors) {
  auto* handler = Ask<IDocHostUIHandler>(site, IID_IDocHostUIHandler);
  auto* showUi = Ask<IDocHostShowUI>(site, __uuidof(IDocHostShowUI));
  auto* commands = Ask<IOleCommandTarget>(site, IID_IOleCommandTarget);
  ASSERT_TRUE(handler != nullptr && showUi != nullptr && commands != nullptr);
  // The answer for any command the host leaves to the control.
  const HRESULT kUnknownGroup = OLECMDERR_E_UNKNOWNGROUP;
  struct Answers {
    // exec41 holds the expected answer of the OLECMDID_SHOWMESSAGE Exec and exec40 that of
    // OLECMDID_SHOWSCRIPTERROR.
    HRESULT contextMenu, showMessage, exec41, exec40;
  };
  const struct {
    const char* options;
    std::vector<PageOption> off;
    Answers expected;
  } kCases[] = {
      {"all on", {}, {S_FALSE, S_FALSE, kUnknownGroup, S_OK}},
      {"context menu off", {PageOption::ContextMenu}, {S_OK, S_FALSE, kUnknownGroup, S_OK}},
      {"message boxes off", {PageOption::ScriptErrors}, {S_FALSE, S_OK, S_OK, S_OK}},
      {"scroll bars and accelerators off",
       {PageOption::ScrollBars, PageOption::Accelerators},
       {S_FALSE, S_FALSE, kUnknownGroup, S_OK}},
  };
  for (const auto& c : kCases) {
    for (PageOption option : c.off) view->SetOption(option, false);
    POINT point{10, 10};
    // S_OK means the host handled the menu and the control shows none; only the row with
    // ContextMenu off gets S_OK.
    EXPECT_EQ(handler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &point, nullptr, nullptr), c.expected.contextMenu)
        << c.options;
    LRESULT answer = -1;
    // Only with ScriptErrors off does the host take the message box (S_OK) instead of letting the
    // control show it (S_FALSE).
    EXPECT_EQ(showUi->ShowMessage(sHost->window, const_cast<LPOLESTR>(L"hi"), const_cast<LPOLESTR>(L"page"), MB_OK,
                                  nullptr, 0, &answer),
              c.expected.showMessage)
        << c.options;
    // When the host takes message boxes, a plain MB_OK box answers IDOK, and the MB_OKCANCEL box
    // below answers IDCANCEL.
    if (c.expected.showMessage == S_OK) {
      EXPECT_EQ(answer, IDOK) << "alert goes on";
      EXPECT_EQ(
          showUi->ShowMessage(sHost->window, const_cast<LPOLESTR>(L"sure?"), nullptr, MB_OKCANCEL, nullptr, 0, &answer),
          S_OK);
      EXPECT_EQ(answer, IDCANCEL) << "a question shown to nobody is declined";
    }
    // The show-message command follows the same option as ShowMessage: handled only when
    // ScriptErrors is off.
    EXPECT_EQ(commands->Exec(nullptr, OLECMDID_SHOWMESSAGE, 0, nullptr, nullptr), c.expected.exec41) << c.options;
    VARIANT result;
    VariantInit(&result);
    // The script-error command gets S_OK with a VARIANT_TRUE result in every row, whatever the
    // options.
    EXPECT_EQ(commands->Exec(nullptr, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &result), c.expected.exec40) << c.options;
    EXPECT_EQ(result.vt, VT_BOOL) << "script errors never show a dialog, and scripts keep running";
    EXPECT_EQ(result.boolVal, VARIANT_TRUE);
    // 39 and 42 border the two handled ids named by exec40 and exec41, so only those exact ids are
    // taken.
    for (DWORD other : {DWORD(0), DWORD(OLECMDID_PRINT), DWORD(39), DWORD(42)})
      EXPECT_EQ(commands->Exec(nullptr, other, 0, nullptr, nullptr), kUnknownGroup) << c.options << " " << other;
    // QueryStatus answers S_FALSE even with null arguments.
    EXPECT_EQ(commands->QueryStatus(nullptr, 0, nullptr, nullptr), S_FALSE);
    // Resetting inside the loop keeps each row's options independent of the row before it.
    ResetOptions();
  }
}

TEST_F(Win32BrowserHost, RemainingHandlerAnswers) {
  auto* handler = Ask<IDocHostUIHandler>(site, IID_IDocHostUIHandler);
  ASSERT_NE(handler, nullptr);
  IDispatch* external = nullptr;
  ASSERT_EQ(handler->GetExternal(&external), S_OK);
  // GetExternal hands out the same IDispatch that QueryInterface gives, so script calls on
  // window.external land on this object's Invoke.
  EXPECT_EQ(external, Ask<IDispatch>(site, IID_IDispatch)) << "window.external is the object's IDispatch";
  LPOLESTR key = reinterpret_cast<LPOLESTR>(1);
  // Each out-parameter here and below is seeded with 1 and must come back null with S_FALSE,
  // leaving the control's defaults for the registry key, drop target, URL translation and data
  // filtering.
  EXPECT_EQ(handler->GetOptionKeyPath(&key, 0), S_FALSE);
  EXPECT_EQ(key, nullptr);
  IDropTarget* target = reinterpret_cast<IDropTarget*>(1);
  EXPECT_EQ(handler->GetDropTarget(nullptr, &target), S_FALSE);
  EXPECT_EQ(target, nullptr);
  LPWSTR url = reinterpret_cast<LPWSTR>(1);
  EXPECT_EQ(handler->TranslateUrl(0, const_cast<LPWSTR>(L"http://a/"), &url), S_FALSE);
  EXPECT_EQ(url, nullptr);
  IDataObject* data = reinterpret_cast<IDataObject*>(1);
  EXPECT_EQ(handler->FilterDataObject(nullptr, &data), S_FALSE);
  EXPECT_EQ(data, nullptr);
  RECT border{};
  // The remaining notifications are all accepted with S_OK.
  for (HRESULT answer : {handler->ShowUI(0, nullptr, nullptr, nullptr, nullptr), handler->HideUI(), handler->UpdateUI(),
                         handler->EnableModeless(TRUE), handler->OnDocWindowActivate(TRUE),
                         handler->OnFrameWindowActivate(TRUE), handler->ResizeBorder(&border, nullptr, TRUE)})
    EXPECT_EQ(answer, S_OK);
}

// The IWebBrowser2 size starts at the 640 by 480 that HostWindow passed to
// Win32BrowserView::Create and then follows view->Resize.
TEST_F(Win32BrowserHost, ControlFollowsTheWindowSize) {
  IWebBrowser2* browser = sHost->Host().Browser();
  ASSERT_NE(browser, nullptr);
  long width = 0, height = 0;
  browser->get_Width(&width);
  browser->get_Height(&height);
  EXPECT_EQ(width, 640) << "made at the window's client size";
  EXPECT_EQ(height, 480);
  view->Resize(320, 200);
  browser->get_Width(&width);
  browser->get_Height(&height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 200);
  // Restored so later tests on the shared control see it at full size.
  view->Resize(640, 480);
}

// ---- window.external ----

TEST_F(Win32BrowserHost, ExternalNamesAreCaseSensitive) {
  // GetIDsOfNames maps exactly four names to fixed ids; any change of case, a trailing space, an
  // empty name or a script name such as toString is unknown.
  auto* external = Ask<IDispatch>(site, IID_IDispatch);
  ASSERT_NE(external, nullptr);
  const struct {
    const wchar_t* name;
    DISPID id; // DISPID_UNKNOWN: no such member
  } kNames[] = {
      {L"getNewMsg", 8000},
      {L"getGsName", 8001},
      {L"consoleMsg", 8002},
      {L"ismc", 8003},
      {L"IsMc", DISPID_UNKNOWN},
      {L"ISMC", DISPID_UNKNOWN},
      {L"getnewmsg", DISPID_UNKNOWN},
      {L"GetGsName", DISPID_UNKNOWN},
      {L"consolemsg", DISPID_UNKNOWN},
      {L"ismc ", DISPID_UNKNOWN},
      {L"", DISPID_UNKNOWN},
      {L"toString", DISPID_UNKNOWN},
  };
  for (const auto& entry : kNames) {
    LPOLESTR name = const_cast<LPOLESTR>(entry.name);
    // Seeded with 12345 so an unknown name is seen to write DISPID_UNKNOWN rather than leave the
    // id untouched.
    DISPID id = 12345;
    const HRESULT result = external->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    // The cast lets Narrow read wchar_t text, which is 16 bits on Windows, as char16_t.
    EXPECT_EQ(result, entry.id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK) << Narrow((const char16_t*)entry.name);
    EXPECT_EQ(id, entry.id) << Narrow((const char16_t*)entry.name);
  }
  DISPID id = 0;
  // A null name array is rejected with E_INVALIDARG.
  EXPECT_EQ(external->GetIDsOfNames(IID_NULL, nullptr, 1, LOCALE_USER_DEFAULT, &id), E_INVALIDARG);
  UINT count = 7;
  // No type information is offered: the count becomes 0 and GetTypeInfo answers S_FALSE with a
  // null pointer.
  EXPECT_EQ(external->GetTypeInfoCount(&count), S_FALSE);
  EXPECT_EQ(count, 0u);
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_EQ(external->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info), S_FALSE);
  EXPECT_EQ(info, nullptr);
}

TEST_F(Win32BrowserHost, ExternalCallsReachThePageEvents) {
  auto* external = Ask<IDispatch>(site, IID_IDispatch);
  ASSERT_NE(external, nullptr);
  // None passes a null DISPPARAMS, Empty a DISPPARAMS with no arguments, and Given the arguments
  // built by the row.
  enum Params { None, Empty, Given };
  const struct {
    const char* call;
    DISPID id;
    std::function<void(DispatchArguments&)> arguments;
    Params params;
    bool wantsResult;
    HRESULT expected;
    // Expected event lines: getNewMsg records "-" because Narrow prints a null argument that way,
    // consoleMsg(42) records the number as text, and with two arguments only the first, "first",
    // is recorded.
    std::vector<std::string> lines;
  } kCalls[] = {
      {"getNewMsg()", 8000, nullptr, Empty, false, S_OK, {"call getNewMsg -"}},
      {"getGsName('Server 7')",
       8001,
       [](DispatchArguments& a) { a.Text(L"Server 7"); },
       Given,
       false,
       S_OK,
       {"call getGsName Server 7"}},
      {"getGsName()", 8001, nullptr, Empty, false, E_UNEXPECTED, {}},
      {"getGsName without parameters", 8001, nullptr, None, false, E_UNEXPECTED, {}},
      {"consoleMsg('loaded')",
       8002,
       [](DispatchArguments& a) { a.Text(L"loaded"); },
       Given,
       true,
       S_OK,
       {"call consoleMsg loaded"}},
      {"consoleMsg(42)", 8002, [](DispatchArguments& a) { a.Number(42); }, Given, false, S_OK, {"call consoleMsg 42"}},
      {"consoleMsg('first', 'second')",
       8002,
       [](DispatchArguments& a) { a.Text(L"first").Text(L"second"); },
       Given,
       false,
       S_OK,
       {"call consoleMsg first"}},
      {"consoleMsg()", 8002, nullptr, Empty, false, E_UNEXPECTED, {}},
      {"ismc without a result", 8003, nullptr, Empty, false, E_UNEXPECTED, {}},
      {"an unknown id", 1234, nullptr, Empty, true, DISP_E_PARAMNOTOPTIONAL, {}},
  };
  for (const auto& call : kCalls) {
    events.lines.clear();
    DispatchArguments arguments;
    if (call.arguments) call.arguments(arguments);
    VARIANT result;
    VariantInit(&result);
    // Params reverses the declared order so the first argument sits last in rgvarg, as IDispatch
    // expects; for ('first', 'second') rgvarg[1] is "first".
    DISPPARAMS* params = call.params == None ? nullptr : arguments.Params();
    EXPECT_EQ(external->Invoke(call.id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params,
                               call.wantsResult ? &result : nullptr, nullptr, nullptr),
              call.expected)
        << call.call;
    EXPECT_EQ(events.lines, call.lines) << call.call << ": nothing is sent for a failed call";
    // Frees whatever the host wrote into the result, such as for the consoleMsg row that asks for
    // one.
    VariantClear(&result);
  }
}

// Properties are read with DISPATCH_PROPERTYGET and an empty DISPPARAMS.
TEST_F(Win32BrowserHost, ExternalPropertiesAnswerWithValues) {
  auto* external = Ask<IDispatch>(site, IID_IDispatch);
  ASSERT_NE(external, nullptr);
  // read initialises value on every call; the earlier contents are VT_BOOL or VT_I4, which own no
  // allocation to clear.
  auto read = [&](DISPID id, VARIANT& value) {
    VariantInit(&value);
    DISPPARAMS none{};
    return external->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
  };
  VARIANT value;
  ASSERT_EQ(read(8003, value), S_OK);
  EXPECT_EQ(value.vt, VT_BOOL);
  EXPECT_EQ(value.boolVal, VARIANT_TRUE) << "window.external.ismc is true";
  // The ambient download control: images and videos, no ActiveX downloads; running ActiveX goes
  // off with option 'a'.
  ASSERT_EQ(read(DISPID_AMBIENT_DLCONTROL, value), S_OK);
  EXPECT_EQ(value.vt, VT_I4);
  EXPECT_EQ(value.lVal, 0x430);
  // The two values differ only in 0x200: turning Accelerators off adds that flag and turning it
  // back on removes it again.
  view->SetOption(PageOption::Accelerators, false);
  ASSERT_EQ(read(DISPID_AMBIENT_DLCONTROL, value), S_OK);
  EXPECT_EQ(value.lVal, 0x630);
  view->SetOption(PageOption::Accelerators, true);
  ASSERT_EQ(read(DISPID_AMBIENT_DLCONTROL, value), S_OK);
  EXPECT_EQ(value.lVal, 0x430);
  // The record was cleared per test by SetUp, so any line here would have come from these reads.
  EXPECT_TRUE(events.lines.empty()) << "reading properties sends nothing";
}

} // namespace
} // namespace ZolvaTest
