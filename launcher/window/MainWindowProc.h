#pragma once
// The procedure of the "Zolva Main Window" class: the custom title bar's non-client size,
// painting, hover and click, the maximised placement, the logo, the minimum size, the command
// menu and the message hook. Backends deliver their messages here in the port's numbers and
// call the window system's own procedure for whatever this answers false.
#include "launcher/window/MainWindow.h"
#include "launcher/window/FrameSkin.h"
#include "launcher/window/NonClient.h"
#include "launcher/window/TitleBar.h"

#include <functional>

namespace Zolva {

class MainWindowProcedure final : public Ui::IWindowHandler {
public:
  // windowText is the window's title as the title bar draws it; it is read at every paint.
  MainWindowProcedure(Ui::IUiPort& ui, MainWindow& window, const WString& windowText)
      : mUi(ui), mWindow(window), mWindowText(windowText) {}

  // Where non-client pixels go; without it the title bar is laid out but not drawn.
  IFrameSurfaces* surfaces = _null;
  // A close nobody consumed: the shell releases the items and ends its loop.
  std::function<void()> onClose;
  SkinBytesSource skinSource = EmbeddedSkinBytes();

  bool OnMessage(Ui::WindowId window, const Ui::Message& message, std::intptr_t& result) override;

  // One idle pass of menu blinking (drawn on the window when there are surfaces).
  void Blink(_dword tick);
  void StartBlinking(int id);
  // Paints the whole custom non-client area now (also what WM_NCPAINT does).
  void PaintNonClientNow();

private:
  NonClientInput Input();
  bool OnNcMouse(const Ui::Message& message, NcMouse event);
  template <class Draw>
  void WithPainter(Draw draw);

  Ui::IUiPort& mUi;
  MainWindow& mWindow;
  const WString& mWindowText;
};

} // namespace Zolva
