// Layered windows: the paint pass composes with per-pixel alpha through UpdateLayeredWindow;
// a region makes the window opaque and clips it.
#include "tests/unit/Ui/win32/SampleImages.h"
#include "tests/unit/Ui/win32/Win32Driver.h"
#include "tests/unit/Ui/win32/Win32Model.h"

#include <gtest/gtest.h>

namespace ZolvaTest {
namespace {

using namespace Zolva;
using namespace Zolva::Ui;

// Fixture for a layered 200 by 100 pop-up at (300,300) whose paint fills x 0..99 red, stretches
// one pixel of the sample image over x 100..149 and leaves x 150..199 unpainted.
class Win32Layered : public ::testing::Test {
protected:
  void SetUp() override {
    // Left half opaque red, a half-transparent green strip, the rest never drawn.
    model.paint = [this](ICanvas& canvas) {
      // Colours are given as 0xRRGGBB; the canvas reads this pixel back with full alpha as
      // 0xFFFF0000.
      canvas.FillRect({0, 0, 100, 100}, 0xFF0000);
      // The image is loaded on the first paint only and its handle is kept in image for later
      // passes; 0 means not loaded yet.
      if (!image) image = canvas.LoadImage(kHalfGreenPng, sizeof(kHalfGreenPng));
      // The source rectangle picks the single pixel at (1,0) of the sample, which DrawImage
      // stretches over the 50 by 100 strip.
      const Rect greenPixel{1, 0, 2, 1};
      canvas.DrawImage(image, {100, 0, 150, 100}, &greenPixel);
    };
    WindowSpec spec;
    spec.windowClass = WindowClass::Frame;
    spec.kind = WindowKind::Popup;
    spec.rect = {300, 300, 500, 400};
    spec.layered = true;
    spec.handler = &model;
    window = driver.ui.CreateWindow(spec);
    ASSERT_NE(window, kNoWindow);
    hwnd = reinterpret_cast<HWND>(window);
  }
  void TearDown() override { driver.ui.DestroyWindow(window); }

  Win32Driver driver;
  Win32Model model;
  // Image handle from the first paint, 0 until then.
  int image = 0;
  WindowId window = kNoWindow;
  HWND hwnd = nullptr;
};

TEST_F(Win32Layered, ThePaintPassIsComposedWithItsAlpha) {
  EXPECT_NE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  driver.ui.Show(window, ShowMode::Show);
  PumpIdle(driver.ui);
  EXPECT_EQ(driver.ui.CanvasPixel(window, 50, 50), 0xFFFF0000u);
  const _dword green = driver.ui.CanvasPixel(window, 120, 50);
  // Alpha is the top byte; allowing 1 either side of 128 covers rounding when the partly
  // transparent pixel is stored.
  EXPECT_NEAR(int(green >> 24), 128, 1);
  EXPECT_EQ(driver.ui.CanvasPixel(window, 180, 50), 0u) << "never drawn: transparent";
  // A second pass over part of it starts that part from transparent again.
  model.paint = [](ICanvas&) {};
  // Only a 10 by 10 corner is invalidated, yet the pixel at (50,50) outside it is expected to go
  // back to transparent.
  driver.ui.Invalidate(window, {0, 0, 10, 10});
  driver.ui.Update(window);
  EXPECT_EQ(driver.ui.CanvasPixel(window, 50, 50), 0u) << "a layered window is composed whole";
}

TEST_F(Win32Layered, ARegionClipsTheWindowAndMakesItOpaque) {
  driver.ui.Show(window, ShowMode::Show);
  PumpIdle(driver.ui);
  const Rect parts[] = {{0, 0, 100, 50}, {0, 50, 50, 100}};
  // Two rectangles make an L: the top 100 by 50 band plus the lower-left 50 by 50 square.
  driver.ui.SetRegion(window, parts, 2);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED, 0) << "painted opaquely from then on";
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(hwnd, region), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(region, 75, 25));
  EXPECT_TRUE(PtInRegion(region, 25, 75));
  // (75,75) lies in the lower-right square that neither rectangle covers.
  EXPECT_FALSE(PtInRegion(region, 75, 75));
  driver.ui.SetRegion(window, nullptr, 0);
  // GetWindowRgn answers ERROR when the window has no region set.
  EXPECT_EQ(GetWindowRgn(hwnd, region), ERROR) << "no rectangles: no clip";
  DeleteObject(region);
  PumpIdle(driver.ui);
  // After the region is removed the pump repaints, and the red half is read back fully opaque.
  EXPECT_EQ(driver.ui.CanvasPixel(window, 50, 50), 0xFFFF0000u);
}

} // namespace
} // namespace ZolvaTest
