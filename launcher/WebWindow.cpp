/*
 * Hosts a web page either directly inside an owner window (kinds up to kPageToolWindow) or inside
 * a pop-up frame window of its own that holds the view. Page events come back through the On*
 * methods. These keep the ready, pageDone and shown flags that decide when the window may be
 * shown, then pass each event on to the optional callbacks object. IM and video pop-ups draw their
 * own border, title, caption and close button, and handle close hit testing and hover in OnEvent.
 * Video pop-ups keep their offset from the owner. window.external calls become messages to the
 * top-level window, which OnMessage handles.
 */
#include "launcher/WebWindow.h"

#include "Common/Output.h"
#include "launcher/skin/SkinPainter.h"

#include <algorithm>

namespace Zolva {

namespace {

// Used as the title height when there is no title image or its natural height is 0.
constexpr int kDefaultCaptionHeight = 27;

// Strips spaces, tabs and CRs from both ends; u" ab\t" becomes u"ab", and an all-blank line
// becomes empty.
std::u16string Trimmed(const std::u16string& line) {
  const auto first = line.find_first_not_of(u" \t\r");
  if (first == std::u16string::npos) return {};
  return line.substr(first, line.find_last_not_of(u" \t\r") - first + 1);
}

} // namespace

// onDestroyed runs first, while the view and the frame still exist. Then the view is destroyed,
// followed by its window, and finally the pop-up frame.
WebWindow::~WebWindow() {
  if (onDestroyed) onDestroyed(*this);
  if (view != nullptr) {
    const Ui::WindowId window = view->Window();
    view->Destroy();
    view = nullptr;
    mUi.DestroyWindow(window);
  }
  if (mFrame != Ui::kNoWindow) mUi.DestroyWindow(mFrame);
}

// For pop-ups other than IM, the rect is relative to the owner's window corner. Example: owner at
// (300,200) and rect (10,20,410,320) place the frame at {310,220,710,520}. x, y, width and height
// keep the relative values (10, 20, 400, 300). It returns false when the frame or the view cannot
// be made.
bool WebWindow::Create(int pageKind, Ui::WindowId ownerWindow, const Ui::Rect& rect) {
  kind = pageKind;
  owner = ownerWindow;
  x = rect.left;
  y = rect.top;
  width = rect.Width();
  height = rect.Height();
  if (kind <= kPageToolWindow) {
    view = mUi.HostPage(owner, rect);
  } else {
    // Pop-ups have no parent; kinds 2 and 4 sit relative to the owner's corner.
    Ui::Rect place = rect;
    if (kind != kPageIM && owner != Ui::kNoWindow) {
      const Ui::Rect o = mUi.GetWindowRect(owner);
      place = {o.left + rect.left, o.top + rect.top, o.left + rect.right, o.top + rect.bottom};
    }
    Ui::WindowSpec spec;
    spec.windowClass = Ui::WindowClass::Web;
    // IM becomes an overlapped window, video a tool window, and every other pop-up kind a popup.
    spec.kind = kind == kPageIM      ? Ui::WindowKind::Overlapped
                : kind == kPageVideo ? Ui::WindowKind::ToolWindow
                                     : Ui::WindowKind::Popup;
    spec.rect = place;
    spec.handler = this;
    mFrame = mUi.CreateWindow(spec);
    if (mFrame == Ui::kNoWindow) return false;
    view = mUi.HostPage(mFrame, mUi.GetClientRect(mFrame));
  }
  if (view == nullptr) return false;
  view->SetEvents(this);
  // Every kind except IM starts hidden, and IM is left as the host created it.
  if (kind != kPageIM) ShowPage(false); // nothing has loaded yet: stays hidden
  return true;
}

// Returns the pop-up frame when there is one, else the view's window, else kNoWindow.
Ui::WindowId WebWindow::Window() const {
  if (mFrame != Ui::kNoWindow) return mFrame;
  return view != nullptr ? view->Window() : Ui::kNoWindow;
}

// Sets shown even when the page ends up hidden, so a later document-complete or script start can
// still show it.
void WebWindow::ShowPage(bool force) {
  OutputTrace(u"[MC] %ls page 0x%x in window 0x%x, pagedone %d, ready %d, force %d", u"Show", HostId(),
              unsigned(Window()), int(pageDone), int(ready), int(force));
  shown = true;
  const bool visible = force || pageDone || ready;
  mUi.Show(Window(), visible ? Ui::ShowMode::Show : Ui::ShowMode::Hide);
  // A hosted view inside a pop-up follows its pop-up.
  if (mFrame != Ui::kNoWindow && view != nullptr)
    mUi.Show(view->Window(), visible ? Ui::ShowMode::Show : Ui::ShowMode::Hide);
}

// Clears shown, so later page events leave the window hidden.
void WebWindow::HidePage() {
  OutputTrace(u"[MC] %ls page 0x%x in window 0x%x, pagedone %d, ready %d, force %d", u"Hide", HostId(),
              unsigned(Window()), int(pageDone), int(ready), 0);
  shown = false;
  mUi.Show(Window(), Ui::ShowMode::Hide);
}

// Pairs names with values by index, up to the shorter list, both trimmed. Each pair counts its two
// lengths plus 2, and the pair that would pass 8192 is not added, nor any after it. Example: at
// 8190 used, a 1-character name with an empty value makes 8193, so reading stops there. The result
// is empty when there is no view or CollectParams fails.
std::vector<std::pair<WString, WString>> WebWindow::ReadElementPairs() const {
  std::vector<std::pair<WString, WString>> pairs;
  Array<WString> names, values;
  if (view == nullptr || !view->CollectParams(names, values)) return pairs;
  // The collected text is capped like the host's buffer: a page cannot make it grow past that.
  constexpr size_t kLimit = 8192;
  size_t used = 0;
  for (_dword i = 0; i < names.Number() && i < values.Number(); i++) {
    std::u16string name = Trimmed(std::u16string(names[i].CStr()));
    std::u16string value = Trimmed(std::u16string(values[i].CStr()));
    used += name.size() + value.size() + 2;
    if (used > kLimit) break;
    pairs.emplace_back(WString(name.c_str()), WString(value.c_str()));
  }
  return pairs;
}

// Only a pop-up frame gets the title and an invalidate, so that OnPaint draws the new caption.
void WebWindow::SetCaption(const WString& text) {
  caption = text;
  if (mFrame != Ui::kNoWindow) {
    mUi.SetTitle(mFrame, text.CStr());
    mUi.Invalidate(mFrame, {});
  }
}

// ---- the visibility flags, one row per page event ----

bool WebWindow::OnBeforeNavigate(const char16_t* url, bool topFrame) {
  // Before the first document-complete a navigation changes nothing.
  if (ready) {
    // Clearing the flags keeps the window from being shown again until the new document reports.
    ready = false;
    pageDone = false;
    spare = false;
    if (onBeforeNavigate) onBeforeNavigate(*this);
  }
  // Navigation goes ahead when there are no callbacks; otherwise the callbacks decide.
  return callbacks == nullptr || callbacks->OnBeforeNavigate(url, topFrame);
}

void WebWindow::OnNavigateComplete(const char16_t* url, bool topFrame) {
  if (onNavigateComplete) onNavigateComplete(*this);
  if (callbacks != nullptr) callbacks->OnNavigateComplete(url, topFrame);
}

// Shows the window only when the page is done or ready. The owner focus step runs in both cases.
void WebWindow::ShowIfUsable() {
  OutputTrace(u"Show");
  if (pageDone || ready) {
    mUi.Show(Window(), Ui::ShowMode::Show);
    if (mFrame != Ui::kNoWindow && view != nullptr) mUi.Show(view->Window(), Ui::ShowMode::Show);
  }
  FocusVisibleOwnerOfCompanion();
}

// For a companion page or a companion pop-up, focus goes back to the owner when the owner is
// visible.
void WebWindow::FocusVisibleOwnerOfCompanion() {
  if ((kind == kPageCompanion || companionPopup) && owner != Ui::kNoWindow && mUi.IsVisible(owner)) mUi.Focus(owner);
}

// The first document-complete seen while an onDocumentComplete hook is set marks the page ready.
// The hook itself is called only when IsReady confirms it. A page that was meant to be shown but
// is still hidden is then shown if usable.
void WebWindow::OnDocumentComplete(const char16_t* url, bool topFrame) {
  const bool complete = IsReady();
  if (!ready && onDocumentComplete) {
    if (complete) onDocumentComplete(*this);
    ready = true;
  }
  if (shown && !mUi.IsVisible(Window())) {
    OutputTrace(u"[MC] Page 0x%x ready in window 0x%x, doc ready %d", HostId(), unsigned(Window()), int(complete));
    ShowIfUsable();
  }
  if (callbacks != nullptr) callbacks->OnDocumentComplete(url, topFrame);
}

// The error is only traced and passed on; the flags stay as they are.
void WebWindow::OnNavigateError(const char16_t* url, bool topFrame, int status) {
  OutputTrace(u"[MC] Page 0x%x visit error, pagedone %d, ready %d", HostId(), int(pageDone), int(ready));
  if (callbacks != nullptr) callbacks->OnNavigateError(url, topFrame, status);
}

// With showOnScript, the first script run counts as page done, which can show a shown page before
// its document completes.
void WebWindow::OnBeforeScriptExecute(bool topFrame) {
  if (!showOnScript) {
    OutputTrace(u"[MC] Start to load page, but not shown");
  } else {
    pageDone = true;
    if (shown && !mUi.IsVisible(Window())) {
      OutputTrace(u"[MC] Page 0x%x done in window 0x%x, show is %d", HostId(), unsigned(Window()), int(shown));
      ShowIfUsable();
    }
  }
  if (callbacks != nullptr) callbacks->OnBeforeScriptExecute(topFrame);
}

// New windows are allowed unless callbacks refuse them.
bool WebWindow::OnNewWindow(const char16_t* url) { return callbacks == nullptr || callbacks->OnNewWindow(url); }

void WebWindow::OnParam(const char16_t* name, const char16_t* value) {
  if (callbacks != nullptr) callbacks->OnParam(name, value);
}

// Climbs the parent chain to the topmost ancestor; a window with no parent returns itself.
Ui::WindowId WebWindow::TopLevel() const {
  Ui::WindowId window = Window();
  for (Ui::WindowId parent = mUi.GetParent(window); parent != Ui::kNoWindow; parent = mUi.GetParent(window))
    window = parent;
  return window;
}

// window.external: names are case-sensitive; a call that needs its text and has none fails in
// the page and sends nothing. The text travels by pointer in a synchronous send.
void WebWindow::OnExternalCall(const char16_t* name, const char16_t* argument) {
  // A call with no name is dropped entirely, and callbacks are not told.
  if (name == nullptr) return;
  const std::u16string call = name;
  if (call == u"getNewMsg")
    mUi.Send(TopLevel(), kMsgNewMsg, 0, 0);
  else if (call == u"getGsName" && argument != nullptr)
    mUi.Send(TopLevel(), kMsgGsName, std::uintptr_t(argument), 1);
  else if (call == u"consoleMsg" && argument != nullptr)
    mUi.Send(TopLevel(), kMsgConsole, std::uintptr_t(argument), 0);
  // Callbacks see every named call, including the three handled above.
  if (callbacks != nullptr) callbacks->OnExternalCall(name, argument);
}

// ---- pop-up chrome ----

int WebWindow::TitleHeight() const {
  // Uses the title image's natural height when one is set and that height is positive.
  const int height = titleImage.IsSet() ? SkinImageNaturalSize(titleImage).height : 0;
  return height > 0 ? height : kDefaultCaptionHeight;
}

// Aligns the close image to the right. Example: width 400, closeRight 5, border 2, a 20x16 image
// and closeTop 3 give {373,5,393,21}. Without a close image the rect is empty.
Ui::Rect WebWindow::CloseButtonRect(int windowWidth) const {
  if (!closeImage.IsSet()) return {};
  const Ui::Size size = SkinImageNaturalSize(closeImage);
  const int right = windowWidth - closeRight - borderWidth;
  return {right - size.width, borderWidth + closeTop, right, borderWidth + closeTop + size.height};
}

// Only IM and video pop-ups have insets: the border on every side, plus the title height at the
// top.
Ui::Insets WebWindow::FrameInsets() {
  if (kind != kPageIM && kind != kPageVideo) return {};
  return {borderWidth, borderWidth + TitleHeight(), borderWidth, borderWidth};
}

// closeRect is the one stored by the last OnPaint. A point above the top inset drags the window.
Ui::HitResult WebWindow::HitTest(Ui::Point point) {
  if (kind != kPageIM && kind != kPageVideo) return Ui::HitResult::Client();
  if (closeRect.Contains(point.x, point.y)) return Ui::HitResult::AtItem(1);
  const Ui::Insets insets = FrameInsets();
  // The title area drags the window; there are no system buttons to press.
  if (point.y < insets.top) return Ui::HitResult::Caption();
  return Ui::HitResult::Client();
}

// Draws the four border strips, the title band (image, or a colour fill), the caption offset by 8
// and 4, and the close image, using its hover variant while hovered. closeRect changes only when a
// close image is drawn.
void WebWindow::OnPaint(Ui::WindowId window, Ui::ICanvas& canvas, const Ui::Rect&) {
  if (kind != kPageIM && kind != kPageVideo) return;
  const Ui::Rect r = mUi.GetWindowRect(window);
  const int w = r.Width(), h = r.Height(), b = borderWidth;
  canvas.FillRect({0, 0, w, b}, frameColor);
  canvas.FillRect({0, h - b, w, h}, frameColor);
  canvas.FillRect({0, 0, b, h}, frameColor);
  canvas.FillRect({w - b, 0, w, h}, frameColor);
  const int titleBottom = b + TitleHeight();
  SkinPainter painter(canvas);
  if (const int title = painter.Image(titleImage); title != 0)
    canvas.DrawImage(title, {b, b, w - b, titleBottom}, nullptr);
  else
    canvas.FillRect({b, b, w - b, titleBottom}, frameColor);
  canvas.DrawText(caption.CStr(), {b + 8, b + 4, w - b, titleBottom}, fontName.CStr(), 12, titleColor, Ui::kTextLeft);
  const int image = closeHover && closeHoverImage.IsSet() ? painter.Image(closeHoverImage) : painter.Image(closeImage);
  if (image != 0) {
    closeRect = CloseButtonRect(w);
    canvas.DrawImage(image, closeRect, nullptr);
  }
}

// With closeHides, the page is hidden and the owner gets kMsgClearBlur. Otherwise the frame is
// destroyed and forgotten.
void WebWindow::CloseClicked() {
  if (closeHides) {
    HidePage();
    if (owner != Ui::kNoWindow) mUi.Send(owner, kMsgClearBlur, 0, 0);
  } else {
    mUi.DestroyWindow(mFrame);
    mFrame = Ui::kNoWindow;
  }
}

// Moves r inside o without changing its size. The margin is 10 when the owner is maximised, and
// the top edge gets another 50. The right and bottom checks run last, so a rect larger than the
// owner ends up flush with the owner's right and bottom. Example: owner {0,0,800,600}, not
// maximised, and r {-20,10,180,110} give {0,50,200,150}.
Ui::Rect WebWindow::ConfineToOwner(Ui::Rect r, const Ui::Rect& o, bool ownerMaximized) {
  const int margin = ownerMaximized ? 10 : 0;
  const int w = r.Width(), h = r.Height();
  if (r.left < o.left + margin) {
    r.left = o.left + margin;
    r.right = r.left + w;
  }
  if (r.right > o.right - margin) {
    r.right = o.right - margin;
    r.left = r.right - w;
  }
  if (r.top < o.top + margin + 50) {
    r.top = o.top + margin + 50;
    r.bottom = r.top + h;
  }
  if (r.bottom > o.bottom - margin) {
    r.bottom = o.bottom - margin;
    r.top = r.bottom - h;
  }
  return r;
}

// mMoving marks this move as the page's own, so the Move event does not confine it or overwrite x
// and y.
void WebWindow::FollowOwner() {
  if (kind != kPageVideo || mFrame == Ui::kNoWindow || owner == Ui::kNoWindow) return;
  const Ui::Rect o = mUi.GetWindowRect(owner);
  mMoving = true;
  mUi.Move(mFrame, {o.left + x, o.top + y, o.left + x + width, o.top + y + height});
  mMoving = false;
}

// Only video pages track the owner's activation in topmost.
void WebWindow::OwnerActivated(bool active) {
  if (kind == kPageVideo && topmost != active) topmost = active;
}

// Handles only events for the page's own frame; true means the event was consumed.
bool WebWindow::OnEvent(Ui::WindowId window, const Ui::Event& event) {
  if (window != mFrame) return false;
  switch (event.kind) {
    case Ui::EventKind::Close:
      if (kind == kPageIM || kind == kPageVideo) {
        if (closeHides) {
          CloseClicked();
          return true;
        }
        return false;
      }
      // A companion page never closes by itself: its frame decides (the frame's close button).
      return true;
    // Keeps the view filling the frame's client area after every resize.
    case Ui::EventKind::Size:
      if (view != nullptr) mUi.Move(view->Window(), mUi.GetClientRect(mFrame));
      return false;
    case Ui::EventKind::Pointer: {
      const Ui::PointerEvent& p = event.pointer;
      if (kind != kPageIM && kind != kPageVideo) return false;
      const bool over = closeRect.Contains(p.position.x, p.position.y);
      // Move updates the hover state and Leave clears it. Only the close rect is repainted, and
      // only when the hover state changes.
      if (p.action == Ui::PointerAction::Move || p.action == Ui::PointerAction::Leave) {
        const bool hover = over && p.action == Ui::PointerAction::Move;
        if (hover != closeHover) {
          closeHover = hover;
          mUi.Invalidate(mFrame, closeRect);
        }
        return false;
      }
      if (p.action == Ui::PointerAction::Press && p.button == Ui::kButtonLeft && over) {
        CloseClicked();
        return true;
      }
      // The right button on the chrome opens no menu.
      return p.action == Ui::PointerAction::Press && p.button == Ui::kButtonRight;
    }
    // After a move of the video pop-up by anything other than the page itself, the frame is
    // confined to the owner. The new offset from the owner's corner is stored, except while the
    // owner is minimised.
    case Ui::EventKind::Move: {
      if (kind != kPageVideo || mMoving || owner == Ui::kNoWindow) return false;
      const Ui::Rect now = mUi.GetWindowRect(mFrame);
      const Ui::Rect o = mUi.GetWindowRect(owner);
      const Ui::Rect confined = ConfineToOwner(now, o, mUi.IsMaximized(owner));
      if (!(confined == now)) {
        mMoving = true;
        mUi.Move(mFrame, confined);
        mMoving = false;
      }
      if (!mUi.IsMinimized(owner)) {
        x = confined.left - o.left;
        y = confined.top - o.top;
      }
      return false;
    }
    default:
      return false;
  }
}

bool WebWindow::OnMessage(Ui::WindowId, const Ui::Message& message, std::intptr_t& result) {
  result = 0;
  if (DropPointerMessage(message)) return true;
  switch (message.message) {
    // The notice goes to the owner unless this page is both visible and in front. A hidden page is
    // shown minimised with its view shown, and every notice counts one flash.
    case kMsgNewMsg: {
      const bool visible = mUi.IsVisible(Window());
      if (mUi.GetForeground() == Window() && visible) {
        OutputTrace(u"webpage got new msg, but window foreground");
      } else {
        OutputTrace(u"webpage got new msg");
        if (owner != Ui::kNoWindow) mUi.Send(owner, kMsgNewMsg, 0, 0);
      }
      if (!visible) {
        mUi.Show(Window(), Ui::ShowMode::Minimize);
        if (view != nullptr) mUi.Show(view->Window(), Ui::ShowMode::Show);
      }
      flashes++;
      return true;
    }
    // wparam carries a char16_t pointer, which is read during the synchronous send. The caption
    // becomes that name plus titleSuffix, and the owner gets the same parameters.
    case kMsgGsName: {
      const auto* name = reinterpret_cast<const char16_t*>(message.wparam);
      WString text(name != nullptr ? name : u"");
      text += titleSuffix;
      SetCaption(text);
      if (owner != Ui::kNoWindow) mUi.Send(owner, kMsgGsName, message.wparam, message.lparam);
      return true;
    }
    case kMsgConsole: {
      const auto* text = reinterpret_cast<const char16_t*>(message.wparam);
      OutputTrace(u"[MC] WEB 0x%x LOG: %ls", HostId(), text != nullptr ? text : u"");
      return true;
    }
    default:
      return false;
  }
}

// True when the window or any of its ancestors is one of the pages' windows or view windows; null
// pages are skipped.
bool RouteKeyDown(Ui::IUiPort& ui, Ui::WindowId window, const std::vector<WebWindow*>& pages) {
  for (Ui::WindowId w = window; w != Ui::kNoWindow; w = ui.GetParent(w))
    for (WebWindow* page : pages)
      if (page != nullptr && (page->Window() == w || (page->view != nullptr && page->view->Window() == w))) return true;
  return false;
}

} // namespace Zolva
