#pragma once
// The model of the "Zolva Main Window" class: the custom title bar's insets and hit test,
// painting, item hover and click, the title-strip double click, the minimum size, the command
// menu, then the shell's hooks and the close. Backends ask its queries and deliver its events.
#include "launcher/window/FrameSkin.h"
#include "launcher/window/MainWindow.h"
#include "launcher/window/TitleBar.h"

#include <functional>

namespace Zolva {

class MainWindowProcedure final : public Ui::IWindowHandler {
public:
  // windowText is the window's title as the title bar draws it; it is read at every paint.
  MainWindowProcedure(Ui::IUiPort& ui, MainWindow& window, const WString& windowText)
      : mUi(ui), mWindow(window), mWindowText(windowText) {}

  // A close nobody consumed: the shell releases the items and ends its loop.
  std::function<void()> onClose;
  SkinBytesSource skinSource = EmbeddedSkinBytes();

  Ui::HitResult HitTest(Ui::Point point) override;
  Ui::Insets FrameInsets() override;
  Ui::Size MinimumSize() override;
  bool OnEvent(Ui::WindowId window, const Ui::Event& event) override;
  void OnPaint(Ui::WindowId window, Ui::ICanvas& canvas, const Ui::Rect& dirty) override;
  bool OnMessage(Ui::WindowId window, const Ui::Message& message, std::intptr_t& result) override;

  // One idle pass of menu blinking: a changed look is invalidated.
  void Blink(_dword tick);
  void StartBlinking(int id);
  // Marks the whole custom title bar and border for the next paint.
  void InvalidateFrame();

private:
  bool Maximized();
  int TitleHeight();
  int TitleOffset();
  bool OnPointer(const Ui::PointerEvent& pointer);
  void InvalidateItems(const std::vector<CustomItem*>& items);
  void InvalidateBlinkingItem();

  Ui::IUiPort& mUi;
  MainWindow& mWindow;
  const WString& mWindowText;
};

} // namespace Zolva
