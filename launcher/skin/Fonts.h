#pragma once
// Font faces: the skin names Windows faces ("黑体", "幼圆", "Arial"). A face the system lacks falls
// back to the generic sans-serif family; where a face has well-known stand-ins (CJK-capable
// families on Linux) they are tried first, so Chinese texts still render.
#include "Common/WString.h"

#include <functional>
#include <vector>

namespace Zolva {

inline constexpr const char16_t* kDefaultFace = u"黑体";
inline constexpr const char16_t* kSansSerif = u"sans-serif";
// GDI's height for a font made with all other values 0 (the title text).
inline constexpr int kDefaultGdiFontHeight = 12;

// The face a label or progress bar draws with: its own, or "黑体" when empty.
WString FaceOrDefault(const WString& face);

// The families to try for a face, best first: the face itself, its stand-ins, then sans-serif.
std::vector<WString> FaceCandidates(const WString& face);

// The first candidate the system has (by the given test), else sans-serif.
WString ResolveFace(const WString& face, const std::function<bool(const WString&)>& installed);

} // namespace Zolva
