#pragma once
// One embedded page and the window around it. The page stays hidden while it loads and shows
// only when its content is usable (the flags below, moved by the page's events); every show
// and hide goes through ShowPage/HidePage so the log tells each visibility change. The IM and
// video pop-ups (kinds 3 and 4) draw their own chrome and close button.
#include "launcher/pages/PageMessages.h"
#include "launcher/skin/SkinImage.h"
#include "launcher/ui/UiPort.h"

#include <functional>
#include <utility>
#include <vector>

namespace Zolva {

class WebWindow : public Ui::IBrowserEvents, public Ui::IWindowHandler {
public:
  WebWindow(Ui::IUiPort& ui, int pageId) : id(pageId), mUi(ui) {}
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  using PageCallback = std::function<void(WebWindow&)>;

  int id;
  Ui::IBrowserView* view = nullptr;
  Ui::IBrowserEvents* callbacks = nullptr; // receives new-window, param and external calls
  bool companionPopup = false; // a pop-up that follows a frame window

  int kind = kPageChild;
  Ui::WindowId owner = Ui::kNoWindow;
  bool closeHides = false;
  bool wasVisible = false;
  bool topmost = false;
  int x = 0, y = 0, width = 0, height = 0;
  bool ready = false; // a document-complete arrived after the last navigation start
  bool pageDone = false; // a script began after the last navigation start (showOnScript)
  bool spare = false;
  bool shown = true; // the shell wants the page on screen
  bool showOnScript = false;
  PageCallback onBeforeNavigate, onNavigateComplete, onDocumentComplete, onDestroyed;

  // Pop-up chrome (kinds 3 and 4).
  int borderWidth = 3;
  _dword frameColor = 11130587;
  _dword titleColor = 16777215;
  WString fontName = u"幼圆";
  WString titleSuffix;
  WString caption;
  SkinImage titleImage, closeImage, closeHoverImage; // embedded skin images; unset = none
  int closeTop = 0, closeRight = 0;
  Ui::Rect closeRect;
  bool closeHover = false;
  int flashes = 0; // task-bar flashes asked for (the port has no flash call yet)

  // A child page over owner's client area (kind 0), as the stages make the main page.
  bool Create(Ui::WindowId host, const Ui::Rect& rect) { return Create(kPageChild, host, rect); }
  // kind 0/1: rect in owner's client coordinates; 2 and 4: relative to owner's top-left;
  // 3: screen coordinates.
  bool Create(int pageKind, Ui::WindowId ownerWindow, const Ui::Rect& rect);

  // The window the page lives in: the pop-up's own window, or the hosted view's.
  Ui::WindowId Window() const;
  bool Navigate(const char16_t* url) { return view != nullptr && view->Navigate(url); }
  WString Location() const { return view != nullptr ? view->Location() : WString(); }
  WString CurrentUrl() const { return Location(); }
  bool IsReady() const { return view != nullptr && view->State() == Ui::LoadState::Complete; }
  void Refresh() {
    if (view != nullptr) view->Refresh();
  }

  void ShowPage(bool force);
  void HidePage();
  // The page's param elements as (name, value) pairs, in page order; empty below one pair.
  std::vector<std::pair<WString, WString>> ReadElementPairs() const;
  void SetCaption(const WString& text);
  // Where the close button sits in a window that wide (empty without a close picture).
  Ui::Rect CloseButtonRect(int windowWidth) const;

  // ---- page events ----
  bool OnBeforeNavigate(const char16_t* url, bool topFrame) override;
  void OnNavigateComplete(const char16_t* url, bool topFrame) override;
  void OnDocumentComplete(const char16_t* url, bool topFrame) override;
  void OnNavigateError(const char16_t* url, bool topFrame, int status) override;
  void OnBeforeScriptExecute(bool topFrame) override;
  bool OnNewWindow(const char16_t* url) override;
  void OnParam(const char16_t* name, const char16_t* value) override;
  void OnExternalCall(const char16_t* name, const char16_t* argument) override;

  // ---- the pop-up window (kinds 2 to 4) ----
  Ui::Insets FrameInsets() override;
  Ui::HitResult HitTest(Ui::Point point) override;
  bool OnEvent(Ui::WindowId window, const Ui::Event& event) override;
  void OnPaint(Ui::WindowId window, Ui::ICanvas& canvas, const Ui::Rect& dirty) override;
  bool OnMessage(Ui::WindowId window, const Ui::Message& message, std::intptr_t& result) override;

  // The video window's place while the owner is at ownerRect: inside it (10 pixels in when the
  // owner is maximised) and at least 50 pixels below its top.
  static Ui::Rect ConfineToOwner(Ui::Rect proposed, const Ui::Rect& ownerRect, bool ownerMaximized);
  // The owner moved or changed activation: the video window follows.
  void FollowOwner();
  void OwnerActivated(bool active);

private:
  int TitleHeight() const;
  void CloseClicked();
  void ShowIfUsable();
  void FocusVisibleOwnerOfCompanion();
  Ui::WindowId TopLevel() const;
  unsigned HostId() const { return unsigned(view != nullptr ? view->Window() : 0); }

  Ui::IUiPort& mUi;
  Ui::WindowId mFrame = Ui::kNoWindow; // own top-level window of kinds 2 to 4
  bool mMoving = false;
};

// Key-down routing of the message loop: the first web window up from the key's window gets it
// (its view handles the page's own keys); false when the key is not inside a page.
bool RouteKeyDown(Ui::IUiPort& ui, Ui::WindowId window, const std::vector<WebWindow*>& pages);

} // namespace Zolva
