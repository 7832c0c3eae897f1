#include "launcher/skin/SkinDraw.h"

#include "launcher/skin/Fonts.h"

#include <algorithm>
#include <cstdio>

namespace Zolva {

int TextAlignment(int align) { return align == kTextCenter || align == kTextRight ? align : kTextLeft; }

void DrawStateImage(SkinPainter& painter, const Ui::Rect& rect, int state, const SkinImage& normal,
                    const SkinImage& hover, const SkinImage& pressed) {
  int image = 0;
  if (state == 1)
    image = painter.Image(hover);
  else if (state == 2)
    image = painter.Image(pressed);
  if (image == 0) image = painter.Image(normal);
  if (image != 0) painter.Canvas().DrawImage(image, rect, nullptr);
}

void DrawLabel(SkinPainter& painter, const FrameLabel& label) {
  const WString face = FaceOrDefault(label.font);
  painter.Canvas().DrawText(label.text.CStr(), label.rect, face.CStr(), label.size, label.colour,
                            TextAlignment(label.align) | kTextWordBreak);
}

int ProgressFillWidth(int width, double fraction) {
  // The fraction is kept as a 32-bit float; truncation toward zero as an integer cast does.
  return int(float(width) * float(fraction));
}

WString ProgressText(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%3.0f%%", double(float(fraction) * 100.0f));
  return WString::FromUtf8(text);
}

namespace {

// Draws the part [from, to) of the image, unscaled, at the same offset inside the bar;
// whatever lies beyond the bar or the image is left out.
void DrawBarPart(SkinPainter& painter, const SkinImage& image, const Ui::Rect& bar, int from, int to) {
  const int handle = painter.Image(image);
  if (handle == 0) return;
  const Ui::Size size = painter.Canvas().ImageSize(handle);
  const int right = std::min({to, size.width, bar.Width()});
  const int bottom = std::min(size.height, bar.Height());
  if (right <= from || bottom <= 0) return;
  const Ui::Rect source{from, 0, right, bottom};
  const Ui::Rect destination{bar.left + from, bar.top, bar.left + right, bar.top + bottom};
  painter.Canvas().DrawImage(handle, destination, &source);
}

} // namespace

void DrawProgressBar(SkinPainter& painter, const FrameProgressBar& bar) {
  const int w = bar.rect.Width();
  const int h = bar.rect.Height();
  if (w <= 0 || h <= 0) return;
  // The bar is composed in a fresh off-screen bitmap, which starts black, and copied whole.
  painter.Canvas().FillRect(bar.rect, 0x000000);
  const int fill = ProgressFillWidth(w, bar.fraction);
  DrawBarPart(painter, bar.fill, bar.rect, 0, fill);
  DrawBarPart(painter, bar.track, bar.rect, fill, w);
  const WString face = FaceOrDefault(bar.font);
  const WString text = ProgressText(bar.fraction);
  painter.Canvas().DrawText(text.CStr(), bar.rect, face.CStr(), bar.size, bar.colour, TextAlignment(bar.align));
}

void FillBorder(Ui::ICanvas& canvas, int width, int height, int borderWidth, _dword colour) {
  if (borderWidth <= 0) return;
  canvas.FillRect({0, 0, width, borderWidth}, colour);
  canvas.FillRect({0, 0, borderWidth, height}, colour);
  canvas.FillRect({width - borderWidth, 0, width, height}, colour);
  canvas.FillRect({0, height - borderWidth, width, height}, colour);
}

} // namespace Zolva
