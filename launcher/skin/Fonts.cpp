#include "launcher/skin/Fonts.h"

namespace Zolva {

namespace {

struct StandIn {
  const char16_t* face;
  const char16_t* families[4];
};

// Stand-ins are compared without case; the list ends at the first null.
const StandIn kStandIns[] = {
  {u"黑体", {u"SimHei", u"WenQuanYi Micro Hei", u"Noto Sans CJK SC", _null}},
  {u"SimHei", {u"黑体", u"WenQuanYi Micro Hei", u"Noto Sans CJK SC", _null}},
  {u"幼圆", {u"YouYuan", u"WenQuanYi Micro Hei", u"Noto Sans CJK SC", _null}},
  {u"宋体", {u"SimSun", u"WenQuanYi Micro Hei", u"Noto Serif CJK SC", _null}},
  {u"微软雅黑", {u"Microsoft YaHei", u"WenQuanYi Micro Hei", u"Noto Sans CJK SC", _null}},
  {u"Arial", {u"Liberation Sans", u"DejaVu Sans", _null, _null}},
};

} // namespace

WString FaceOrDefault(const WString& face) {
  return face.IsEmpty() ? WString(cDefaultFace) : face;
}

std::vector<WString> FaceCandidates(const WString& face) {
  std::vector<WString> result;
  if (!face.IsEmpty())
    result.push_back(face);
  for (const StandIn& standIn : kStandIns) {
    if (!face.Equals(standIn.face, false))
      continue;
    for (const char16_t* family : standIn.families)
      if (family != _null)
        result.push_back(family);
  }
  result.push_back(cSansSerif);
  return result;
}

WString ResolveFace(const WString& face, const std::function<bool(const WString&)>& installed) {
  for (const WString& candidate : FaceCandidates(face))
    if (candidate == WString(cSansSerif) || installed(candidate))
      return candidate;
  return cSansSerif;
}

} // namespace Zolva
