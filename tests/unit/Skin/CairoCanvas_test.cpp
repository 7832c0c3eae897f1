// The software canvas with the real embedded skin: decoding, CJK text, per-pixel alpha, and
// the default script's frames and title bar rendered (to ZOLVA_SCREENS_DIR when it is set).
#ifdef ZOLVA_HAVE_CAIRO_CANVAS
#include "Common/MemoryBlock.h"
#include "Platform/Resources.h"
#include "launcher/skin/SkinDraw.h"
#include "launcher/ui/cairo/CairoCanvas.h"
#include "launcher/window/FrameSkin.h"
#include "launcher/window/TitleBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace Zolva;

namespace {

// Only the name is set and the image is marked present; the painter finds the bytes by that name
// in the embedded skin.
SkinImage Skin(const char16_t* name) {
  SkinImage image;
  image.name = name;
  image.present = true;
  return image;
}

// Writes only when ZOLVA_SCREENS_DIR is set; otherwise nothing is saved or checked.
void Save(const Ui::CairoCanvas& canvas, const std::string& name) {
  const char* dir = std::getenv("ZOLVA_SCREENS_DIR");
  if (dir != nullptr) {
    EXPECT_TRUE(canvas.SavePng((std::string(dir) + "/" + name).c_str()));
  }
}

// Holds what PaintFrameContents needs for one frame, plus windowType, which Render uses to choose
// the picture to save.
struct Frame {
  Ui::WindowId window = 1;
  int windowType = 1;
  SkinImage background;
  std::vector<FrameButton> buttons;
  std::vector<FrameLabel> labels;
  std::vector<FrameProgressBar> progressBars;
  // Takes x, y, width and height and stores left, top, right and bottom, so (1146, 148, 56, 45)
  // becomes {1146, 148, 1202, 193}.
  void Button(int x, int y, int w, int h, const char16_t* n, const char16_t* hv, const char16_t* p) {
    FrameButton b;
    b.rect = {x, y, x + w, y + h};
    b.normal = Skin(n);
    b.hover = Skin(hv);
    b.pressed = Skin(p);
    buttons.push_back(b);
  }
};

// Paints a frame as the platform would show it; layered frames over a dark desktop.
void Render(Frame& frame, int w, int h, const std::string& name) {
  // The frame is painted on its own surface, then composed over an opaque dark fill. Frames of
  // type 0 are saved composed, and others are saved as painted.
  Ui::CairoCanvas surface(w, h);
  SkinPainter painter(surface);
  PaintFrameContents(painter, {w, h}, frame.background, frame.buttons, frame.labels, frame.progressBars);
  Ui::CairoCanvas screen(w, h);
  screen.FillRect({0, 0, w, h}, 0x2B3440);
  screen.Compose(surface, 0, 0);
  Save(frame.windowType == 0 ? screen : surface, name);
}

} // namespace

// bg.png is 1200 × 780. Lookup ignores case, so both spellings give one image handle. Names not in
// the skin, and bytes that are not an image, give 0.
TEST(CairoCanvas, DecodesEmbeddedSkinIgnoringCase) {
  Ui::CairoCanvas canvas(10, 10);
  SkinPainter painter(canvas);
  EXPECT_EQ(painter.ImageSize(Skin(u"bg.png")).width, 1200);
  EXPECT_EQ(painter.ImageSize(Skin(u"bg.png")).height, 780);
  EXPECT_NE(painter.Image(Skin(u"tray01.png")), 0);
  EXPECT_EQ(painter.Image(Skin(u"TRAY01.PNG")), painter.Image(Skin(u"tray01.png")));
  EXPECT_EQ(painter.Image(Skin(u"close3.png")), 0); // not carried
  EXPECT_EQ(painter.Image(Skin(u"plugin2_close.png")), 0);
  EXPECT_EQ(painter.Image(Skin(u"user.png")), 0);
  EXPECT_EQ(canvas.LoadImage("not a png", 9), 0);
}

// Fifty painters on one canvas must get the same handle each pass and leave a single decoded
// image.
TEST(CairoCanvas, TheSameBytesAreDecodedOnceForTheCanvasLife) {
  // A window's canvas lives on and every paint pass's painter loads its images again.
  Ui::CairoCanvas canvas(10, 10);
  int first = 0;
  for (int pass = 0; pass < 50; pass++) {
    SkinPainter painter(canvas);
    const int image = painter.Image(Skin(u"bg_top_l.png"));
    if (pass == 0) first = image;
    EXPECT_EQ(image, first);
  }
  EXPECT_NE(first, 0);
  EXPECT_EQ(canvas.ImageCount(), 1);
}

TEST(CairoCanvas, TheLoadingAnimationHasItsFramesOneAfterAnother) {
  MemoryBlock gif;
  ASSERT_TRUE(LoadResourceBlock(nullptr, u"IDR_LOADING", gif));
  Ui::CairoCanvas canvas(80, 80);
  const int image = canvas.LoadImage(gif.Data(), gif.Size());
  ASSERT_NE(image, 0);
  // The resource holds 24 frames of 80 × 80.
  EXPECT_EQ(canvas.ImageFrameCount(image), 24);
  EXPECT_EQ(canvas.ImageSize(image), (Ui::Size{80, 80}));
  // Each frame drawn alone: a frame after the first changes the picture, the count wraps back.
  const auto draw = [&](int frame) {
    canvas.FillRect({0, 0, 80, 80}, 0xFF111111);
    canvas.SelectImageFrame(image, frame);
    canvas.DrawImage(image, {0, 0, 80, 80}, nullptr);
    std::vector<_dword> pixels;
    // Every fourth pixel each way, 20 × 20 = 400 samples for each drawn frame.
    for (int y = 0; y < 80; y += 4)
      for (int x = 0; x < 80; x += 4) pixels.push_back(canvas.Pixel(x, y));
    return pixels;
  };
  const auto frame0 = draw(0);
  EXPECT_NE(draw(6), frame0);
  EXPECT_NE(draw(12), draw(6));
  EXPECT_EQ(draw(0), frame0);
  // The valid indices are 0 to 23, so 24 is one past the last frame.
  canvas.SelectImageFrame(image, 24); // past the end: stays where it was
  EXPECT_EQ(draw(0), frame0);
  EXPECT_EQ(canvas.ImageCount(), 1);
  // Cut off inside its frames: no picture rather than part of one.
  EXPECT_EQ(canvas.LoadImage(gif.Data(), gif.Size() / 2), 0);
  EXPECT_EQ(canvas.LoadImage(gif.Data(), 20), 0);
}

TEST(CairoCanvas, TextCentredBothWaysSitsInTheMiddleOfItsBox) {
  // Rows of lit pixels of "100%" drawn in an 80 x 80 box: at its top, or around its middle.
  const auto litRows = [](int alignment) {
    Ui::CairoCanvas canvas(80, 80);
    // White text on black. A pixel counts as lit when its lowest byte is above 0x80.
    canvas.FillRect({0, 0, 80, 80}, 0xFF000000);
    canvas.DrawText(u"100%", {0, 0, 80, 80}, u"Arial", 10, 0xFFFFFF, alignment);
    // They start as 80 and -1, so if nothing is lit, top ends up greater than bottom.
    int top = 80, bottom = -1;
    for (int y = 0; y < 80; y++)
      for (int x = 0; x < 80; x++)
        if ((canvas.Pixel(x, y) & 0xFF) > 0x80) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    return std::pair{top, bottom};
  };
  const auto [topOnly, topOnlyEnd] = litRows(Ui::kTextCenter);
  EXPECT_LT(topOnly, 8);
  const auto [middle, middleEnd] = litRows(Ui::kTextCenter | Ui::kTextMiddle);
  // The middle of the lit rows must lie within 4 of row 40, the centre of the box. The text keeps
  // the same height with either alignment.
  EXPECT_NEAR((middle + middleEnd) / 2, 40, 4);
  EXPECT_EQ(middleEnd - middle, topOnlyEnd - topOnly);
}

TEST(CairoCanvas, ChineseTextRendersInTheDefaultFace) {
  Ui::CairoCanvas canvas(120, 40);
  // The size must be more than 30 wide and 8 high, so the glyphs came from a real face and not
  // empty boxes.
  const Ui::Size size = canvas.MeasureText(u"老板键", u"黑体", 13);
  EXPECT_GT(size.width, 30);
  EXPECT_GT(size.height, 8);
  canvas.DrawText(u"老板键", {0, 0, 120, 40}, u"黑体", 13, 0xC6AA66, kTextLeft);
  int inked = 0;
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 120; x++) inked += (canvas.Pixel(x, y) >> 24) > 128;
  EXPECT_GT(inked, 40);
  EXPECT_NE(Ui::CairoCanvas::ResolvedFamily(u"黑体"), "");
}

TEST(CairoCanvas, LayeredLauncherFrameKeepsTransparency) {
  Frame frame;
  frame.windowType = 0;
  frame.background = Skin(u"bg.png");
  frame.Button(1146, 148, 56, 45, u"close1.png", u"close2.png", u"close3.png");
  frame.Button(1106, 132, 40, 38, u"min1.png", u"min2.png", u"min3.png");
  frame.Button(978, 692, 76, 29, u"clear1.png", u"clear2.png", u"clear1.png");
  frame.Button(632, 222, 110, 35, u"web1.png", u"web2.png", u"web3.png");
  frame.Button(752, 222, 110, 35, u"charge1.png", u"charge2.png", u"charge3.png");
  frame.Button(872, 222, 110, 35, u"bbs1.png", u"bbs2.png", u"bbs3.png");
  frame.Button(992, 222, 110, 35, u"faq1.png", u"faq2.png", u"faq3.png");
  // Index 4 is the charge tab, the fifth button added.
  frame.buttons[4].state = 1; // one hovered tab in the picture
  Ui::CairoCanvas surface(1200, 780);
  SkinPainter painter(surface);
  PaintFrameContents(painter, {1200, 780}, frame.background, frame.buttons, frame.labels, frame.progressBars);
  // Painted directly so that the top byte can be read before Render composes over the dark fill.
  EXPECT_EQ(surface.Pixel(1195, 5) >> 24, 0u); // outside the panel: see-through
  EXPECT_EQ(surface.Pixel(800, 400) >> 24, 255u); // the page well: opaque
  Render(frame, 1200, 780, "launcher-frame.png");
}

TEST(CairoCanvas, DialogFrames) {
  Frame boss;
  // Type 2, so Render saves the painted surface without composing.
  boss.windowType = 2;
  boss.background = Skin(u"setboss_bg.png");
  boss.Button(244, 54, 70, 26, u"set_ok1.png", u"set_ok2.png", u"set_ok1.png");
  boss.Button(330, 3, 19, 19, u"set_close1.png", u"set_close2.png", u"set_close1.png");
  Render(boss, 349, 164, "boss-key-frame.png");

  Frame prompt;
  prompt.windowType = 0;
  prompt.background = Skin(u"plugin1_bg.png");
  prompt.Button(290, 172, 128, 31, u"plugin1_ok1.png", u"plugin1_ok2.png", u"plugin1_ok3.png");
  prompt.Button(518, 40, 20, 18, u"plugin_close1.png", u"plugin_close2.png", u"plugin_close1.png");
  Render(prompt, 554, 275, "plugin-prompt-frame.png");

  Frame setup;
  setup.windowType = 0;
  setup.background = Skin(u"plugin2_bg.png");
  setup.Button(518, 40, 20, 18, u"plugin_close1.png", u"plugin_close2.png", u"plugin_close1.png");
  setup.Button(0, 33, 356, 205, u"plugin2_close.png", u"", u""); // invisible, still clickable
  Render(setup, 554, 275, "plugin-setup-frame.png");

  Frame copy;
  copy.background = Skin(u"copybg.png");
  copy.Button(518, 40, 20, 18, u"plugin_close1.png", u"plugin_close2.png", u"plugin_close1.png");
  FrameProgressBar bar;
  // A 165 × 14 bar at (283, 162), drawn half filled by fraction 0.5.
  bar.rect = {283, 162, 283 + 165, 162 + 14};
  bar.font = u"黑体";
  bar.colour = 0xFFFFFF;
  bar.size = 14;
  bar.align = 1;
  bar.fill = Skin(u"copypg1.png");
  bar.track = Skin(u"copypg2.png");
  bar.fraction = 0.5f;
  copy.progressBars.push_back(bar);
  Render(copy, 550, 275, "copy-progress-frame.png");
}

namespace {

// Order is narrowed to _word. Only items with text get the blur.png highlight, and every item
// starts with a text offset of 2.
CustomItem Item(int id, int order, _byte mask, const char16_t* n, const char16_t* h, const char16_t* text) {
  CustomItem item;
  item.id = id;
  item.order = _word(order);
  item.mask = mask;
  item.normal = Skin(n);
  item.hover = Skin(h);
  item.text = text;
  item.textOffset = 2;
  if (text[0] != 0) item.highlight = Skin(u"blur.png");
  return item;
}

// Stops after every item of equal or lower order, so items with equal order stay in insertion
// order. For example, 1008 and 1009, both order 2, keep that sequence.
void Insert(std::vector<CustomItem>& list, CustomItem item) {
  auto at = list.begin();
  while (at != list.end() && at->order <= item.order) ++at;
  list.insert(at, std::move(item));
}

// The main window as the default launcher script dresses it.
void DefaultMainWindow(MainWindow& w) {
  w.borderWidth = 2;
  w.borderColour = 0x806142;
  w.menuBarTop = 24;
  w.menuBarLeft = 150;
  w.menuBarRight = 97;
  w.menuSpacing = 2;
  w.titleIcon = Skin(u"logo.png");
  w.titleLeft = Skin(u"bg_top_l.png");
  w.titleMiddle = Skin(u"bg_top_m.png");
  w.titleRight = Skin(u"bg_top_r.png");
  // Sorted by order, the title buttons become 1007, 1008, 1009, 1010, 1011, so titleButtons[0] is
  // the close item.
  Insert(w.titleButtons, Item(1011, 4, 255, u"tray01.png", u"tray02.png", u""));
  Insert(w.titleButtons, Item(1010, 3, 255, u"mini01.png", u"mini02.png", u""));
  Insert(w.titleButtons, Item(1008, 2, 254, u"max01.png", u"max02.png", u""));
  Insert(w.titleButtons, Item(1009, 2, 253, u"restore01.png", u"restore02.png", u""));
  Insert(w.titleButtons, Item(1007, 1, 255, u"gameclose01.png", u"gameclose02.png", u""));
  Insert(w.leftMenus, Item(0, 1, 255, u"user.png", u"user.png", u"欢迎登录!"));
  // Index 0 is the user item, since order 1 sorts first.
  w.leftMenus[0].textOffset = 3;
  Insert(w.leftMenus, Item(1015, 2, 0, u"", u"", u""));
  Insert(w.leftMenus, Item(1014, 3, 0, u"drop01.png", u"drop02.png", u""));
  // Sorted by order, the right menus become the boss key (1017), the two web items, refresh (1001)
  // and IM (1012). The IM item's mask is 0.
  Insert(w.rightMenus, Item(1012, 7, 0, u"button_im_up.png", u"button_im_hover.png", u"VIP专线"));
  Insert(w.rightMenus, Item(1001, 6, 255, u"button_refresh_up.png", u"button_refresh_hover.png", u"刷新"));
  Insert(w.rightMenus, Item(0, 3, 255, u"button_web_up.png", u"button_web_hover.png", u"官网"));
  Insert(w.rightMenus, Item(0, 2, 255, u"button_bbs_up.png", u"button_bbs_hover.png", u"论坛"));
  Insert(w.rightMenus, Item(1017, 1, 255, u"BUTTON_BOSS_UP.png", u"BUTTON_BOSS_hover.png", u"老板键"));
}

} // namespace

TEST(CairoCanvas, MainWindowTitleBar) {
  // Two widths, each normal and maximised, give four pictures.
  for (int width : {1350, 1000})
    for (bool maximized : {false, true}) {
      MainWindow window;
      DefaultMainWindow(window);
      const int e = maximized ? 8 : 2; // an 8-pixel sizing frame lies off screen when maximised
      // The frame edge, then a 56-pixel title and 40 further pixels; when maximised that is 8 + 56
      // + 40 = 104.
      const int height = e + 56 + 40;
      Ui::CairoCanvas full(width, height);
      full.FillRect({0, 0, width, height}, 0x111111);
      SkinPainter painter(full);
      TitleBarView view{width, 850, maximized, e, u"Zolva"};
      PaintNonClient(painter, window, view);
      // Hover the boss-key menu to show the hover look in one of the pictures.
      if (width == 1350 && !maximized) {
        const CustomItem& boss = window.rightMenus[0];
        // Moves the pointer 3 pixels inside the boss-key item, which must put that item into hover
        // state 1.
        HandleNcMouse(window, NcMouse::Move, boss.left + 3, boss.top + 3, 2, &painter);
        EXPECT_EQ(window.rightMenus[0].state, 1);
      }
      // Right row from the right: 老板键, 论坛, 官网, 刷新; the hidden IM item laid at -100.
      EXPECT_GT(window.rightMenus[0].left, window.rightMenus[1].left);
      EXPECT_EQ(window.rightMenus[4].left, -100);
      // The close button's right edge sits 2 pixels inside the frame edge, which is 1346 at width
      // 1350 when not maximised.
      EXPECT_EQ(window.titleButtons[0].right, width - e - 2);
      // When maximised, the off-screen edge is cut away: at width 1350 the visible picture is 1334
      // × 96, taken from the full canvas shifted by -8 each way.
      Ui::CairoCanvas visible(width - (maximized ? 2 * e : 0), height - (maximized ? e : 0));
      visible.Compose(full, maximized ? -e : 0, maximized ? -e : 0);
      Save(visible, "main-title-" + std::to_string(width) + (maximized ? "-maximized" : "") + ".png");
    }
}
#endif
