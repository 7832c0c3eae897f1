// Drawing primitives over the recording canvas: what is drawn where, with which image, text,
// colour and alignment.
#include "launcher/skin/Colour.h"
#include "launcher/skin/Fonts.h"
#include "launcher/skin/SkinDraw.h"
#include "launcher/ui/recording/RecordingCanvas.h"
#include "tests/unit/Skin/SkinFixture.h"

#include <gtest/gtest.h>

using namespace Zolva;
using Ui::DrawCall;

// The low and high bytes trade places while green stays put: 0x806142 becomes 0x426180 (0x80 moves
// to the low byte and 0x42 to the third).
TEST(SkinColour, GdiReferenceSwapsRedAndBlue) {
  EXPECT_EQ(ToGdiColour(0x806142), 0x00426180u);
  EXPECT_EQ(ToGdiColour(0xC6AA66), 0x0066AAC6u);
  EXPECT_EQ(ToGdiColour(0xFF000000 | 0x123456), 0x00563412u); // bits above 24 dropped
}

// The alpha byte is forced to 0xFF whatever it was on input, so 0x7F000001 becomes 0xFF000001.
TEST(SkinColour, ArgbIsOpaque) {
  EXPECT_EQ(ToArgb(0xE8B978), 0xFFE8B978u);
  EXPECT_EQ(ToArgb(0x7F000000 | 0x000001), 0xFF000001u);
}

// An empty face name becomes 黑体, and a named face is returned unchanged.
TEST(SkinFonts, EmptyFaceIsHeiti) {
  EXPECT_EQ(FaceOrDefault(WString()), WString(u"黑体"));
  EXPECT_EQ(FaceOrDefault(WString(u"Arial")), WString(u"Arial"));
}

TEST(SkinFonts, MissingFaceFallsBackToStandInThenSansSerif) {
  // `only` builds an installed-font predicate that is true just for the listed names.
  auto only = [](std::initializer_list<const char16_t*> names) {
    std::vector<WString> list(names.begin(), names.end());
    return [list](const WString& face) {
      for (const WString& name : list)
        if (name == face) return true;
      return false;
    };
  };
  // The lookup order is: the requested face if it is installed, then its substitute, then
  // "sans-serif". 黑体 and 幼圆 both map to WenQuanYi Micro Hei, and Arial maps to Liberation Sans
  // whatever its case. An unknown face, or a face whose substitute is also missing, ends at
  // "sans-serif".
  EXPECT_EQ(ResolveFace(u"黑体", only({u"黑体"})), WString(u"黑体"));
  EXPECT_EQ(ResolveFace(u"黑体", only({u"WenQuanYi Micro Hei"})), WString(u"WenQuanYi Micro Hei"));
  EXPECT_EQ(ResolveFace(u"幼圆", only({u"WenQuanYi Micro Hei"})), WString(u"WenQuanYi Micro Hei"));
  EXPECT_EQ(ResolveFace(u"Arial", only({u"Liberation Sans"})), WString(u"Liberation Sans"));
  EXPECT_EQ(ResolveFace(u"arial", only({u"Liberation Sans"})), WString(u"Liberation Sans"));
  EXPECT_EQ(ResolveFace(u"No Such Face", only({u"Liberation Sans"})), WString(u"sans-serif"));
  EXPECT_EQ(ResolveFace(u"黑体", only({})), WString(u"sans-serif"));
}

// State 1 picks the hover image and state 2 the pressed image. State 0, any other state, or a
// chosen image that is absent from the table draws the normal image instead. Exactly one call is
// made each time, stretched to the rectangle with no source rectangle.
TEST_F(SkinFixture, StateImagePicksByStateAndFallsBackToNormal) {
  AddImage(u"n.png", 10, 10);
  AddImage(u"h.png", 10, 10);
  const Ui::Rect rect{5, 6, 65, 36};
  struct Case {
    int state;
    const char16_t* hover;
    const char16_t* pressed;
    const char* expected;
  } cases[] = {
      {0, u"h.png", u"", "n.png"},      {1, u"h.png", u"", "h.png"},
      {2, u"h.png", u"", "n.png"}, // pressed image missing ("close3.png")
      {2, u"h.png", u"h.png", "h.png"}, {1, u"absent.png", u"", "n.png"},
      {7, u"h.png", u"h.png", "n.png"},
  };
  for (const Case& c : cases) {
    canvas.calls.clear();
    DrawStateImage(painter, rect, c.state, Image(u"n.png"), Image(c.hover), Image(c.pressed));
    ASSERT_EQ(canvas.calls.size(), 1u) << c.state;
    EXPECT_EQ(canvas.calls[0].image, ImageId(c.expected)) << c.state;
    EXPECT_EQ(canvas.calls[0].destination.right, 65); // stretched to the rectangle
    EXPECT_FALSE(canvas.calls[0].hasSource);
  }
  canvas.calls.clear();
  // The normal image is missing from the table, but hover state still draws the hover image.
  DrawStateImage(painter, rect, 1, Image(u"absent.png"), Image(u"h.png"), Image(u""));
  EXPECT_EQ(canvas.calls.size(), 1u); // hover exists even without normal
  canvas.calls.clear();
  // In state 0 with no normal image, nothing is drawn at all.
  DrawStateImage(painter, rect, 0, Image(u"absent.png"), Image(u"h.png"), Image(u""));
  EXPECT_TRUE(canvas.calls.empty());
}

// Alignments 0, 1 and 2 are kept, while 7 and -1 become 0. Word break is always set, an empty font
// becomes 黑体, and the colour is passed on as given rather than converted to GDI order. The
// destination is the label rectangle.
TEST_F(SkinFixture, LabelAlignmentFallsBackToLeftAndFaceToHeiti) {
  FrameLabel label;
  label.rect = {10, 20, 210, 60};
  label.text = u"提示";
  label.colour = 0x806142;
  label.size = 14;
  for (int align : {0, 1, 2, 7, -1}) {
    canvas.calls.clear();
    label.align = align;
    DrawLabel(painter, label);
    ASSERT_EQ(canvas.calls.size(), 1u);
    const DrawCall& call = canvas.calls[0];
    EXPECT_EQ(call.kind, DrawCall::Text);
    EXPECT_EQ(call.alignment & 3, align >= 0 && align <= 2 ? align : 0) << align;
    EXPECT_TRUE(call.alignment & kTextWordBreak);
    EXPECT_EQ(call.face, u"黑体");
    EXPECT_EQ(call.colour, 0x806142u);
    EXPECT_EQ(call.size, 14);
    EXPECT_EQ(call.destination.left, 10);
    EXPECT_EQ(call.destination.bottom, 60);
  }
  // An explicit font name is used instead of the default.
  label.font = u"幼圆";
  canvas.calls.clear();
  DrawLabel(painter, label);
  EXPECT_EQ(canvas.calls[0].face, u"幼圆");
}

// The text is the percentage padded to three characters plus '%': 0.5 gives " 50%" and 0 gives "
// 0%". The fill width is truncated: 165 × 0.5 = 82.5 gives 82, and 165 × 0.999 = 164.835 gives
// 164.
TEST(SkinProgress, TextAndFill) {
  EXPECT_EQ(ProgressText(0.5), WString(u" 50%"));
  EXPECT_EQ(ProgressText(0.42), WString(u" 42%"));
  EXPECT_EQ(ProgressText(0.0), WString(u"  0%"));
  EXPECT_EQ(ProgressText(1.0), WString(u"100%"));
  EXPECT_EQ(ProgressFillWidth(165, 0.5), 82);
  EXPECT_EQ(ProgressFillWidth(165, 1.0), 165);
  EXPECT_EQ(ProgressFillWidth(165, 0.0), 0);
  EXPECT_EQ(ProgressFillWidth(165, 0.999), 164);
}

// A fraction of 0.5 on a bar 165 wide gives a fill width of 82. The fill image's columns 0..82 are
// drawn at the bar's left, the track image's columns 82..165 continue from 283+82, and align 1
// centres the " 50%" text in the default face and colour 0xFFFFFF.
TEST_F(SkinFixture, ProgressBarDrawsFillTrackAndCentredText) {
  AddImage(u"copypg1.png", 165, 14);
  AddImage(u"copypg2.png", 165, 14);
  FrameProgressBar bar;
  bar.rect = {283, 162, 283 + 165, 162 + 14};
  bar.colour = 0xFFFFFF;
  bar.size = 14;
  bar.align = 1;
  bar.fill = Image(u"copypg1.png");
  bar.track = Image(u"copypg2.png");
  bar.fraction = 0.5f;
  DrawProgressBar(painter, bar);
  ASSERT_EQ(canvas.calls.size(), 4u);
  EXPECT_EQ(canvas.calls[0].kind, DrawCall::Fill); // the off-screen bitmap starts black
  EXPECT_EQ(canvas.calls[0].colour, 0u);
  const DrawCall& fill = canvas.calls[1];
  EXPECT_EQ(fill.image, ImageId("copypg1.png"));
  ASSERT_TRUE(fill.hasSource);
  EXPECT_EQ(fill.source.left, 0);
  EXPECT_EQ(fill.source.right, 82);
  EXPECT_EQ(fill.destination.left, 283);
  EXPECT_EQ(fill.destination.right, 283 + 82); // unscaled
  const DrawCall& track = canvas.calls[2];
  EXPECT_EQ(track.image, ImageId("copypg2.png"));
  EXPECT_EQ(track.source.left, 82);
  EXPECT_EQ(track.source.right, 165);
  EXPECT_EQ(track.destination.left, 283 + 82);
  const DrawCall& text = canvas.calls[3];
  EXPECT_EQ(text.text, u" 50%");
  EXPECT_EQ(text.alignment, kTextCenter);
  EXPECT_EQ(text.face, u"黑体");
  EXPECT_EQ(text.colour, 0xFFFFFFu);
}

// At fraction 1.0 the fill covers all 165 columns, so no part of the track image is drawn. The
// text still comes last, left-aligned.
TEST_F(SkinFixture, FullProgressBarShowsOnlyTheFill) {
  AddImage(u"f.png", 165, 14);
  AddImage(u"t.png", 165, 14);
  FrameProgressBar bar;
  bar.rect = {0, 0, 165, 14};
  bar.fill = Image(u"f.png");
  bar.track = Image(u"t.png");
  bar.fraction = 1.0f;
  bar.align = 9; // not 0, 1 or 2: near
  DrawProgressBar(painter, bar);
  int images = 0;
  for (const DrawCall& call : canvas.calls)
    if (call.kind == DrawCall::Image) {
      images++;
      EXPECT_EQ(call.image, ImageId("f.png"));
    }
  EXPECT_EQ(images, 1);
  EXPECT_EQ(canvas.calls.back().text, u"100%");
  EXPECT_EQ(canvas.calls.back().alignment, kTextLeft);
}

// The arguments are width, height, thickness and colour. The four strips are top, left, right and
// bottom, each as thick as the border and inside the window, so the right strip runs 1348..1350. A
// thickness of 0 draws nothing.
TEST(SkinBorder, FourStripsInsideTheWindow) {
  Ui::RecordingCanvas canvas;
  FillBorder(canvas, 1350, 850, 2, 0x806142);
  ASSERT_EQ(canvas.calls.size(), 4u);
  const Ui::Rect expected[] = {{0, 0, 1350, 2}, {0, 0, 2, 850}, {1348, 0, 1350, 850}, {0, 848, 1350, 850}};
  for (size_t i = 0; i < 4; i++) {
    EXPECT_EQ(canvas.calls[i].destination.left, expected[i].left);
    EXPECT_EQ(canvas.calls[i].destination.top, expected[i].top);
    EXPECT_EQ(canvas.calls[i].destination.right, expected[i].right);
    EXPECT_EQ(canvas.calls[i].destination.bottom, expected[i].bottom);
    EXPECT_EQ(canvas.calls[i].colour, 0x806142u);
  }
  canvas.calls.clear();
  FillBorder(canvas, 100, 100, 0, 0x806142);
  EXPECT_TRUE(canvas.calls.empty());
}
