#pragma once
// The skin's drawing primitives: three-state images, labels, progress bars and borders, over
// the port's canvas. Colours handed to the canvas are 0xRRGGBB and always opaque.
#include "launcher/window/FrameRecords.h"
#include "launcher/skin/SkinPainter.h"

namespace Zolva {

// The canvas's text layout flags, as the skin's records name their alignment.
using Ui::kTextCenter;
using Ui::kTextLeft;
using Ui::kTextRight;
using Ui::kTextWordBreak;

// Alignment 0, 1 or 2 as given; any other value is left (near).
int TextAlignment(int align);

// Hover for state 1, pressed for 2, normal otherwise; an absent pick falls back to normal;
// nothing is drawn when normal is absent too. Stretched to the rectangle.
void DrawStateImage(SkinPainter& painter, const Ui::Rect& rect, int state, const SkinImage& normal,
                    const SkinImage& hover, const SkinImage& pressed);

void DrawLabel(SkinPainter& painter, const FrameLabel& label);

// The completed part of a bar: trunc(width * fraction) pixels.
int ProgressFillWidth(int width, double fraction);
// The bar's text: "%3.0f%%" of fraction * 100 (0.5 gives " 50%").
WString ProgressText(double fraction);
void DrawProgressBar(SkinPainter& painter, const FrameProgressBar& bar);

// Four strips of the given width along the edges of a width x height window.
void FillBorder(Ui::ICanvas& canvas, int width, int height, int borderWidth, _dword colour);

} // namespace Zolva
