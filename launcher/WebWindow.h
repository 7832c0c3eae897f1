#pragma once
// One embedded page: its id in the page table (-1 is the main page), the host window and the
// platform's web view. The page life cycle rules live with the navigation handlers; this
// record only carries a page and hands its events on.
#include "launcher/ui/UiPort.h"

namespace Zolva {

class WebWindow : public Ui::IBrowserEvents {
public:
  WebWindow(Ui::IUiPort& ui, int pageId) : id(pageId), mUi(ui) {}
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  int id;
  Ui::IBrowserView* view = _null;
  Ui::IBrowserEvents* callbacks = _null;   // the shell's page callbacks
  bool companionPopup = false;             // a pop-up that follows a frame window

  bool Create(Ui::WindowId host, const Ui::Rect& rect);
  Ui::WindowId Window() const { return view != _null ? view->Window() : Ui::cNoWindow; }
  bool Navigate(const char16_t* url) { return view != _null && view->Navigate(url); }
  WString Location() const { return view != _null ? view->Location() : WString(); }
  bool IsReady() const { return view != _null && view->State() == Ui::LoadState::Complete; }

  bool OnBeforeNavigate(const char16_t* url, bool topFrame) override;
  void OnNavigateComplete(const char16_t* url, bool topFrame) override;
  void OnDocumentComplete(const char16_t* url, bool topFrame) override;
  void OnNavigateError(const char16_t* url, bool topFrame, int status) override;
  void OnBeforeScriptExecute(bool topFrame) override;
  bool OnNewWindow(const char16_t* url) override;
  void OnParam(const char16_t* name, const char16_t* value) override;
  void OnExternalCall(const char16_t* name, const char16_t* argument) override;

private:
  Ui::IUiPort& mUi;
};

} // namespace Zolva
