/*
 * MainWindowProcedure answers the port's queries for the main window and handles its events and
 * messages. Title bar geometry comes from the height of the titleLeft image and from borderWidth.
 * Hit testing, title painting and pointer handling stop early when there is no custom title bar.
 * Events go to pointer handling, activation redraw and the standard menu, then the shell's
 * eventHook, and finally close handling. Blinking state lives in MainWindow; this class only
 * invalidates the blinking item when its phase changes.
 */
#include "launcher/window/MainWindowProc.h"

#include "launcher/ui/ClientArea.h"

namespace Zolva {

bool MainWindowProcedure::Maximized() { return mUi.IsMaximized(mWindow.window); }

int MainWindowProcedure::TitleHeight() { return SkinImageNaturalSize(mWindow.titleLeft, skinSource).height; }

int MainWindowProcedure::TitleOffset() {
  return TitleBarOffset(mWindow.borderWidth, Maximized(), mUi.MaximizedOverhang(mWindow.window).top);
}

Ui::Insets MainWindowProcedure::FrameInsets() { return TitleBarInsets(mWindow, TitleHeight()); }

Ui::Size MainWindowProcedure::MinimumSize() {
  // Both minimums must be set: minWidth 800 with minHeight 0 gives an empty size, meaning no
  // minimum.
  if (mWindow.minWidth == 0 || mWindow.minHeight == 0) return {};
  return {mWindow.minWidth, mWindow.minHeight};
}

// Items take the press; the border sizes a resizable window that is not maximised; the rest
// of the title bar drags.
Ui::HitResult MainWindowProcedure::HitTest(Ui::Point point) {
  if (!mWindow.CustomTitleBar()) return Ui::HitResult::Client();
  const bool maximized = Maximized();
  // A nonzero id from ItemAt means an item under the point, using the item masks of the current
  // mode.
  if (const int id = ItemAt(mWindow, point.x, point.y, WindowMode(maximized))) return Ui::HitResult::AtItem(id);
  const Ui::Rect window = mUi.GetWindowRect(mWindow.window);
  const Ui::Size size{window.Width(), window.Height()};
  const Ui::Rect client = Ui::ClientAreaIn(size, FrameInsets(), maximized, mUi.MaximizedOverhang(mWindow.window));
  // The client area is tested before the border, so a point inside it never resizes.
  if (client.Contains(point.x, point.y)) return Ui::HitResult::Client();
  const int border = mWindow.borderWidth;
  if (mWindow.resizable && !maximized && border > 0) {
    // Corners win over sides because top and bottom are checked first. With an 800x600 window and
    // a 4-pixel border, (2, 300) gives Left and (797, 1) gives TopRight.
    const bool left = point.x < border, right = point.x >= size.width - border;
    const bool top = point.y < border, bottom = point.y >= size.height - border;
    using Ui::Edge;
    if (top || bottom || left || right) {
      const Edge edge = top      ? (left    ? Edge::TopLeft
                                    : right ? Edge::TopRight
                                            : Edge::Top)
                        : bottom ? (left    ? Edge::BottomLeft
                                    : right ? Edge::BottomRight
                                            : Edge::Bottom)
                        : left   ? Edge::Left
                                 : Edge::Right;
      return Ui::HitResult::AtEdge(edge);
    }
  }
  // A maximised or fixed-size window, or a zero border, gives caption for every non-client point
  // outside items.
  return Ui::HitResult::Caption();
}

void MainWindowProcedure::InvalidateFrame() { mUi.Invalidate(mWindow.window, {}); }

void MainWindowProcedure::InvalidateItems(const std::vector<CustomItem*>& items) {
  // Rectangles come from the last layout; a hidden item's -100 rectangle is empty.
  for (const CustomItem* item : items)
    mUi.Invalidate(mWindow.window, {item->left, item->top, item->right, item->bottom});
}

void MainWindowProcedure::InvalidateBlinkingItem() {
  // Every right menu item carrying the blink id is invalidated.
  for (const CustomItem& item : mWindow.rightMenus)
    if (item.id == mWindow.blinkItemId) mUi.Invalidate(mWindow.window, {item.left, item.top, item.right, item.bottom});
}

void MainWindowProcedure::Blink(_dword tick) {
  // The phase is compared before and after the step, so an idle tick that changes nothing costs no
  // repaint.
  const int phase = mWindow.blinkPhase;
  BlinkStep(mWindow, tick, nullptr);
  if (mWindow.blinkPhase != phase) InvalidateBlinkingItem();
}

void MainWindowProcedure::StartBlinking(int id) {
  // Invalidating before and after the switch redraws both the item that stops blinking and the one
  // that starts.
  InvalidateBlinkingItem();
  Zolva::StartBlinking(mWindow, id, nullptr);
  InvalidateBlinkingItem();
}

void MainWindowProcedure::OnPaint(Ui::WindowId, Ui::ICanvas& canvas, const Ui::Rect&) {
  const Ui::Rect rect = mUi.GetWindowRect(mWindow.window);
  const bool maximized = Maximized();
  SkinPainter painter(canvas, skinSource);
  if (mWindow.logo.IsSet() && mWindow.logoVisible) {
    const Ui::Rect client = Ui::ClientAreaIn({rect.Width(), rect.Height()}, FrameInsets(), maximized,
                                             mUi.MaximizedOverhang(mWindow.window));
    // The logo sits on a white client fill, centred with integer division. A client 800 wide with
    // a logo 201 wide gives x = left + 299.
    canvas.FillRect(client, 0xFFFFFF);
    const Ui::Size size = painter.ImageSize(mWindow.logo);
    const int x = client.left + (client.Width() - size.width) / 2;
    const int y = client.top + (client.Height() - size.height) / 2;
    canvas.DrawImage(painter.Image(mWindow.logo), {x, y, x + size.width, y + size.height}, nullptr);
  }
  // Without a custom title bar only the logo is painted; the system draws its own frame.
  if (!mWindow.CustomTitleBar()) return;
  TitleBarView view;
  view.windowWidth = rect.Width();
  view.windowHeight = rect.Height();
  view.maximized = maximized;
  view.titleOffset = TitleOffset();
  view.windowText = mWindowText;
  PaintNonClient(painter, mWindow, view);
  // A blinking item shows the look of its last step.
  if (mWindow.blinkItemId != 0 && mWindow.blinkPhase > 0)
    for (const CustomItem& item : mWindow.rightMenus)
      if (item.id == mWindow.blinkItemId) DrawBlinkPhase(painter, mWindow, item, (mWindow.blinkPhase - 1) & 1);
}

bool MainWindowProcedure::OnPointer(const Ui::PointerEvent& pointer) {
  if (!mWindow.CustomTitleBar()) return false;
  const int x = pointer.position.x, y = pointer.position.y;
  const bool maximized = Maximized();
  const int mode = WindowMode(maximized);
  // The frame test is taken once, before the action, from the same HitTest the port uses.
  const bool overFrame = HitTest(pointer.position).kind != Ui::HitKind::Client;
  switch (pointer.action) {
    case Ui::PointerAction::Move:
      InvalidateItems(HandleNcMouse(mWindow, NcMouse::Move, x, y, mode, nullptr).redraw);
      // Move and Leave only update hover and return false, so the event still reaches the shell's
      // hook.
      return false;
    case Ui::PointerAction::Leave:
      InvalidateItems(HandleNcMouse(mWindow, NcMouse::Leave, x, y, mode, nullptr).redraw);
      return false;
    case Ui::PointerAction::Press: {
      if (!overFrame) return false;
      // No system menu under the custom title bar.
      if (pointer.button == Ui::kButtonRight) return true;
      // Other buttons are not consumed.
      if (pointer.button != Ui::kButtonLeft) return false;
      const NcMouseResult result = HandleNcMouse(mWindow, NcMouse::ButtonDown, x, y, mode, nullptr);
      InvalidateItems(result.redraw);
      // Whether HandleNcMouse handled the press decides if the event is consumed.
      return result.handled;
    }
    case Ui::PointerAction::Release:
      // Any button released over the frame is consumed; only the left one updates items.
      if (!overFrame) return false;
      if (pointer.button == Ui::kButtonLeft)
        InvalidateItems(HandleNcMouse(mWindow, NcMouse::ButtonUp, x, y, mode, nullptr).redraw);
      // A release on the title bar is the frame's, like its press: the client's handlers (which
      // give the main window the focus on a release) would take it from a frame the press opened.
      return true;
    case Ui::PointerAction::DoubleClick:
      if (!overFrame || pointer.button != Ui::kButtonLeft) return false;
      // The double click over the frame is consumed even when it does not maximise.
      if (DoubleClickMaximizes(y, TitleOffset(), mWindow.menuBarTop, maximized))
        mUi.Show(mWindow.window, Ui::ShowMode::ShowMaximized);
      return true;
    default:
      return false;
  }
}

bool MainWindowProcedure::OnEvent(Ui::WindowId window, const Ui::Event& event) {
  const bool custom = mWindow.CustomTitleBar();
  switch (event.kind) {
    case Ui::EventKind::Pointer:
      // Pointer events for other windows skip the title bar and go straight to the hook.
      if (window == mWindow.window && OnPointer(event.pointer)) return true;
      break;
    case Ui::EventKind::Activate:
      // An activated title bar is drawn again; a deactivated one keeps its look.
      if (custom && event.active && window == mWindow.window) InvalidateFrame();
      break;
    case Ui::EventKind::Command:
      // A command is consumed only when it matches a standard menu id; unmatched commands reach
      // the hook.
      if (mWindow.commandHandler)
        for (const StandardMenuEntry& entry : mWindow.standardMenu)
          if (entry.id == event.id) {
            mWindow.commandHandler(entry.id, entry.text, entry.url);
            return true;
          }
      break;
    default:
      break;
  }
  if (mWindow.eventHook && mWindow.eventHook(event)) return true;
  // Close is consumed whether or not onClose is set, once the hook has declined it.
  if (event.kind == Ui::EventKind::Close) {
    if (onClose) onClose();
    return true;
  }
  return false;
}

bool MainWindowProcedure::OnMessage(Ui::WindowId, const Ui::Message& message, std::intptr_t& result) {
  // result is reset to 0 before the hook runs; without a hook the message is not consumed.
  result = 0;
  return mWindow.messageHook && mWindow.messageHook(message);
}

} // namespace Zolva
