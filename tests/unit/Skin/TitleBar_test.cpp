// The main window's custom non-client area: geometry, item layout, masks, hover and click.
#include "launcher/window/TitleBar.h"
#include "tests/unit/Skin/SkinFixture.h"

#include <gtest/gtest.h>

using namespace Zolva;
using Ui::DrawCall;

namespace {

// Lists are kept by ascending order, as the window record keeps them.
void Insert(std::vector<CustomItem>& list, CustomItem item) {
  // The walk stops at the first item with a higher order, so equal orders keep their insertion
  // order. MasksByWindowMode depends on this to find 1008 before 1009.
  auto at = list.begin();
  while (at != list.end() && at->order <= item.order) ++at;
  list.insert(at, std::move(item));
}

} // namespace

// TitleBarOffset returns the first value when not maximised and the third when maximised. With 2
// and 24, a y of 26 still counts for the double click and 27 does not. When maximised the result
// is false.
TEST(NonClientGeometry, TitleOffsetAndDoubleClick) {
  EXPECT_EQ(TitleBarOffset(2, false, 8), 2);
  EXPECT_EQ(TitleBarOffset(2, true, 8), 8); // below the off-screen part of a maximised window
  EXPECT_TRUE(DoubleClickMaximizes(26, 2, 24, false));
  EXPECT_FALSE(DoubleClickMaximizes(27, 2, 24, false));
  EXPECT_FALSE(DoubleClickMaximizes(5, 8, 24, true)); // already maximised: nothing
}

class TitleBarTest : public SkinFixture {
protected:
  // Sets up the window record used by every test: a 420/16/260 title strip, a border 2 wide, a
  // menu bar 24 below the title offset, margins of 150 on the left and 97 on the right, and
  // spacing of 2 between items.
  TitleBarTest() {
    AddImage(u"l.png", 420, 40);
    AddImage(u"m.png", 16, 40);
    AddImage(u"r.png", 260, 40);
    AddImage(u"btn.png", 28, 22);
    AddImage(u"btn_h.png", 28, 22);
    AddImage(u"icon.png", 22, 24);
    AddImage(u"blur.png", 16, 24);
    window.titleLeft = Image(u"l.png");
    window.titleMiddle = Image(u"m.png");
    window.titleRight = Image(u"r.png");
    window.borderWidth = 2;
    window.borderColour = 0x806142;
    window.menuBarTop = 24;
    window.menuBarLeft = 150;
    window.menuBarRight = 97;
    window.menuSpacing = 2;
    // Records each command's id and URL so the tests can see which item reacted. Items are
    // expected to pass no text.
    window.commandHandler = [this](int id, const WString& text, const WString& url) {
      commands.push_back({id, url.ToUtf8()});
      EXPECT_TRUE(text.IsEmpty());
    };
  }
  // A title button is 28x22 and has its own hover image.
  CustomItem Button(int id, int order, _byte mask) {
    CustomItem item;
    item.id = id;
    item.order = _word(order);
    item.mask = mask;
    item.normal = Image(u"btn.png");
    item.hover = Image(u"btn_h.png");
    return item;
  }
  // A menu item has a 22x24 icon, a 16x24 highlight stretched behind its text, and text lowered by
  // 2.
  CustomItem Menu(int id, int order, const char16_t* text, _byte mask = kMaskAlways) {
    CustomItem item;
    item.id = id;
    item.order = _word(order);
    item.mask = mask;
    item.text = text;
    item.normal = Image(u"icon.png");
    item.hover = Image(u"icon.png");
    item.highlight = Image(u"blur.png");
    item.textOffset = 2;
    item.url = u"http://example.test/";
    return item;
  }
  // Lays out and paints at the given width and a height of 850. The title offset matches
  // TitleBarOffset(2, maximized, 8).
  void Paint(int width, bool maximized = false) {
    TitleBarView view;
    view.windowWidth = width;
    view.windowHeight = 850;
    view.maximized = maximized;
    view.titleOffset = maximized ? 8 : 2;
    PaintNonClient(painter, window, view);
  }
  MainWindow window;
  std::vector<std::pair<int, std::string>> commands;
};

TEST_F(TitleBarTest, TitleButtonsRunFromTheRightEdgeInOrder) {
  // Orders are inserted as 3, 1, 4, 2, and Insert sorts them to 1, 2, 3, 4.
  for (int order : {3, 1, 4, 2}) Insert(window.titleButtons, Button(1000 + order, order, kMaskAlways));
  Paint(1350);
  const int e = 2;
  // Buttons are laid out leftward from 1348: the first spans 1318..1346, the next ends at 1316,
  // and so on, each 2 apart.
  int right = 1350 - e;
  for (const CustomItem& item : window.titleButtons) { // orders 1, 2, 3, 4
    EXPECT_EQ(item.right, right - 2) << item.order; // spacing 2 before each
    EXPECT_EQ(item.left, item.right - 28);
    EXPECT_EQ(item.top, e);
    EXPECT_EQ(item.bottom, e + 22);
    right = item.left;
  }
  EXPECT_EQ(window.titleButtons[0].id, 1001);
}

TEST_F(TitleBarTest, RightMenusWithTextAndLeftMenusFromTheMargin) {
  Insert(window.rightMenus, Menu(0, 2, u"论坛"));
  Insert(window.rightMenus, Menu(1017, 1, u"老板键"));
  Insert(window.leftMenus, Menu(0, 1, u"欢迎"));
  Insert(window.leftMenus, Menu(7, 2, u""));
  Paint(1350);
  // Recording canvas text: 7 * 13 / 13 = 7 pixels per character, 13 high.
  const CustomItem& boss = window.rightMenus[0];
  // The text is 3 characters × 7 = 21 pixels plus 15 more. The icon adds 22, so the item is 58
  // wide.
  const int bossText = 3 * 7 + 15;
  // Right menus end at 1350 - 97 - 2 - 2 = 1249. That is the window width less the right margin,
  // the border and one spacing.
  EXPECT_EQ(boss.right, 1350 - 97 - 2 - 2);
  EXPECT_EQ(boss.left, boss.right - bossText - 22);
  EXPECT_EQ(boss.top, 2 + 24);
  EXPECT_EQ(boss.bottom, 2 + 24 + 24);
  const CustomItem& forum = window.rightMenus[1];
  EXPECT_EQ(forum.right, boss.left - 2);
  const CustomItem& welcome = window.leftMenus[0];
  // Left menus start at the border plus the left margin plus one spacing, which is 154. An item
  // with empty text is just its icon's width, 22, without the extra 15.
  EXPECT_EQ(welcome.left, 2 + 150 + 2);
  EXPECT_EQ(welcome.right, welcome.left + 22 + 2 * 7 + 15);
  const CustomItem& iconOnly = window.leftMenus[1];
  EXPECT_EQ(iconOnly.left, welcome.right + 2);
  EXPECT_EQ(iconOnly.right, iconOnly.left + 22);
  // The boss item: icon at its left, highlight stretched behind the text, text after the icon.
  bool sawText = false;
  // The text sits after the 22-pixel icon and is lowered by the item's text offset. Since Menu
  // sets no colour or font, 0xC6AA66, 黑体 and size 13 are the defaults.
  for (const DrawCall& call : canvas.calls)
    if (call.kind == DrawCall::Text && call.text == u"老板键") {
      sawText = true;
      EXPECT_EQ(call.destination.left, boss.left + 22);
      EXPECT_EQ(call.destination.top, boss.top + 2);
      EXPECT_EQ(call.colour, 0xC6AA66u);
      EXPECT_EQ(call.face, u"黑体");
      EXPECT_EQ(call.size, 13);
    }
  EXPECT_TRUE(sawText);
}

// 1008 shows only when the window is not maximised, and 1009 only when it is. The hidden one is
// parked at -100. The shown one sits right after close, and item 3 sits right after the shown one,
// so both take the same slot.
TEST_F(TitleBarTest, MasksByWindowMode) {
  Insert(window.titleButtons, Button(1007, 1, kMaskAlways));
  Insert(window.titleButtons, Button(1008, 2, kMaskNotMaximized));
  Insert(window.titleButtons, Button(1009, 2, kMaskMaximized));
  Insert(window.titleButtons, Button(1010, 3, kMaskAlways));
  Insert(window.leftMenus, Menu(1015, 1, u"user", kMaskNever));
  for (bool maximized : {false, true}) {
    Paint(1000, maximized);
    const CustomItem& max = window.titleButtons[1];
    const CustomItem& restore = window.titleButtons[2];
    const CustomItem& shown = maximized ? restore : max;
    const CustomItem& hidden = maximized ? max : restore;
    EXPECT_EQ(hidden.left, -100) << maximized;
    EXPECT_EQ(hidden.bottom, -100);
    EXPECT_EQ(shown.right, window.titleButtons[0].left - 2);
    // Minimise sits right beside whichever of the two shows: they share one place.
    EXPECT_EQ(window.titleButtons[3].right, shown.left - 2);
    EXPECT_EQ(window.leftMenus[0].left, -100);
  }
  // The user menu cannot be clicked until it is made visible.
  Paint(1000);
  // The menu's mask is kMaskNever, so a click where it would be laid out reaches no handler.
  HandleNcMouse(window, NcMouse::ButtonDown, 2 + 150 + 5, 2 + 24 + 5, 2, nullptr);
  EXPECT_TRUE(commands.empty());
  window.leftMenus[0].mask = kMaskAlways; // what updateCustomItem does
  Paint(1000);
  EXPECT_TRUE(HandleNcMouse(window, NcMouse::ButtonDown, 2 + 150 + 5, 2 + 24 + 5, 2, nullptr).handled);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].first, 1015);
}

// The twin is copied after layout, so it has close's rectangle exactly. Only the first match in
// list order runs its command or takes the hover.
TEST_F(TitleBarTest, HitTestingIsStrictAndOneItemReacts) {
  // Two items laid over each other: only the first in list order reacts.
  Insert(window.titleButtons, Button(1007, 1, kMaskAlways));
  Paint(1000);
  CustomItem twin = window.titleButtons[0];
  twin.id = 1011;
  window.titleButtons.push_back(twin);
  const CustomItem& close = window.titleButtons[0];
  const int x = close.left, y = close.top;
  struct Case {
    int dx, dy;
    bool inside;
  } cases[] = {{0, 5, false}, {1, 1, true}, {27, 21, true}, {28, 5, false}, {5, 0, false}, {5, 22, false}};
  for (const Case& c : cases) {
    commands.clear();
    const bool handled = HandleNcMouse(window, NcMouse::ButtonDown, x + c.dx, y + c.dy, 2, nullptr).handled;
    EXPECT_EQ(handled, c.inside) << c.dx << "," << c.dy;
    EXPECT_EQ(commands.size(), c.inside ? 1u : 0u);
    if (c.inside) {
      EXPECT_EQ(commands[0].first, 1007);
    }
  }
  // Hover: the first takes it, its twin stays normal; moving away clears it and redraws.
  NcMouseResult hover = HandleNcMouse(window, NcMouse::Move, x + 5, y + 5, 2, &painter);
  EXPECT_EQ(window.titleButtons[0].state, 1);
  EXPECT_EQ(window.titleButtons[1].state, 0);
  ASSERT_EQ(hover.redraw.size(), 1u);
  ASSERT_FALSE(canvas.calls.empty());
  EXPECT_EQ(canvas.calls.back().image, ImageId("btn_h.png"));
  // Moving within the same item changes no state and so redraws nothing.
  EXPECT_TRUE(HandleNcMouse(window, NcMouse::Move, x + 6, y + 5, 2, &painter).redraw.empty());
  // A release far from every item clears the hover and redraws close with its normal image.
  NcMouseResult away = HandleNcMouse(window, NcMouse::ButtonUp, 10, 500, 2, &painter);
  EXPECT_EQ(window.titleButtons[0].state, 0);
  EXPECT_EQ(away.redraw.size(), 1u);
  EXPECT_EQ(canvas.calls.back().image, ImageId("btn.png"));
}

TEST_F(TitleBarTest, ATextItemWithoutImageReactsWhereItIsDrawn) {
  // "Servers" drawn as text on its 24-pixel highlight, lowered by its text offset: the player
  // clicks anywhere on the highlight, not only on the text's first 13 lines.
  CustomItem servers = Menu(1014, 1, u"Servers");
  // With no normal or hover image, the rectangle takes its height from the 24-pixel highlight.
  // Offsets 1, 16 and 23 down hit, and 24 misses.
  servers.normal = servers.hover = SkinImage();
  servers.textOffset = 3;
  Insert(window.leftMenus, servers);
  Paint(1350);
  const CustomItem& item = window.leftMenus[0];
  EXPECT_EQ(item.bottom, item.top + 24); // the highlight's height
  struct Case {
    int dy;
    bool inside;
  } cases[] = {{1, true}, {3 + 13, true}, {23, true}, {24, false}};
  for (const Case& c : cases) {
    commands.clear();
    HandleNcMouse(window, NcMouse::ButtonDown, item.left + 5, item.top + c.dy, 2, nullptr);
    EXPECT_EQ(commands.size(), c.inside ? 1u : 0u) << c.dy;
  }
  // Text lowered past its highlight: the rectangle reaches the text's foot.
  window.leftMenus[0].textOffset = 14;
  Paint(1350);
  EXPECT_EQ(window.leftMenus[0].bottom, window.leftMenus[0].top + 14 + 13);
}

// 1000 - 4 - 420 - 260 = 316, and 316 / 16 + 1 = 20 tiles starting at 2 + 420. The right image
// ends at 998. The title text starts after the icon (22), the border (2) and 8 more, and runs from
// 6 to 26 vertically.
TEST_F(TitleBarTest, TitleImagesTilesTextAndBorder) {
  window.titleFont = u"Arial";
  window.titleColour = 0xE8B978;
  window.titleIcon = Image(u"icon.png");
  Paint(1000);
  // Left at (e, e); tiles: (1000 - 4 - 420 - 260) / 16 + 1 = 20; right flush with the border.
  std::vector<DrawCall> tiles;
  for (const DrawCall& call : canvas.calls)
    if (call.kind == DrawCall::Image && call.image == ImageId("m.png")) tiles.push_back(call);
  ASSERT_EQ(tiles.size(), 20u);
  EXPECT_EQ(tiles[0].destination.left, 2 + 420);
  EXPECT_EQ(canvas.calls[0].destination.left, 2);
  for (const DrawCall& call : canvas.calls) {
    if (call.kind == DrawCall::Image && call.image == ImageId("r.png")) {
      EXPECT_EQ(call.destination.right, 1000 - 2);
    }
    if (call.kind == DrawCall::Text) {
      EXPECT_EQ(call.destination.left, 22 + 2 + 8);
      EXPECT_EQ(call.destination.top, 2 + 4);
      EXPECT_EQ(call.destination.bottom, 2 + 24);
      EXPECT_EQ(call.face, u"Arial");
    }
  }
  // The border is drawn last, over any tile that ran past the title's right part.
  EXPECT_EQ(canvas.calls.back().kind, DrawCall::Fill);
  EXPECT_EQ(canvas.calls.back().colour, 0x806142u);
  // Without a title font no text; maximised, no border.
  canvas.calls.clear();
  window.titleFont = WString();
  // Maximised with an offset of 8 and no title font, the paint has neither text nor the border
  // fill.
  PaintNonClient(painter, window, {1000, 850, true, 8, u"Title"});
  for (const DrawCall& call : canvas.calls) {
    EXPECT_NE(call.kind, DrawCall::Text);
    EXPECT_NE(call.kind, DrawCall::Fill);
  }
}

TEST_F(TitleBarTest, ServerListPlacementAndScreenRect) {
  Insert(window.leftMenus, Menu(1014, 3, u"一区"));
  Paint(1000);
  Ui::Rect item;
  // The origin (100,50) is added to the item's window coordinates. An unknown id returns false.
  ASSERT_TRUE(ItemScreenRect(window, 1014, 100, 50, item));
  EXPECT_EQ(item.left, window.leftMenus[0].left + 100);
  // The list's right edge lines up with the item's right edge, and its top with the item's bottom.
  const Ui::Rect placed = ServerListRect(item, 300, {300, 200}, {100, 50, 1100, 900});
  EXPECT_EQ(placed.right, item.right);
  EXPECT_EQ(placed.top, item.bottom);
  // With a zero-height item rectangle at the origin, the 300x200 list is centred on the 1000x800
  // rectangle: 100 + 700/2 = 450 and 50 + 600/2 = 350.
  const Ui::Rect centred = ServerListRect({0, 0, 300, 0}, 300, {300, 200}, {100, 50, 1100, 850});
  EXPECT_EQ(centred.left, 100 + 350);
  EXPECT_EQ(centred.top, 50 + 300);
  EXPECT_FALSE(ItemScreenRect(window, 999, 0, 0, item));
}

TEST_F(TitleBarTest, BlinkingAlternatesEveryHalfSecond) {
  Insert(window.rightMenus, Menu(1012, 7, u"VIP"));
  Paint(1000);
  canvas.calls.clear();
  StartBlinking(window, 1012, &painter);
  // The first step only records the time. A step returns true only once 500 ms have passed since
  // the last change: 10499 is too early and 10500 switches.
  EXPECT_FALSE(BlinkStep(window, 10000, &painter)); // starts the clock
  EXPECT_FALSE(BlinkStep(window, 10499, &painter));
  // Phase 0 draws just the highlight, stretched over the item's laid-out rectangle.
  EXPECT_TRUE(BlinkStep(window, 10500, &painter)); // phase 0: the highlight only
  ASSERT_EQ(canvas.calls.size(), 1u);
  EXPECT_EQ(canvas.calls[0].image, ImageId("blur.png"));
  EXPECT_EQ(canvas.calls[0].destination.left, window.rightMenus[0].left);
  EXPECT_EQ(canvas.calls[0].destination.right, window.rightMenus[0].right);
  canvas.calls.clear();
  EXPECT_FALSE(BlinkStep(window, 10600, &painter));
  // 600 ms after the last switch, phase 1 repaints the whole item, which ends with its text.
  EXPECT_TRUE(BlinkStep(window, 11100, &painter)); // phase 1: the whole item
  EXPECT_EQ(canvas.calls.back().kind, DrawCall::Text);
  // Stopping from the highlight-only look restores the item first.
  BlinkStep(window, 20000, &painter);
  BlinkStep(window, 20500, &painter);
  EXPECT_EQ(window.blinkPhase & 1, 1);
  canvas.calls.clear();
  // Id 0 stops the blinking. The item is repainted in full, with its text last, and later steps
  // return false.
  StartBlinking(window, 0, &painter);
  ASSERT_FALSE(canvas.calls.empty());
  EXPECT_EQ(canvas.calls.back().kind, DrawCall::Text);
  EXPECT_FALSE(BlinkStep(window, 30000, &painter));
}
