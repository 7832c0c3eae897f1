// GDI+ drawing on the backend's canvas, read back from its DIB.
#include "launcher/ui/win32/Win32Canvas.h"
#include "launcher/ui/win32/Win32Ui.h"
#include "tests/unit/Ui/win32/SampleImages.h"

#include "Common/MemoryBlock.h"
#include "Platform/Resources.h"

#include <gtest/gtest.h>
#include <vector>

namespace ZolvaTest {
namespace {

using namespace Zolva;
using namespace Zolva::Ui;

// Pixels read back as alpha, red, green, blue from the top byte down; both colours are fully
// opaque.
constexpr _dword kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

class Win32CanvasTest : public ::testing::Test {
protected:
  // Pixels of the rectangle darker than mid-grey (text in black on white).
  int DarkPixels(const Rect& r) {
    // A pixel counts as dark when red + green + blue is below 384, that is an average under 128:
    // black text (0) counts, the white background (765) does not.
    int dark = 0;
    for (int y = r.top; y < r.bottom; y++)
      for (int x = r.left; x < r.right; x++) {
        const _dword p = canvas.Pixel(x, y);
        if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 384) dark++;
      }
    return dark;
  }
  void White(const Rect& r) { canvas.FillRect(r, 0xFFFFFF); }

  // Declared before the canvas so the backend, and with it GDI+, is up when the canvas is built
  // and still up when it is torn down.
  Win32Ui ui; // GDI+ runs while the backend does
  Win32Canvas canvas{240, 240};
};

TEST_F(Win32CanvasTest, ImagesDecodeFromMemoryAndDrawStretchedOrInPart) {
  const int png = canvas.LoadImage(kRedBluePng, sizeof(kRedBluePng));
  const int gif = canvas.LoadImage(kRedBlueGif, sizeof(kRedBlueGif));
  ASSERT_NE(png, 0);
  ASSERT_NE(gif, 0);
  EXPECT_EQ(canvas.ImageSize(png), (Size{4, 2}));
  EXPECT_EQ(canvas.ImageSize(gif), (Size{2, 1}));
  const unsigned char garbage[] = "not an image at all";
  // Bytes that decode as no image give handle 0, the same value the asserts above reject.
  EXPECT_EQ(canvas.LoadImage(garbage, sizeof(garbage)), 0);

  // The 4×2 image stretched ten times onto 40×20: its left half (columns 0–1) covers x 0–19 in red
  // and its right half x 20–39 in blue, with no blending at the corners.
  canvas.DrawImage(png, {0, 0, 40, 20}, nullptr);
  EXPECT_EQ(canvas.Pixel(0, 0), kRed) << "stretched parts do not fade at the edge";
  EXPECT_EQ(canvas.Pixel(5, 10), kRed);
  EXPECT_EQ(canvas.Pixel(35, 10), kBlue);
  EXPECT_EQ(canvas.Pixel(39, 19), kBlue);

  // A source rectangle drawn unscaled; the part past the image is left alone.
  const Rect blueHalf{2, 0, 8, 2};
  // Source columns 2–7 at scale 1 onto x 60–65; the image has only columns 2 and 3, so x 60 and 61
  // turn blue and x 62 onward keeps the canvas's initial 0.
  canvas.DrawImage(png, {60, 0, 66, 2}, &blueHalf);
  EXPECT_EQ(canvas.Pixel(60, 0), kBlue);
  EXPECT_EQ(canvas.Pixel(61, 1), kBlue);
  EXPECT_EQ(canvas.Pixel(62, 0), 0u);

  canvas.DrawImage(gif, {0, 30, 2, 31}, nullptr);
  EXPECT_EQ(canvas.Pixel(0, 30), kRed);
  EXPECT_EQ(canvas.Pixel(1, 30), kBlue);

  const int half = canvas.LoadImage(kHalfGreenPng, sizeof(kHalfGreenPng));
  canvas.DrawImage(half, {100, 0, 102, 1}, nullptr);
  const _dword green = canvas.Pixel(101, 0);
  // A half-transparent green pixel keeps alpha near 128 and green near 255, so the green is not
  // scaled down by its alpha in the read-back, and red stays 0.
  EXPECT_NEAR(int(green >> 24), 128, 1) << "the alpha stays per pixel";
  EXPECT_NEAR(int((green >> 8) & 0xFF), 255, 2);
  EXPECT_EQ(green & 0xFF0000, 0u);
}

TEST_F(Win32CanvasTest, TheSameBytesAreDecodedOnceAndAnAnimationKeepsItsFrames) {
  // A window's canvas lives on and every paint pass loads its images again.
  const int png = canvas.LoadImage(kRedBluePng, sizeof(kRedBluePng));
  // Loading the same bytes again returns the handle of the first load each time instead of
  // decoding a new image.
  for (int pass = 0; pass < 20; pass++) EXPECT_EQ(canvas.LoadImage(kRedBluePng, sizeof(kRedBluePng)), png);
  EXPECT_EQ(canvas.ImageFrameCount(png), 1);
  MemoryBlock gif;
  // The resource is looked up in the test executable itself, through the null module handle.
  ASSERT_TRUE(LoadResourceBlock(nullptr, u"IDR_LOADING", gif));
  const int loading = canvas.LoadImage(gif.Data(), gif.Size());
  ASSERT_NE(loading, 0);
  EXPECT_NE(loading, png);
  EXPECT_EQ(canvas.ImageFrameCount(loading), 24);
  EXPECT_EQ(canvas.ImageSize(loading), (Size{80, 80}));
  const auto draw = [&](int frame) {
    // The dark fill before each draw makes the result depend only on the chosen frame, not on what
    // the previous frame left.
    canvas.FillRect({0, 0, 80, 80}, 0x111111);
    canvas.SelectImageFrame(loading, frame);
    canvas.DrawImage(loading, {0, 0, 80, 80}, nullptr);
    std::vector<_dword> pixels;
    for (int y = 0; y < 80; y += 4)
      for (int x = 0; x < 80; x += 4) pixels.push_back(canvas.Pixel(x, y));
    return pixels;
  };
  // Sampled every 4 pixels, 20×20 values: a different frame must differ somewhere, and drawing
  // frame 0 again must give exactly the first result.
  const auto frame0 = draw(0);
  EXPECT_NE(draw(6), frame0);
  EXPECT_EQ(draw(0), frame0);
}

TEST_F(Win32CanvasTest, FillsAreOpaqueInTheScriptsColour) {
  // The fill colour has no alpha byte; the canvas stores it with alpha 0xFF, as the expected
  // 0xFF806142 shows. The right and bottom edges are exclusive: (19, 19) is filled, (20, 20) is
  // not.
  canvas.FillRect({10, 10, 20, 20}, 0x806142);
  EXPECT_EQ(canvas.Pixel(10, 10), 0xFF806142u);
  EXPECT_EQ(canvas.Pixel(19, 19), 0xFF806142u);
  EXPECT_EQ(canvas.Pixel(20, 20), 0u);
}

TEST_F(Win32CanvasTest, TextIsAlignedAndBrokenBetweenWords) {
  struct Row {
    int alignment;
    bool inLeft, inRight;
  } rows[] = {{kTextLeft, true, false}, {kTextRight, false, true}, {7, true, false} /* any other value: left */};
  for (const Row& row : rows) {
    const Rect box{0, 0, 240, 30};
    White(box);
    canvas.DrawText(u"Hi", box, u"Arial", 20, 0, row.alignment);
    EXPECT_EQ(DarkPixels({0, 0, 80, 30}) > 0, row.inLeft) << row.alignment;
    EXPECT_EQ(DarkPixels({160, 0, 240, 30}) > 0, row.inRight) << row.alignment;
  }
  const Rect narrow{0, 40, 70, 140};
  White(narrow);
  canvas.DrawText(u"word word word", narrow, u"Arial", 16, 0, kTextLeft | kTextWordBreak);
  // The box is 70 wide, too narrow for three words on one line; anything dark more than 22 pixels
  // below its top (y 62 in canvas coordinates) shows the text wrapped.
  EXPECT_GT(DarkPixels({0, 62, 70, 140}), 0) << "broken onto further lines";
  White(narrow);
  canvas.DrawText(u"word word word", narrow, u"Arial", 16, 0, kTextLeft);
  EXPECT_EQ(DarkPixels({0, 62, 70, 140}), 0) << "one line without the break flag";
  EXPECT_GT(DarkPixels({0, 40, 70, 62}), 0);
  // x 71 is just outside the 70-wide box; it must keep the canvas's initial 0, so text that does
  // not fit is clipped to the box.
  EXPECT_EQ(canvas.Pixel(71, 45), 0u) << "nothing outside the box";
  White(narrow);
  canvas.DrawText(u"Hi", narrow, u"Arial", 16, 0, kTextLeft | kTextMiddle);
  // The box spans y 40–140 with its middle at 90; vertically centred text lands in the band 75–105
  // and leaves 40–75 white.
  EXPECT_EQ(DarkPixels({0, 40, 70, 75}), 0) << "not at the top";
  EXPECT_GT(DarkPixels({0, 75, 70, 105}), 0) << "in the middle";

  const Rect other{0, 150, 240, 180};
  White(other);
  canvas.DrawText(u"Hi", other, u"No Such Face", 20, 0, kTextLeft);
  EXPECT_GT(DarkPixels(other), 0) << "a missing face falls back to sans-serif";
}

TEST_F(Win32CanvasTest, MeasuredTextGrowsWithItsLength) {
  const Size one = canvas.MeasureText(u"Menu", u"Arial", 13);
  const Size two = canvas.MeasureText(u"Menu Menu", u"Arial", 13);
  EXPECT_GT(one.width, 0);
  EXPECT_GT(one.height, 0);
  EXPECT_LT(one.height, 20);
  // Two words with a space must be more than 1.5 times as wide as one; the empty string must
  // measure as an all-zero Size.
  EXPECT_GT(two.width, one.width * 3 / 2);
  EXPECT_EQ(canvas.MeasureText(u"", u"Arial", 13), (Size{}));
}

} // namespace
} // namespace ZolvaTest
