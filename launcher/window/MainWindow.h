#pragma once
// The main window record: created with its defaults at start-up, filled by the script, and
// turned into a window of the class "Zolva Main Window" when a stage first needs it.
#include "launcher/skin/SkinImage.h"
#include "launcher/ui/UiPort.h"

#include <functional>
#include <vector>

namespace Zolva {

// Visibility masks of custom items: drawn when mask AND mode is not 0 (1 maximised, 2 not).
inline constexpr _byte kMaskAlways = 255;
inline constexpr _byte kMaskNotMaximized = 254;
inline constexpr _byte kMaskMaximized = 253;
inline constexpr _byte kMaskNever = 0;

struct CustomItem {
  int id = 0;
  _word order = 0;
  _byte state = 0;
  SkinImage normal, hover, third;
  _byte mask = kMaskAlways;
  WString url;
  WString text;
  int textOffset = 0;
  SkinImage highlight;
  SkinImage hoverHighlight;
  int left = -100, top = -100, right = -100, bottom = -100; // last layout; -100 = hidden
};

struct StandardMenuEntry {
  int id = 0;
  WString text;
  WString url;
};

class MainWindow {
public:
  Ui::WindowId window = Ui::kNoWindow;
  // The shell's hooks: bus messages and window events after the title bar's own handling.
  // Each returns true when it consumed what it saw.
  std::function<bool(const Ui::Message& message)> messageHook;
  std::function<bool(const Ui::Event& event)> eventHook;
  std::function<bool(_dword elapsed)> idleHook;
  std::function<void(int command, const WString& text, const WString& url)> commandHandler;
  std::function<void()> closeHook;

  WString menuFont = u"黑体";
  _dword menuTextColour = 0xC6AA66;
  _dword menuHoverColour = 0xE8B978;
  int menuFontSize = 13;
  int minWidth = 0, minHeight = 0;
  WString titleFont;
  _dword titleColour = 0;
  int borderWidth = 0;
  _dword borderColour = 0xFFFFFF;
  int menuBarTop = 0, menuBarLeft = 0, menuBarRight = 0, menuSpacing = 0;
  int titleExtra = 0;
  SkinImage logo;
  SkinImage titleLeft, titleMiddle, titleRight;
  bool logoVisible = false;
  bool resizable = true;
  int blinkItemId = 0, blinkPhase = 0, blinkTick = 0;
  SkinImage titleIcon;
  std::vector<StandardMenuEntry> standardMenu;
  std::vector<CustomItem> leftMenus, rightMenus, titleButtons;

  bool CustomTitleBar() const { return titleLeft.IsSet(); }
  // Keeps the list ordered by ascending order; an item goes after those of equal order.
  static void InsertSorted(std::vector<CustomItem>& list, CustomItem item);
  CustomItem* FindItem(int id);
  // Hides (mask 0) or shows (mask 255) every custom menu item with that id.
  void SetItemVisible(int id, bool visible);
};

} // namespace Zolva
