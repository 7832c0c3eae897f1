#include "launcher/ui/cairo/CairoCanvas.h"

#include "Common/StringEncoding.h"
#include "launcher/skin/Colour.h"
#include "launcher/skin/Fonts.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace Zolva::Ui {

namespace {

struct ByteReader {
  const unsigned char* data;
  size_t size;
  size_t offset;
};

cairo_status_t ReadBytes(void* closure, unsigned char* out, unsigned int length) {
  auto* reader = static_cast<ByteReader*>(closure);
  if (reader->size - reader->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, reader->data + reader->offset, length);
  reader->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

// Installed families, read once (fontconfig's list does not change while we run).
const std::set<std::string>& InstalledFamilies() {
  static std::set<std::string> families;
  static std::once_flag once;
  std::call_once(once, [] {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoFontFamily** list = nullptr;
    int count = 0;
    pango_font_map_list_families(map, &list, &count);
    for (int i = 0; i < count; i++) {
      std::string name = pango_font_family_get_name(list[i]);
      for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
      families.insert(name);
    }
    g_free(list);
  });
  return families;
}

PangoLayout* MakeLayout(cairo_t* cr, const char16_t* text, const char16_t* face, int size) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  const std::string family = CairoCanvas::ResolvedFamily(face);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, family.c_str());
  pango_font_description_set_absolute_size(font, double(size > 0 ? size : -size) * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  const std::string utf8 = WideToUtf8String(text != nullptr ? text : u"");
  pango_layout_set_text(layout, utf8.c_str(), int(utf8.size()));
  return layout;
}

void SetColour(cairo_t* cr, _dword colour) {
  cairo_set_source_rgb(cr, ColourRed(colour), ColourGreen(colour), ColourBlue(colour));
}

} // namespace

std::string CairoCanvas::ResolvedFamily(const char16_t* face) {
  static std::mutex lock;
  static std::map<std::u16string, std::string> cache;
  std::lock_guard<std::mutex> guard(lock);
  const std::u16string key = face != nullptr ? face : u"";
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  const WString resolved = ResolveFace(WString(key.c_str()), [](const WString& candidate) {
    std::string name = WideToUtf8String(candidate.CStr());
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return InstalledFamilies().count(name) != 0;
  });
  return cache[key] = WideToUtf8String(resolved.CStr());
}

CairoCanvas::CairoCanvas(int width, int height) : mWidth(width > 0 ? width : 1), mHeight(height > 0 ? height : 1) {
  mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, mWidth, mHeight);
  mCairo = cairo_create(mSurface);
}

CairoCanvas::~CairoCanvas() {
  for (cairo_surface_t* image : mImages) cairo_surface_destroy(image);
  cairo_destroy(mCairo);
  cairo_surface_destroy(mSurface);
}

int CairoCanvas::LoadImage(const void* pngBytes, _dword size) {
  if (pngBytes == nullptr || size == 0) return 0;
  ByteReader reader{static_cast<const unsigned char*>(pngBytes), size, 0};
  cairo_surface_t* image = cairo_image_surface_create_from_png_stream(ReadBytes, &reader);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return 0;
  }
  mImages.push_back(image);
  return int(mImages.size());
}

Size CairoCanvas::ImageSize(int image) {
  if (image < 1 || size_t(image) > mImages.size()) return {};
  cairo_surface_t* surface = mImages[size_t(image) - 1];
  return {cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
}

void CairoCanvas::DrawImage(int image, const Rect& destination, const Rect* source) {
  const Size natural = ImageSize(image);
  if (natural.width <= 0 || destination.Width() <= 0 || destination.Height() <= 0) return;
  const Rect from = source != nullptr ? *source : Rect{0, 0, natural.width, natural.height};
  if (from.Width() <= 0 || from.Height() <= 0) return;
  cairo_save(mCairo);
  cairo_rectangle(mCairo, destination.left, destination.top, destination.Width(), destination.Height());
  cairo_clip(mCairo);
  cairo_translate(mCairo, destination.left, destination.top);
  cairo_scale(mCairo, double(destination.Width()) / from.Width(), double(destination.Height()) / from.Height());
  cairo_set_source_surface(mCairo, mImages[size_t(image) - 1], -from.left, -from.top);
  cairo_pattern_t* pattern = cairo_get_source(mCairo);
  // Stretched skin parts must not fade at their edges.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
  cairo_rectangle(mCairo, 0, 0, from.Width(), from.Height());
  cairo_fill(mCairo);
  cairo_restore(mCairo);
}

void CairoCanvas::FillRect(const Rect& rect, _dword colour) {
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  SetColour(mCairo, colour);
  cairo_rectangle(mCairo, rect.left, rect.top, rect.Width(), rect.Height());
  cairo_fill(mCairo);
}

void CairoCanvas::DrawText(const char16_t* text, const Rect& box, const char16_t* face, int size, _dword colour,
                           int alignment) {
  if (text == nullptr || text[0] == 0 || box.Width() <= 0 || box.Height() <= 0) return;
  cairo_save(mCairo);
  cairo_rectangle(mCairo, box.left, box.top, box.Width(), box.Height());
  cairo_clip(mCairo);
  PangoLayout* layout = MakeLayout(mCairo, text, face, size);
  const int horizontal = alignment & 3;
  int x = box.left;
  if (alignment & kTextWordBreak) {
    pango_layout_set_width(layout, box.Width() * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, horizontal == kTextCenter  ? PANGO_ALIGN_CENTER
                                       : horizontal == kTextRight ? PANGO_ALIGN_RIGHT
                                                                  : PANGO_ALIGN_LEFT);
  } else {
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    if (horizontal == kTextCenter)
      x = box.left + (box.Width() - logical.width) / 2;
    else if (horizontal == kTextRight)
      x = box.right - logical.width;
  }
  SetColour(mCairo, colour);
  cairo_move_to(mCairo, x, box.top);
  pango_cairo_show_layout(mCairo, layout);
  g_object_unref(layout);
  cairo_restore(mCairo);
}

Size CairoCanvas::MeasureText(const char16_t* text, const char16_t* face, int size) {
  if (text == nullptr || text[0] == 0) return {};
  PangoLayout* layout = MakeLayout(mCairo, text, face, size);
  // The bounds of the glyph outlines, as a text path's bounds would be.
  PangoRectangle ink;
  pango_layout_get_extents(layout, &ink, nullptr);
  g_object_unref(layout);
  return {ink.width / PANGO_SCALE, ink.height / PANGO_SCALE};
}

void CairoCanvas::Compose(const CairoCanvas& other, int x, int y) {
  cairo_surface_flush(other.mSurface);
  cairo_save(mCairo);
  cairo_set_source_surface(mCairo, other.mSurface, x, y);
  cairo_paint(mCairo);
  cairo_restore(mCairo);
}

_dword CairoCanvas::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return 0;
  cairo_surface_flush(mSurface);
  const unsigned char* row = cairo_image_surface_get_data(mSurface) + y * cairo_image_surface_get_stride(mSurface);
  _dword pixel;
  std::memcpy(&pixel, row + x * 4, 4);
  const _dword a = pixel >> 24;
  if (a == 0) return 0;
  auto unpremultiply = [a](_dword c) { return (c * 255 + a / 2) / a; };
  return (a << 24) | (unpremultiply((pixel >> 16) & 0xFF) << 16) | (unpremultiply((pixel >> 8) & 0xFF) << 8) |
         unpremultiply(pixel & 0xFF);
}

bool CairoCanvas::SavePng(const char* path) const {
  cairo_surface_flush(mSurface);
  return cairo_surface_write_to_png(mSurface, path) == CAIRO_STATUS_SUCCESS;
}

} // namespace Zolva::Ui
