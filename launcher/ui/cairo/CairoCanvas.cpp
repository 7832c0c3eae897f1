/*
 * Wraps a cairo image surface as a drawing canvas, with pango and fontconfig for text and cairo or
 * gdk-pixbuf for pictures. LoadImage decodes each distinct picture once and returns a 1-based id:
 * PNG bytes become one frame, anything else goes through gdk-pixbuf as a list of composed
 * animation frames. ImageSize, DrawImage and MeasureText then work on whichever frame
 * SelectImageFrame last chose for that id. Text faces are resolved to installed families once per
 * face, through a mutex-guarded cache that all canvases share. Compose, Pixel and SavePng flush
 * the surface before they read its memory.
 */
#include "launcher/ui/cairo/CairoCanvas.h"

#include "Common/StringEncoding.h"
#include "launcher/skin/Colour.h"
#include "launcher/skin/Fonts.h"

#include "launcher/ui/ImageKey.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pango/pangocairo.h>

#include <algorithm>

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace Zolva::Ui {

namespace {

// Cursor over a byte buffer that ReadBytes hands to cairo's PNG stream reader.
struct ByteReader {
  const unsigned char* data;
  size_t size;
  size_t offset;
};

cairo_status_t ReadBytes(void* closure, unsigned char* out, unsigned int length) {
  auto* reader = static_cast<ByteReader*>(closure);
  // The subtraction cannot wrap while offset stays within size, so a request past the end fails
  // rather than reading beyond the buffer; a PNG cut short therefore makes the load fail.
  if (reader->size - reader->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, reader->data + reader->offset, length);
  reader->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

// Installed families, read once (fontconfig's list does not change while we run).
const std::set<std::string>& InstalledFamilies() {
  static std::set<std::string> families;
  static std::once_flag once;
  // Names are lowercased before they go into the set so that lookups can ignore case, e.g. "DejaVu
  // Sans" is stored as "dejavu sans".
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

// The caller owns the returned layout and must g_object_unref it.
PangoLayout* MakeLayout(cairo_t* cr, const char16_t* text, const char16_t* face, int size) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  const std::string family = CairoCanvas::ResolvedFamily(face);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, family.c_str());
  // The size is in pixels and its sign is dropped, so -12 and 12 both give a 12-pixel font;
  // PANGO_SCALE turns pixels into pango units.
  pango_font_description_set_absolute_size(font, double(size > 0 ? size : -size) * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // A null text lays out as an empty string.
  const std::string utf8 = WideToUtf8String(text != nullptr ? text : u"");
  pango_layout_set_text(layout, utf8.c_str(), int(utf8.size()));
  return layout;
}

// gdk-pixbuf's bytes (R, G, B[, A], straight alpha) as cairo's premultiplied native ARGB.
cairo_surface_t* SurfaceOf(GdkPixbuf* pixels) {
  const int width = gdk_pixbuf_get_width(pixels), height = gdk_pixbuf_get_height(pixels);
  const int channels = gdk_pixbuf_get_n_channels(pixels), stride = gdk_pixbuf_get_rowstride(pixels);
  const guchar* from = gdk_pixbuf_read_pixels(pixels);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // The surface is flushed before its memory is written directly and marked dirty afterwards,
  // which is the order cairo needs for direct pixel access.
  cairo_surface_flush(surface);
  unsigned char* to = cairo_image_surface_get_data(surface);
  const int toStride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; y++) {
    const guchar* in = from + size_t(y) * size_t(stride);
    auto* out = reinterpret_cast<std::uint32_t*>(to + size_t(y) * size_t(toStride));
    for (int x = 0; x < width; x++, in += channels) {
      const std::uint32_t a = channels == 4 ? in[3] : 255;
      // Rounds to the nearest value: red 200 at alpha 128 gives (200*128+127)/255 = 100.
      // Three-channel pixbufs count as opaque, so their colours pass through unchanged.
      const auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      // One native 32-bit word per pixel, alpha in the top byte and blue in the bottom, which is
      // cairo's ARGB32 layout.
      out[x] = (a << 24) | (premultiply(in[0]) << 16) | (premultiply(in[1]) << 8) | premultiply(in[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

// How many pictures a GIF holds (its image descriptors); 0 for anything else or a damaged one.
int GifFrameCount(const unsigned char* data, size_t size) {
  // The 13 bytes are the signature, the version and the logical screen descriptor; byte 10 is the
  // descriptor's packed field.
  if (size < 13 || std::memcmp(data, "GIF", 3) != 0) return 0;
  size_t at = 13;
  // The colour table holds 3 bytes times 2^(n+1) entries, so n = 7 gives 3 << 8 = 768 bytes.
  if (data[10] & 0x80) at += size_t(3) << ((data[10] & 7) + 1); // global colour table
  const auto skipSubBlocks = [&](size_t from) {
    while (from < size && data[from] != 0) from += size_t(data[from]) + 1;
    return from + 1;
  };
  int frames = 0;
  while (at < size) {
    if (data[at] == 0x3B) return frames; // trailer
    // An extension is skipped: its introducer and label, then its data sub-blocks.
    if (data[at] == 0x21 && at + 2 <= size) {
      at = skipSubBlocks(at + 2);
    } else if (data[at] == 0x2C && at + 10 <= size) {
      const unsigned char flags = data[at + 9];
      at += 10;
      if (flags & 0x80) at += size_t(3) << ((flags & 7) + 1); // local colour table
      at = skipSubBlocks(at + 1); // after the LZW code size
      frames++;
    } else {
      // An unknown byte or a truncated block stops the scan, and the frames counted so far are
      // returned.
      break;
    }
  }
  return frames;
}

// Every frame of an animation (a GIF) as the player sees it, each composed over the frames
// before it; empty when the bytes are no animation gdk-pixbuf reads.
std::vector<cairo_surface_t*> DecodeAnimation(const void* bytes, _dword size) {
  std::vector<cairo_surface_t*> frames;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  const bool written = gdk_pixbuf_loader_write(loader, static_cast<const guchar*>(bytes), size, nullptr);
  // The loader is closed even when the write failed, and the result counts as read only if both
  // steps succeeded.
  const bool read = gdk_pixbuf_loader_close(loader, nullptr) && written; // closed either way
  GdkPixbufAnimation* animation = read ? gdk_pixbuf_loader_get_animation(loader) : nullptr;
  // A reference is taken so that the animation outlives the loader, which is released on the next
  // line.
  if (animation != nullptr) g_object_ref(animation);
  g_object_unref(loader);
  if (animation == nullptr) return frames;
  // gdk-pixbuf steps animations on GLib's old time value; nothing newer reaches a frame.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GTimeVal clock{0, 0};
  // The fake clock starts at zero and is stepped by exactly each frame's delay, so the iterator
  // shows every frame in turn instead of following wall time.
  GdkPixbufAnimationIter* step = gdk_pixbuf_animation_get_iter(animation, &clock);
  // The iterator composes each frame over the ones before it into one buffer: copy each.
  const int count = gdk_pixbuf_animation_is_static_image(animation)
                        ? 1
                        : std::max(GifFrameCount(static_cast<const unsigned char*>(bytes), size), 1);
  // gdk-pixbuf does not report a frame count, so the GIF scan supplies it; at least one frame is
  // always tried.
  for (int i = 0; i < count; i++) {
    GdkPixbuf* pixels = gdk_pixbuf_animation_iter_get_pixbuf(step);
    if (pixels == nullptr) break;
    frames.push_back(SurfaceOf(pixels));
    const int delay = gdk_pixbuf_animation_iter_get_delay_time(step);
    if (delay < 0) break; // a still picture
    // A delay is in milliseconds and is raised to at least 1 so that the clock always moves
    // forward. The microseconds carry into seconds: 900000 µs plus a 200 ms delay gives 1 s and
    // 100000 µs.
    const glong micros = clock.tv_usec + glong(std::max(delay, 1)) * 1000;
    clock.tv_sec += micros / 1000000;
    clock.tv_usec = micros % 1000000;
    gdk_pixbuf_animation_iter_advance(step, &clock);
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_object_unref(step);
  g_object_unref(animation);
  return frames;
}

void SetColour(cairo_t* cr, _dword colour) {
  cairo_set_source_rgb(cr, ColourRed(colour), ColourGreen(colour), ColourBlue(colour));
}

} // namespace

// One cache serves every canvas and thread, so the lock covers the lookup as well as the insert. A
// null face is cached under the empty key.
std::string CairoCanvas::ResolvedFamily(const char16_t* face) {
  static std::mutex lock;
  static std::map<std::u16string, std::string> cache;
  std::lock_guard<std::mutex> guard(lock);
  const std::u16string key = face != nullptr ? face : u"";
  auto found = cache.find(key);
  if (found != cache.end()) return found->second;
  // ResolveFace is given a test that accepts a candidate only when its lowercased name is one of
  // the installed families.
  const WString resolved = ResolveFace(WString(key.c_str()), [](const WString& candidate) {
    std::string name = WideToUtf8String(candidate.CStr());
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    return InstalledFamilies().count(name) != 0;
  });
  return cache[key] = WideToUtf8String(resolved.CStr());
}

// Sizes below 1 are raised to 1, so the surface and the cairo context always exist.
CairoCanvas::CairoCanvas(int width, int height) : mWidth(width > 0 ? width : 1), mHeight(height > 0 ? height : 1) {
  mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, mWidth, mHeight);
  mCairo = cairo_create(mSurface);
}

// The canvas owns every frame surface of every picture; they are destroyed first, then the context
// and finally its target surface.
CairoCanvas::~CairoCanvas() {
  for (Picture& picture : mImages)
    for (cairo_surface_t* frame : picture.frames) cairo_surface_destroy(frame);
  cairo_destroy(mCairo);
  cairo_surface_destroy(mSurface);
}

// Returns 0 when the bytes are empty or cannot be decoded, otherwise a 1-based id that stays valid
// as long as the canvas does.
int CairoCanvas::LoadImage(const void* pngBytes, _dword size) {
  if (pngBytes == nullptr || size == 0) return 0;
  const std::uint64_t key = ImageKey(pngBytes, size);
  // Identical bytes give the same key, so loading the same picture twice returns the first id and
  // decodes nothing new.
  if (auto found = mImageIds.find(key); found != mImageIds.end()) return found->second;
  Picture picture;
  ByteReader reader{static_cast<const unsigned char*>(pngBytes), size, 0};
  // PNG is tried first; when cairo's reader fails, its error surface is destroyed and the bytes go
  // to gdk-pixbuf, which can give several frames.
  cairo_surface_t* image = cairo_image_surface_create_from_png_stream(ReadBytes, &reader);
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS)
    picture.frames.push_back(image);
  else {
    cairo_surface_destroy(image);
    picture.frames = DecodeAnimation(pngBytes, size);
  }
  if (picture.frames.empty()) return 0;
  mImages.push_back(std::move(picture));
  // Ids are positions in mImages plus one, so the first picture is 1 and 0 is free to mean
  // failure.
  const int id = int(mImages.size());
  mImageIds.emplace(key, id);
  return id;
}

// Returns null for an unknown id, otherwise the selected frame of that picture.
cairo_surface_t* CairoCanvas::Current(int image) const {
  if (image < 1 || size_t(image) > mImages.size()) return nullptr;
  const Picture& picture = mImages[size_t(image) - 1];
  return picture.frames[size_t(picture.current)];
}

Size CairoCanvas::ImageSize(int image) {
  cairo_surface_t* surface = Current(image);
  if (surface == nullptr) return {};
  return {cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
}

int CairoCanvas::ImageFrameCount(int image) {
  return image >= 1 && size_t(image) <= mImages.size() ? int(mImages[size_t(image) - 1].frames.size()) : 0;
}

void CairoCanvas::SelectImageFrame(int image, int frame) {
  if (image < 1 || size_t(image) > mImages.size()) return;
  Picture& picture = mImages[size_t(image) - 1];
  // A frame number outside the picture is ignored and the current selection stays.
  if (frame >= 0 && size_t(frame) < picture.frames.size()) picture.current = frame;
}

void CairoCanvas::DrawImage(int image, const Rect& destination, const Rect* source) {
  const Size natural = ImageSize(image);
  // Nothing is drawn for an unknown image or an empty destination; a zero natural width also marks
  // an unknown image.
  if (natural.width <= 0 || destination.Width() <= 0 || destination.Height() <= 0) return;
  const Rect from = source != nullptr ? *source : Rect{0, 0, natural.width, natural.height};
  if (from.Width() <= 0 || from.Height() <= 0) return;
  cairo_save(mCairo);
  cairo_rectangle(mCairo, destination.left, destination.top, destination.Width(), destination.Height());
  cairo_clip(mCairo);
  cairo_translate(mCairo, destination.left, destination.top);
  // The scale maps the source rectangle onto the destination, e.g. a 10×10 source into a 40×20 box
  // gives factors 4 and 2.
  cairo_scale(mCairo, double(destination.Width()) / from.Width(), double(destination.Height()) / from.Height());
  // The negative offset brings the source rectangle's corner to the translated origin.
  cairo_set_source_surface(mCairo, Current(image), -from.left, -from.top);
  cairo_pattern_t* pattern = cairo_get_source(mCairo);
  // Stretched skin parts must not fade at their edges.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
  // The rectangle is in source units because the scale is already in force; the clip keeps the
  // fill inside the destination.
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
  // The low two bits of the alignment give the horizontal placement, and kTextWordBreak and
  // kTextMiddle are separate flags.
  const int horizontal = alignment & 3;
  int x = box.left;
  if (alignment & kTextWordBreak) {
    // With wrapping, pango places the lines itself inside the box width, which is given in pango
    // units.
    pango_layout_set_width(layout, box.Width() * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, horizontal == kTextCenter  ? PANGO_ALIGN_CENTER
                                       : horizontal == kTextRight ? PANGO_ALIGN_RIGHT
                                                                  : PANGO_ALIGN_LEFT);
  } else {
    // Without wrapping the single line is placed by its logical width: a 60-pixel text in a
    // 100-pixel box starts 20 pixels in when centred. A text wider than the box starts left of it
    // and the clip cuts it.
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    if (horizontal == kTextCenter)
      x = box.left + (box.Width() - logical.width) / 2;
    else if (horizontal == kTextRight)
      x = box.right - logical.width;
  }
  int y = box.top;
  // Vertical centring uses the height of the whole layout, so wrapped text is centred as a block.
  if (alignment & kTextMiddle) {
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    y = box.top + (box.Height() - logical.height) / 2;
  }
  SetColour(mCairo, colour);
  cairo_move_to(mCairo, x, y);
  pango_cairo_show_layout(mCairo, layout);
  g_object_unref(layout);
  cairo_restore(mCairo);
}

Size CairoCanvas::MeasureText(const char16_t* text, const char16_t* face, int size) {
  if (text == nullptr || text[0] == 0) return {};
  PangoLayout* layout = MakeLayout(mCairo, text, face, size);
  // The bounds of the glyph outlines, as a text path's bounds would be.
  PangoRectangle ink;
  // Ink extents come in pango units; the division truncates, so a width of 10.9 pixels measures as
  // 10.
  pango_layout_get_extents(layout, &ink, nullptr);
  g_object_unref(layout);
  return {ink.width / PANGO_SCALE, ink.height / PANGO_SCALE};
}

void CairoCanvas::Compose(const CairoCanvas& other, int x, int y) {
  // The other surface is flushed so that anything drawn on it reaches its memory before it is read
  // as a source. The paint uses cairo's default source-over operator.
  cairo_surface_flush(other.mSurface);
  cairo_save(mCairo);
  cairo_set_source_surface(mCairo, other.mSurface, x, y);
  cairo_paint(mCairo);
  cairo_restore(mCairo);
}

_dword CairoCanvas::Pixel(int x, int y) const {
  // Reads straight from surface memory after a flush; the bytes of a pixel are read as one native
  // word, which matches cairo's ARGB32 layout.
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return 0;
  cairo_surface_flush(mSurface);
  const unsigned char* row = cairo_image_surface_get_data(mSurface) + y * cairo_image_surface_get_stride(mSurface);
  _dword pixel;
  std::memcpy(&pixel, row + x * 4, 4);
  const _dword a = pixel >> 24;
  if (a == 0) return 0;
  // Reverses the premultiplication with rounding: a stored 100 at alpha 128 gives (25500+64)/128 =
  // 199. A fully transparent pixel returns 0 so that there is no division by zero.
  auto unpremultiply = [a](_dword c) { return (c * 255 + a / 2) / a; };
  return (a << 24) | (unpremultiply((pixel >> 16) & 0xFF) << 16) | (unpremultiply((pixel >> 8) & 0xFF) << 8) |
         unpremultiply(pixel & 0xFF);
}

// The surface is flushed first so that the file holds everything drawn so far; the result is true
// only when cairo reports success.
bool CairoCanvas::SavePng(const char* path) const {
  cairo_surface_flush(mSurface);
  return cairo_surface_write_to_png(mSurface, path) == CAIRO_STATUS_SUCCESS;
}

} // namespace Zolva::Ui
