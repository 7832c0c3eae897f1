#pragma once
// The custom title bar of the main window: its images, the title text, and the three rows of
// custom items (title buttons, left and right menus) with their layout, hover, click and
// blinking. Drawing goes through a SkinPainter in window coordinates.
#include "launcher/window/MainWindow.h"
#include "launcher/skin/SkinPainter.h"

namespace Zolva {

// Mode bits for custom item masks: 1 maximised, 2 not.
inline int WindowMode(bool maximized) { return maximized ? 1 : 2; }

// The title bar's distance from the window's top edge: the part of a maximised window the
// window system puts off screen (overhangTop), else the border.
inline int TitleBarOffset(int borderWidth, bool maximized, int overhangTop) {
  return maximized ? overhangTop : borderWidth;
}

// A double click maximises when it lands in the title strip above the menu row of a window
// that is not maximised yet (window coordinates).
inline bool DoubleClickMaximizes(int y, int titleOffset, int menuBarTop, bool maximized) {
  return !maximized && y <= titleOffset + menuBarTop;
}

// What the custom title bar takes from the window: the border on every side, the title bar's
// height more at the top. Zeros without a custom title bar.
Ui::Insets TitleBarInsets(const MainWindow& window, int titleHeight);

// The first item under a point (window coordinates) among the drawn rows; 0 when none.
int ItemAt(const MainWindow& window, int x, int y, int mode);

struct TitleBarView {
  int windowWidth = 0;
  int windowHeight = 0;
  bool maximized = false;
  int titleOffset = 0; // TitleBarOffset()
  WString windowText; // drawn when the record has a title font
};

// Paints the whole custom non-client area (title bar, items, then the border when not
// maximised) and records each item's laid-out rectangle. Nothing when the custom title bar is off.
void PaintNonClient(SkinPainter& painter, MainWindow& window, const TitleBarView& view);

// Lays out and draws one row. Right-aligned rows start at x and grow to the left, the first
// item in order rightmost; left-aligned rows grow to the right.
void LayoutItemRow(SkinPainter& painter, const MainWindow& window, std::vector<CustomItem>& items, int x, int y,
                   bool rightAligned, int mode);

// Draws one item at its laid-out place in its current state (hover image, hover highlight and
// hover colour when hovered).
void DrawItem(SkinPainter& painter, const MainWindow& window, const CustomItem& item);

bool ItemVisible(const CustomItem& item, int mode);

enum class NcMouse { Move, ButtonDown, ButtonUp, Leave };

struct NcMouseResult {
  bool handled = false; // a click went to the command handler
  std::vector<CustomItem*> redraw; // items whose state changed (drawn when a painter is given)
};

// Hover and click over the custom items, cursor in window coordinates. At most one item reacts;
// a press calls the command handler with (id, empty text, url).
NcMouseResult HandleNcMouse(MainWindow& window, NcMouse event, int x, int y, int mode, SkinPainter* painter);

// The first item with that id among the left menus, then the right menus, in screen coordinates.
bool ItemScreenRect(const MainWindow& window, int id, int windowLeft, int windowTop, Ui::Rect& out);

// Where the server list frame goes below the drop-down item: right edges aligned, top at the
// item's bottom; centred on the main window when that gives x = 0 and a bottom of 0.
Ui::Rect ServerListRect(const Ui::Rect& itemScreen, int frameCreatedWidth, Ui::Size frameClient,
                        const Ui::Rect& mainWindow);

// One idle pass of menu blinking; draws through the painter when given. True when it drew.
bool BlinkStep(MainWindow& window, _dword tick, SkinPainter* painter);
void StartBlinking(MainWindow& window, int id, SkinPainter* painter);

// Blinking's two looks of an item: phase 1 the item itself, phase 0 only its highlight.
void DrawBlinkPhase(SkinPainter& painter, const MainWindow& window, const CustomItem& item, int phase);

} // namespace Zolva
