/*
 * Draws the custom title bar and its three item rows through a SkinPainter, and keeps the items'
 * hover and blink state in the MainWindow. PaintNonClient tiles the title images and writes the
 * title text. LayoutItemRow then places each row and stores every item's rectangle in the item
 * itself. HandleNcMouse, ItemAt, ItemScreenRect and blinking all read those stored rectangles, so
 * they reflect the last paint. Blinking keeps its item id, phase counter and start tick on the
 * window; StartBlinking resets them and BlinkStep advances them.
 */
#include "launcher/window/TitleBar.h"

#include "launcher/skin/Fonts.h"
#include "launcher/skin/SkinDraw.h"
#include "launcher/window/TitleBar.h"

#include <algorithm>

namespace Zolva {

namespace {

constexpr _byte kStateHover = 1;
constexpr int kTextPadding = 15; // room after a menu text, covered by its highlight
// A hidden item gets all four edges equal to this value, so the strict inside tests can never
// match it.
constexpr int kHidden = -100;

bool Hovered(const CustomItem& item) { return (item.state & 0x0F) == kStateHover; }

const SkinImage& StateImage(const CustomItem& item) { return Hovered(item) ? item.hover : item.normal; }

struct ItemMetrics {
  Ui::Size image;
  Ui::Size text;
  int textWidth = 0; // text + padding, 0 without text
};

ItemMetrics Measure(SkinPainter& painter, const MainWindow& window, const CustomItem& item) {
  ItemMetrics m;
  m.image = painter.ImageSize(StateImage(item));
  if (!item.text.IsEmpty()) {
    m.text = painter.Canvas().MeasureText(item.text.CStr(), window.menuFont.CStr(), window.menuFontSize);
    m.textWidth = m.text.width + kTextPadding;
  }
  return m;
}

// Image at the rectangle's left; highlight and text after it.
void DrawItemAt(SkinPainter& painter, const MainWindow& window, const CustomItem& item, const ItemMetrics& m, int x,
                int y) {
  const bool hovered = Hovered(item);
  const int image = painter.Image(StateImage(item));
  if (image != 0) painter.Canvas().DrawImage(image, {x, y, x + m.image.width, y + m.image.height}, nullptr);
  if (item.text.IsEmpty()) return;
  const int textX = x + m.image.width;
  const SkinImage& highlight = hovered ? item.hoverHighlight : item.highlight;
  const int highlightImage = painter.Image(highlight);
  if (highlightImage != 0) {
    // Without an item image, the highlight is drawn at its own height, matching the rectangle
    // LayoutItemRow computes for text-only items.
    const int height = m.image.height > 0 ? m.image.height : painter.Canvas().ImageSize(highlightImage).height;
    painter.Canvas().DrawImage(highlightImage, {textX, y, textX + m.textWidth, y + height}, nullptr);
  }
  const int boxHeight = std::max(m.image.height, m.text.height) + window.menuFontSize;
  painter.Canvas().DrawText(
      item.text.CStr(), {textX, y + item.textOffset, textX + m.textWidth, y + item.textOffset + boxHeight},
      window.menuFont.CStr(), window.menuFontSize, hovered ? window.menuHoverColour : window.menuTextColour, kTextLeft);
}

void Hide(CustomItem& item) { item.left = item.top = item.right = item.bottom = kHidden; }

} // namespace

bool ItemVisible(const CustomItem& item, int mode) { return (item.mask & mode) != 0; }

void LayoutItemRow(SkinPainter& painter, const MainWindow& window, std::vector<CustomItem>& items, int x, int y,
                   bool rightAligned, int mode) {
  for (CustomItem& item : items) {
    // An item with neither an image for its current state nor text is skipped entirely. It takes
    // no room and keeps whatever rectangle it had.
    if (!painter.Has(StateImage(item)) && item.text.IsEmpty()) continue;
    // An item whose mask lacks the mode is moved off window rather than skipped. HandleNcMouse
    // does not check the mask, so a rectangle from an earlier layout could otherwise still catch
    // hovers and clicks.
    if (!ItemVisible(item, mode)) {
      Hide(item);
      continue;
    }
    const ItemMetrics m = Measure(painter, window, item);
    int left;
    // Right-aligned items end menuSpacing before x. With x = 800, spacing 4, text width 60 and
    // image 20, the item spans 716 to 796, and the next item's right edge is 712.
    if (rightAligned) {
      const int h = x - window.menuSpacing - m.textWidth;
      left = h - m.image.width;
      x = left;
    } else {
      left = x + window.menuSpacing;
      x = left + m.image.width + m.textWidth;
    }
    item.left = left;
    item.top = y;
    item.right = left + m.image.width + m.textWidth;
    // The rectangle covers everything drawn for the item: a text item without image shows its
    // highlight at the highlight's own height and its text lowered by the text offset, and a
    // click or hover anywhere on that must reach the item.
    int height = std::max(m.image.height, m.text.height);
    if (!item.text.IsEmpty()) {
      height = std::max(height, int(item.textOffset) + m.text.height);
      if (m.image.height == 0) height = std::max(height, painter.ImageSize(item.highlight).height);
    }
    item.bottom = y + height;
    DrawItemAt(painter, window, item, m, left, y);
  }
}

void DrawItem(SkinPainter& painter, const MainWindow& window, const CustomItem& item) {
  DrawItemAt(painter, window, item, Measure(painter, window, item), item.left, item.top);
}

void PaintNonClient(SkinPainter& painter, MainWindow& window, const TitleBarView& view) {
  if (!window.CustomTitleBar()) return;
  Ui::ICanvas& canvas = painter.Canvas();
  const int e = view.titleOffset;
  const int w = view.windowWidth;
  const Ui::Size left = painter.ImageSize(window.titleLeft);
  const Ui::Size middle = painter.ImageSize(window.titleMiddle);
  const Ui::Size right = painter.ImageSize(window.titleRight);
  canvas.DrawImage(painter.Image(window.titleLeft), {e, e, e + left.width, e + left.height}, nullptr);
  if (middle.width > 0) {
    // The count is one tile more than fits in the gap, so the tiles reach the right image, which
    // is drawn over them afterwards. Width 300, offset 4, end images 20 and 30 and tiles of 40
    // give 242 / 40 + 1 = 7 tiles covering 280 pixels.
    const int count = (w - 2 * e - left.width - right.width) / middle.width + 1;
    const int image = painter.Image(window.titleMiddle);
    for (int i = 0, x = e + left.width; i < count; i++, x += middle.width)
      canvas.DrawImage(image, {x, e, x + middle.width, e + middle.height}, nullptr);
  }
  if (right.width > 0)
    canvas.DrawImage(painter.Image(window.titleRight), {w - right.width - e, e, w - e, e + right.height}, nullptr);
  const Ui::Size icon = painter.ImageSize(window.titleIcon);
  if (icon.width > 0)
    canvas.DrawImage(painter.Image(window.titleIcon), {e + 4, e + 4, e + 4 + icon.width, e + 4 + icon.height}, nullptr);
  if (!window.titleFont.IsEmpty() && !view.windowText.IsEmpty()) {
    const WString text = view.windowText.Substring(0, 1024);
    canvas.DrawText(text.CStr(), {icon.width + e + 8, e + 4, w - 2 * e, e + window.menuBarTop}, window.titleFont.CStr(),
                    kDefaultGdiFontHeight, window.titleColour, kTextLeft);
  }
  const int mode = WindowMode(view.maximized);
  // Title buttons grow leftwards from the right edge on the title's top line. Both menu rows sit
  // menuBarTop lower, and the right menus end menuBarRight before the right edge.
  LayoutItemRow(painter, window, window.titleButtons, w - e, e, true, mode);
  LayoutItemRow(painter, window, window.leftMenus, e + window.menuBarLeft, e + window.menuBarTop, false, mode);
  LayoutItemRow(painter, window, window.rightMenus, w - window.menuBarRight - e, e + window.menuBarTop, true, mode);
  // The title bar is composed off screen and copied inside the border, so the border is never
  // covered: drawing it last gives the same picture.
  if (!view.maximized) FillBorder(canvas, w, view.windowHeight, window.borderWidth, window.borderColour);
}

NcMouseResult HandleNcMouse(MainWindow& window, NcMouse event, int x, int y, int mode, SkinPainter* painter) {
  NcMouseResult result;
  if (!window.CustomTitleBar()) return result;
  // A leave moves the cursor far outside every item, so the loop only clears hover states.
  if (event == NcMouse::Leave) x = y = -200;
  for (auto* list : {&window.titleButtons, &window.leftMenus, &window.rightMenus}) {
    for (CustomItem& item : *list) {
      // The test uses the rectangles stored by the last layout, without checking the mode; hidden
      // items fail it through their collapsed rectangle.
      const bool inside = item.left < x && x < item.right && item.top < y && y < item.bottom;
      if (inside) {
        if (event == NcMouse::ButtonDown) {
          if (window.commandHandler) window.commandHandler(item.id, WString(), item.url);
          result.handled = true;
        } else if (event == NcMouse::Move && !Hovered(item)) {
          item.state = kStateHover;
          result.redraw.push_back(&item);
          if (painter != nullptr) DrawItem(*painter, window, item);
        }
        // One item per event: the rest see the cursor nowhere.
        x = y = -200;
      } else if (Hovered(item)) {
        item.state = 0;
        result.redraw.push_back(&item);
        // An item leaving hover is drawn again only when it is visible in this mode, since a
        // hidden item's rectangle is off window.
        if (painter != nullptr && ItemVisible(item, mode)) DrawItem(*painter, window, item);
      }
    }
  }
  return result;
}

bool ItemScreenRect(const MainWindow& window, int id, int windowLeft, int windowTop, Ui::Rect& out) {
  for (auto* list : {&window.leftMenus, &window.rightMenus})
    for (const CustomItem& item : *list)
      if (item.id == id) {
        // Adds the window's screen origin to the rectangle stored at the last layout; title
        // buttons are not searched.
        out = {item.left + windowLeft, item.top + windowTop, item.right + windowLeft, item.bottom + windowTop};
        return true;
      }
  return false;
}

Ui::Rect ServerListRect(const Ui::Rect& itemScreen, int frameCreatedWidth, Ui::Size frameClient,
                        const Ui::Rect& mainWindow) {
  int x = itemScreen.right - frameCreatedWidth;
  int y = itemScreen.bottom;
  // Only this exact pair triggers centring on the main window. For example, a 1000-wide window at
  // left 100 and a 400-wide frame give x = 100 + 600 / 2 = 400.
  if (x == 0 && itemScreen.bottom == 0) {
    x = mainWindow.left + (mainWindow.Width() - frameClient.width) / 2;
    y = mainWindow.top + (mainWindow.Height() - frameClient.height) / 2;
  }
  return {x, y, x + frameClient.width, y + frameClient.height};
}

void DrawBlinkPhase(SkinPainter& painter, const MainWindow& window, const CustomItem& item, int phase) {
  if (phase == 1) {
    DrawItem(painter, window, item);
    return;
  }
  const int highlight = painter.Image(item.highlight);
  if (highlight != 0) {
    const Ui::Size size = painter.Canvas().ImageSize(highlight);
    painter.Canvas().DrawImage(highlight, {item.left, item.top, item.right, item.top + size.height}, nullptr);
  }
}

namespace {

// Draws the look for the phase before the increment, so looks alternate starting with the
// highlight-only one. Resetting blinkTick makes the next BlinkStep restart its 500-tick wait.
void BlinkNow(MainWindow& window, SkinPainter* painter) {
  window.blinkTick = 0;
  const int phase = window.blinkPhase & 1;
  window.blinkPhase++;
  if (painter == nullptr) return;
  // Only the right menus can blink; an id that is not there still advances the phase but draws
  // nothing.
  for (const CustomItem& item : window.rightMenus)
    if (item.id == window.blinkItemId) DrawBlinkPhase(*painter, window, item, phase);
}

bool Blinking(const MainWindow& window) {
  return window.blinkItemId != 0 && window.CustomTitleBar() && !window.rightMenus.empty();
}

} // namespace

bool BlinkStep(MainWindow& window, _dword tick, SkinPainter* painter) {
  if (!Blinking(window)) return false;
  if (window.blinkTick == 0) window.blinkTick = int(tick);
  // The first call after a reset only records the start tick, so a switch comes no sooner than 500
  // ticks later. The unsigned subtraction keeps the difference right across a tick counter
  // wraparound.
  if (tick - _dword(window.blinkTick) < 500) return false;
  BlinkNow(window, painter);
  return painter != nullptr;
}

void StartBlinking(MainWindow& window, int id, SkinPainter* painter) {
  // An item left in its highlight-only look is drawn whole again before the switch.
  if ((window.blinkPhase & 1) && Blinking(window)) BlinkNow(window, painter);
  window.blinkItemId = id;
  window.blinkPhase = 0;
  window.blinkTick = 0;
}

} // namespace Zolva

namespace Zolva {

Ui::Insets TitleBarInsets(const MainWindow& window, int titleHeight) {
  if (!window.CustomTitleBar()) return {};
  const int border = window.borderWidth;
  return {border, border + titleHeight, border, border};
}

int ItemAt(const MainWindow& window, int x, int y, int mode) {
  // The same strict test as the hover: the item's edges belong to the title bar.
  for (const auto* list : {&window.titleButtons, &window.leftMenus, &window.rightMenus})
    for (const CustomItem& item : *list)
      if (ItemVisible(item, mode) && item.left < x && x < item.right && item.top < y && y < item.bottom) return item.id;
  return 0;
}

} // namespace Zolva
