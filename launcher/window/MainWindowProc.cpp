#include "launcher/window/MainWindowProc.h"

#include "launcher/ui/Messages.h"
#include "launcher/window/TitleBar.h"

namespace Zolva {

namespace {

int LowSigned(std::intptr_t value) { return short(value & 0xFFFF); }
int HighSigned(std::intptr_t value) { return short((value >> 16) & 0xFFFF); }

} // namespace

NonClientInput MainWindowProcedure::Input() {
  NonClientInput input;
  input.borderWidth = mWindow.borderWidth;
  input.titleHeight = SkinImageNaturalSize(mWindow.titleLeft, skinSource).height;
  input.resizable = mWindow.resizable;
  input.maximized = mUi.IsMaximized(mWindow.window);
  input.frame = mUi.FrameMetrics(mWindow.window);
  input.systemTitleBarEmpty = input.frame.titleBarEmpty;
  return input;
}

template <class Draw>
void MainWindowProcedure::WithPainter(Draw draw) {
  Ui::ICanvas* canvas = surfaces != _null ? surfaces->WindowCanvas(mWindow.window) : _null;
  if (canvas == _null) {
    draw(static_cast<SkinPainter*>(_null));
    return;
  }
  SkinPainter painter(*canvas, skinSource);
  draw(&painter);
  surfaces->ReleaseWindowCanvas(mWindow.window);
}

void MainWindowProcedure::PaintNonClientNow() {
  const NonClientInput input = Input();
  const Ui::Rect rect = mUi.GetWindowRect(mWindow.window);
  TitleBarView view;
  view.windowWidth = rect.Width();
  view.windowHeight = rect.Height();
  view.maximized = input.maximized;
  view.titleOffset = TitleBarOffset(input);
  view.windowText = mWindowText;
  WithPainter([&](SkinPainter* painter) {
    if (painter != _null)
      PaintNonClient(*painter, mWindow, view);
  });
}

bool MainWindowProcedure::OnNcMouse(const Ui::Message& message, NcMouse event) {
  const Ui::Rect rect = mUi.GetWindowRect(mWindow.window);
  const int x = LowSigned(message.lparam) - rect.left;
  const int y = HighSigned(message.lparam) - rect.top;
  const int mode = WindowMode(mUi.IsMaximized(mWindow.window));
  bool handled = false;
  WithPainter([&](SkinPainter* painter) { handled = HandleNcMouse(mWindow, event, x, y, mode, painter).handled; });
  return handled;
}

void MainWindowProcedure::Blink(_dword tick) {
  WithPainter([&](SkinPainter* painter) { BlinkStep(mWindow, tick, painter); });
}

void MainWindowProcedure::StartBlinking(int id) {
  WithPainter([&](SkinPainter* painter) { Zolva::StartBlinking(mWindow, id, painter); });
}

bool MainWindowProcedure::OnMessage(Ui::WindowId window, const Ui::Message& message, std::intptr_t& result) {
  const bool custom = mWindow.CustomTitleBar();
  result = 0;
  switch (message.message) {
  case cWmNcCalcSize:
    // Adjusted in place; the window system's own computation then runs on the result.
    if (custom && window == mWindow.window && message.wparam != 0 && message.lparam != 0) {
      auto* params = reinterpret_cast<Ui::NcCalcSize*>(message.lparam);
      params->proposed = AdjustProposedRect(params->proposed, Input(), mWindow.titleExtra);
    }
    return false;
  case cWmNcPaint:
    if (!custom)
      break;
    PaintNonClientNow();
    return true;
  case cWmNcActivate:
    if (!custom)
      break;
    if (message.wparam != 0)
      PaintNonClientNow();
    result = 1;
    return true;
  case cWmNcMouseMove:
  case cWmNcLButtonDown:
  case cWmNcLButtonUp:
  case cWmNcMouseLeave: {
    if (!custom)
      break;
    const NcMouse event = message.message == cWmNcMouseMove     ? NcMouse::Move
                                 : message.message == cWmNcLButtonDown ? NcMouse::ButtonDown
                                 : message.message == cWmNcLButtonUp   ? NcMouse::ButtonUp
                                                                       : NcMouse::Leave;
    // A press on an item is a command, not the start of a caption drag.
    if (OnNcMouse(message, event))
      return true;
    break;
  }
  case cWmSize:
    if (custom && mWindow.resizable && message.wparam == cSizeMaximized && mUi.IsVisible(mWindow.window)) {
      mUi.Move(mWindow.window, MaximizedWindowRect(mUi.WorkArea(), mUi.FrameMetrics(mWindow.window),
                                                   mWindow.resizable));
      return true;
    }
    break;
  case cWmPaint:
    if (mWindow.logo.IsSet() && mWindow.logoVisible) {
      Ui::ICanvas* canvas = mUi.Canvas(mWindow.window);
      if (canvas != _null) {
        const Ui::Rect client = mUi.GetClientRect(mWindow.window);
        canvas->FillRect({0, 0, client.Width(), client.Height()}, 0xFFFFFF);
        SkinPainter painter(*canvas, skinSource);
        const Ui::Size size = painter.ImageSize(mWindow.logo);
        const int x = (client.Width() - size.width) / 2;
        const int y = (client.Height() - size.height) / 2;
        canvas->DrawImage(painter.Image(mWindow.logo), {x, y, x + size.width, y + size.height}, _null);
      }
      return true;
    }
    break;
  case cWmGetMinMaxInfo:
    if (window == mWindow.window && mWindow.minWidth != 0 && mWindow.minHeight != 0 && message.lparam != 0) {
      reinterpret_cast<Ui::MinMaxInfo*>(message.lparam)->minTrack = {mWindow.minWidth, mWindow.minHeight};
      return true;
    }
    break;
  case cWmContextMenu:
  case cWmNcRButtonDown:
    // No system menu under the custom title bar.
    if (!custom)
      break;
    result = 1;
    return true;
  case cWmNcHitTest:
    if (!custom)
      break;
    result = CustomHitTest(int(mUi.CallDefault(message)));
    return true;
  case cWmNcLButtonDoubleClick: {
    if (!custom)
      break;
    const NonClientInput input = Input();
    const Ui::Rect rect = mUi.GetWindowRect(mWindow.window);
    if (DoubleClickMaximizes(HighSigned(message.lparam), rect.top, TitleBarOffset(input), mWindow.menuBarTop,
                             input.maximized))
      mUi.Show(mWindow.window, Ui::ShowMode::ShowMaximized);
    return true;
  }
  case cWmEraseBackground:
    return true;
  case cWmCommand:
    if (mWindow.commandHandler)
      for (const StandardMenuEntry& entry : mWindow.standardMenu)
        if (std::uintptr_t(entry.id) == (message.wparam & 0xFFFF)) {
          mWindow.commandHandler(entry.id, entry.text, entry.url);
          return true;
        }
    break;
  default:
    break;
  }
  if (mWindow.messageHook) {
    // The cursor query reaches the hook only over this window's client area.
    const bool cursorQuery = message.message == cWmSetCursor;
    const bool hookSees = !cursorQuery || (message.wparam == window && (message.lparam & 0xFFFF) == cHtClient);
    if (hookSees && mWindow.messageHook(message.message, message.wparam, message.lparam))
      return true;
  }
  if (message.message == cWmClose) {
    if (onClose)
      onClose();
    return true;
  }
  return false;
}

} // namespace Zolva
