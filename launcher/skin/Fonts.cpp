#include "launcher/skin/Fonts.h"

namespace Zolva {

namespace {

struct StandIn {
  const char16_t* face;
  const char16_t* families[4];
};

// Stand-ins are compared without case; the list ends at the first null.
const StandIn kStandIns[] = {
    {u"黑体", {u"SimHei", u"WenQuanYi Micro Hei", u"Noto Sans CJK SC", nullptr}},
    {u"SimHei", {u"黑体", u"WenQuanYi Micro Hei", u"Noto Sans CJK SC", nullptr}},
    {u"幼圆", {u"YouYuan", u"WenQuanYi Micro Hei", u"Noto Sans CJK SC", nullptr}},
    {u"宋体", {u"SimSun", u"WenQuanYi Micro Hei", u"Noto Serif CJK SC", nullptr}},
    {u"微软雅黑", {u"Microsoft YaHei", u"WenQuanYi Micro Hei", u"Noto Sans CJK SC", nullptr}},
    {u"Arial", {u"Liberation Sans", u"DejaVu Sans", nullptr, nullptr}},
};

} // namespace

WString FaceOrDefault(const WString& face) { return face.IsEmpty() ? WString(kDefaultFace) : face; }

std::vector<WString> FaceCandidates(const WString& face) {
  std::vector<WString> result;
  // An empty face adds nothing itself, and no row has an empty face, so the list is just
  // sans-serif.
  if (!face.IsEmpty()) result.push_back(face);
  for (const StandIn& standIn : kStandIns) {
    if (!face.Equals(standIn.face, false)) continue;
    for (const char16_t* family : standIn.families)
      if (family != nullptr) result.push_back(family);
  }
  result.push_back(kSansSerif);
  return result;
}

WString ResolveFace(const WString& face, const std::function<bool(const WString&)>& installed) {
  for (const WString& candidate : FaceCandidates(face))
    if (candidate == WString(kSansSerif) || installed(candidate)) return candidate;
  return kSansSerif;
}

} // namespace Zolva
