#pragma once
// Script colours are 0xRRGGBB. GDI wants them with red and blue swapped (0x00BBGGRR); GDI+ and
// the port's canvases take an opaque ARGB value.
#include "Common/Types.h"

namespace Zolva {

constexpr _dword ToGdiColour(_dword rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

constexpr _dword ToArgb(_dword rgb) { return 0xFF000000u | (rgb & 0xFFFFFFu); }

constexpr double ColourRed(_dword rgb) { return double((rgb >> 16) & 0xFF) / 255.0; }
constexpr double ColourGreen(_dword rgb) { return double((rgb >> 8) & 0xFF) / 255.0; }
constexpr double ColourBlue(_dword rgb) { return double(rgb & 0xFF) / 255.0; }

} // namespace Zolva
