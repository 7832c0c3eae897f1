/*
 * Draws with GDI+ into a 32-bit premultiplied-alpha DIB section that a GDI memory DC also selects,
 * so GDI (through Dc) and GDI+ share one pixel buffer. Images are decoded once for each distinct
 * byte content, stored as premultiplied frames and addressed by 1-based handles. An animation
 * keeps a current frame, which ImageSize and DrawImage use. Pending GDI+ drawing is flushed before
 * GDI or direct memory access touches the pixels.
 */
#include "launcher/ui/win32/Win32Canvas.h"

#include "launcher/skin/Colour.h"
#include "launcher/skin/Fonts.h"
#include "launcher/ui/ImageKey.h"

#include <objidl.h>
// GDI+'s headers use the min and max of <windows.h>.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
} // namespace Gdiplus
#include <gdiplus.h>

#include <cstring>

namespace Zolva::Ui {

namespace {

// The cast holds because on Windows wchar_t is 16-bit UTF-16, the same as char16_t.
const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// The family text in a face is drawn with: the face, its stand-ins, else the generic sans-serif.
std::unique_ptr<Gdiplus::FontFamily> FamilyFor(const char16_t* face) {
  // ResolveFace is given a test that a candidate family can be built and is available; a null face
  // is passed as empty.
  const WString resolved = ResolveFace(WString(face != nullptr ? face : u""), [](const WString& candidate) {
    Gdiplus::FontFamily family(Wide(candidate.CStr()));
    return family.GetLastStatus() == Gdiplus::Ok && family.IsAvailable();
  });
  // A face that resolves to the generic sans-serif name, or a named family that fails to build,
  // falls through to GDI+'s generic family.
  if (resolved != WString(kSansSerif)) {
    auto family = std::make_unique<Gdiplus::FontFamily>(Wide(resolved.CStr()));
    if (family->GetLastStatus() == Gdiplus::Ok) return family;
  }
  // Clone gives an object of its own, which the unique_ptr may delete.
  return std::unique_ptr<Gdiplus::FontFamily>(Gdiplus::FontFamily::GenericSansSerif()->Clone());
}

Gdiplus::Color Opaque(_dword rgb) { return Gdiplus::Color(Gdiplus::ARGB(ToArgb(rgb))); }

} // namespace

// A size below 1 is raised to 1 so the DIB section always has pixels.
Win32Canvas::Win32Canvas(int width, int height) : mWidth(std::max(width, 1)), mHeight(std::max(height, 1)) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = mWidth;
  info.bmiHeader.biHeight = -mHeight; // top-down, like the window
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  mDc = CreateCompatibleDC(nullptr);
  mBitmap = CreateDIBSection(mDc, &info, DIB_RGB_COLORS, &mBits, nullptr, 0);
  if (mBitmap != nullptr) {
    // Zeroed bytes start the canvas fully transparent.
    std::memset(mBits, 0, size_t(mWidth) * size_t(mHeight) * 4);
    // The DC keeps the bitmap it had before, and the destructor restores it before deleting the
    // DIB section.
    mOldBitmap = SelectObject(mDc, mBitmap);
    // Premultiplied alpha is what UpdateLayeredWindow takes.
    mSurface = std::make_unique<Gdiplus::Bitmap>(mWidth, mHeight, mWidth * 4, PixelFormat32bppPARGB,
                                                 static_cast<BYTE*>(mBits));
    mGraphics = std::make_unique<Gdiplus::Graphics>(mSurface.get());
    mGraphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    mGraphics->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  }
}

// The GDI+ objects that point into the bits go first; then the DC gets its original bitmap back so
// the DIB section can be deleted.
Win32Canvas::~Win32Canvas() {
  mImages.clear();
  mGraphics.reset();
  mSurface.reset();
  if (mOldBitmap != nullptr) SelectObject(mDc, mOldBitmap);
  if (mBitmap != nullptr) DeleteObject(mBitmap);
  if (mDc != nullptr) DeleteDC(mDc);
}

HDC Win32Canvas::Dc() {
  // Flushing GDI+ synchronously and then GDI makes all drawing so far land in the bits before a
  // caller uses the DC.
  if (mGraphics) mGraphics->Flush(Gdiplus::FlushIntentionSync);
  GdiFlush();
  return mDc;
}

void Win32Canvas::Clip(const Rect& rect) {
  if (!mGraphics) return;
  // An empty rectangle removes the clip instead of clipping everything away.
  if (rect.IsEmpty())
    mGraphics->ResetClip();
  else
    mGraphics->SetClip(Gdiplus::Rect(rect.left, rect.top, rect.Width(), rect.Height()));
}

void Win32Canvas::Clear(const Rect& rect) {
  const Rect part = Intersection(rect, {0, 0, mWidth, mHeight});
  if (part.IsEmpty() || mBits == nullptr) return;
  // Flushing first keeps queued GDI+ drawing from landing on the pixels after they have been
  // cleared.
  if (mGraphics) mGraphics->Flush(Gdiplus::FlushIntentionSync);
  GdiFlush();
  // Rows are width*4 bytes apart with no padding at 32 bits. Example: the part {2,1,5,3} zeroes
  // bytes 8 to 19 of rows 1 and 2.
  auto* row = static_cast<unsigned char*>(mBits) + size_t(part.top) * size_t(mWidth) * 4;
  for (int y = part.top; y < part.bottom; y++, row += size_t(mWidth) * 4)
    std::memset(row + size_t(part.left) * 4, 0, size_t(part.Width()) * 4);
}

int Win32Canvas::LoadImage(const void* bytes, _dword size) {
  if (bytes == nullptr || size == 0 || !mGraphics) return 0;
  // The key is computed from the bytes, so loading the same data again returns the earlier handle
  // without decoding.
  const std::uint64_t key = ImageKey(bytes, size);
  if (auto found = mImageIds.find(key); found != mImageIds.end()) return found->second;
  // GDI+ reads a stream on a movable block; the canvas keeps a decoded copy, so the block
  // and the stream go when this call ends.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (block == nullptr) return 0;
  if (void* data = GlobalLock(block)) {
    std::memcpy(data, bytes, size);
    GlobalUnlock(block);
  }
  IStream* stream = nullptr;
  // With TRUE the stream frees the block when it is released; the block is freed here only when
  // the stream cannot be created.
  if (CreateStreamOnHGlobal(block, TRUE, &stream) != S_OK) {
    GlobalFree(block);
    return 0;
  }
  Picture picture;
  {
    // The decoded Bitmap lives in its own scope so it is destroyed before the stream it reads from
    // is released.
    Gdiplus::Bitmap decoded(stream);
    const UINT width = decoded.GetWidth(), height = decoded.GetHeight();
    if (decoded.GetLastStatus() == Gdiplus::Ok && width > 0 && height > 0) {
      // An animation (a GIF) has its frames along the time dimension; each is copied as shown.
      GUID time = Gdiplus::FrameDimensionTime;
      UINT frames = decoded.GetFrameCount(&time);
      // A still image reports no time frames and is treated as one frame.
      if (frames == 0) frames = 1;
      for (UINT i = 0; i < frames; i++) {
        // Frames are selected only for an animation. A frame that fails ends the loop and keeps
        // the frames copied so far.
        if (frames > 1 && decoded.SelectActiveFrame(&time, i) != Gdiplus::Ok) break;
        auto copy = std::make_unique<Gdiplus::Bitmap>(INT(width), INT(height), PixelFormat32bppPARGB);
        Gdiplus::Graphics g(copy.get());
        // Source-copy writes the decoded alpha as it is instead of blending it over the empty
        // copy.
        g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        if (g.DrawImage(&decoded, 0, 0, INT(width), INT(height)) != Gdiplus::Ok) break;
        picture.frames.push_back(std::move(copy));
      }
    }
  }
  stream->Release();
  // When nothing decodes the result is 0 with no cache entry, so a later call with the same bytes
  // tries again.
  if (picture.frames.empty()) return 0;
  mImages.push_back(std::move(picture));
  const int handle = int(mImages.size());
  mImageIds.emplace(key, handle);
  return handle;
}

Gdiplus::Bitmap* Win32Canvas::Current(int image) const {
  if (image < 1 || size_t(image) > mImages.size()) return nullptr;
  const Picture& picture = mImages[size_t(image) - 1];
  // Every stored picture has at least one frame, because LoadImage never stores an empty one.
  return picture.frames[size_t(picture.current)].get();
}

Size Win32Canvas::ImageSize(int image) {
  Gdiplus::Bitmap* bitmap = Current(image);
  if (bitmap == nullptr) return {};
  return {int(bitmap->GetWidth()), int(bitmap->GetHeight())};
}

int Win32Canvas::ImageFrameCount(int image) {
  // An invalid handle has 0 frames.
  return image >= 1 && size_t(image) <= mImages.size() ? int(mImages[size_t(image) - 1].frames.size()) : 0;
}

void Win32Canvas::SelectImageFrame(int image, int frame) {
  if (image < 1 || size_t(image) > mImages.size()) return;
  Picture& picture = mImages[size_t(image) - 1];
  // A frame index out of range leaves the current frame unchanged.
  if (frame >= 0 && size_t(frame) < picture.frames.size()) picture.current = frame;
}

void Win32Canvas::DrawImage(int image, const Rect& destination, const Rect* source) {
  const Size natural = ImageSize(image);
  // Nothing is drawn for an unknown image, an empty destination or a canvas without graphics.
  if (natural.width <= 0 || destination.Width() <= 0 || destination.Height() <= 0 || !mGraphics) return;
  const Rect from = source != nullptr ? *source : Rect{0, 0, natural.width, natural.height};
  if (from.Width() <= 0 || from.Height() <= 0) return;
  // Stretched skin parts must not fade at their edges: sample beyond them as their mirror.
  Gdiplus::ImageAttributes attributes;
  attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
  // A source rectangle past the image (a progress track wider than its picture) is clipped,
  // not stretched.
  Rect clipped = Intersection(from, {0, 0, natural.width, natural.height});
  if (clipped.IsEmpty()) return;
  Rect target = destination;
  // Only an unscaled blit, where the source is the same size as the destination, is clipped and
  // shifted. Example: source {0,0,200,10} of an image 150 wide drawn to {10,5,210,15} draws
  // {0,0,150,10} into {10,5,160,15}. A scaled draw keeps the whole source.
  if (source != nullptr && from.Width() == destination.Width() && from.Height() == destination.Height()) {
    target = {destination.left + clipped.left - from.left, destination.top + clipped.top - from.top, 0, 0};
    target.right = target.left + clipped.Width();
    target.bottom = target.top + clipped.Height();
  } else {
    clipped = from;
  }
  mGraphics->DrawImage(Current(image), Gdiplus::Rect(target.left, target.top, target.Width(), target.Height()),
                       clipped.left, clipped.top, clipped.Width(), clipped.Height(), Gdiplus::UnitPixel, &attributes);
}

void Win32Canvas::FillRect(const Rect& rect, _dword colour) {
  if (rect.Width() <= 0 || rect.Height() <= 0 || !mGraphics) return;
  // The colour goes through ToArgb before it becomes the brush.
  Gdiplus::SolidBrush brush(Opaque(colour));
  mGraphics->FillRectangle(&brush, rect.left, rect.top, rect.Width(), rect.Height());
}

void Win32Canvas::DrawText(const char16_t* text, const Rect& box, const char16_t* face, int size, _dword colour,
                           int alignment) {
  if (text == nullptr || text[0] == 0 || box.Width() <= 0 || box.Height() <= 0 || !mGraphics) return;
  std::unique_ptr<Gdiplus::FontFamily> family = FamilyFor(face);
  // A negative size is taken as its magnitude, in pixels.
  Gdiplus::Font font(family.get(), Gdiplus::REAL(size > 0 ? size : -size), Gdiplus::FontStyleRegular,
                     Gdiplus::UnitPixel);
  Gdiplus::StringFormat format;
  // The low two bits choose the horizontal alignment, kTextMiddle centres vertically, and without
  // kTextWordBreak the text stays on one line.
  const int horizontal = alignment & 3;
  format.SetAlignment(horizontal == kTextCenter  ? Gdiplus::StringAlignmentCenter
                      : horizontal == kTextRight ? Gdiplus::StringAlignmentFar
                                                 : Gdiplus::StringAlignmentNear);
  format.SetLineAlignment((alignment & kTextMiddle) != 0 ? Gdiplus::StringAlignmentCenter
                                                         : Gdiplus::StringAlignmentNear);
  if ((alignment & kTextWordBreak) == 0) format.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
  Gdiplus::SolidBrush brush(Opaque(colour));
  const Gdiplus::RectF layout(Gdiplus::REAL(box.left), Gdiplus::REAL(box.top), Gdiplus::REAL(box.Width()),
                              Gdiplus::REAL(box.Height()));
  // The text is clipped to its box, and the clip set through Clip is restored afterwards.
  Gdiplus::Region previous;
  mGraphics->GetClip(&previous);
  mGraphics->IntersectClip(layout);
  mGraphics->DrawString(Wide(text), -1, &font, layout, &format, &brush);
  mGraphics->SetClip(&previous);
}

Size Win32Canvas::MeasureText(const char16_t* text, const char16_t* face, int size) {
  if (text == nullptr || text[0] == 0) return {};
  // The bounds of the text laid out as a path from 0,0.
  std::unique_ptr<Gdiplus::FontFamily> family = FamilyFor(face);
  Gdiplus::GraphicsPath path;
  // A default format: some GDI+ implementations refuse a path string without one.
  Gdiplus::StringFormat format;
  // The size is taken as its magnitude, as in DrawText, so measuring and drawing agree.
  path.AddString(Wide(text), -1, family.get(), Gdiplus::FontStyleRegular, Gdiplus::REAL(size > 0 ? size : -size),
                 Gdiplus::PointF(0, 0), &format);
  Gdiplus::RectF bounds;
  if (path.GetBounds(&bounds) != Gdiplus::Ok) return {};

  // The bounds are the ink of the outlines laid out from the origin, truncated to whole pixels.
  return {int(bounds.Width), int(bounds.Height)};
}

_dword Win32Canvas::Pixel(int x, int y) {
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight || mBits == nullptr) return 0;
  // Dc flushes pending drawing so the read sees it.
  Dc();
  _dword pixel;
  std::memcpy(&pixel, static_cast<unsigned char*>(mBits) + (size_t(y) * size_t(mWidth) + size_t(x)) * 4, 4);
  // Pixels are stored as little-endian BGRA, so alpha is the top byte of the dword.
  const _dword a = pixel >> 24;
  // A fully transparent pixel returns 0, which also keeps the division below from dividing by
  // zero.
  if (a == 0) return 0;
  // Rounds and clamps at 255. Example: alpha 128 with a stored 64 gives (64*255+64)/128 = 128.
  auto unpremultiply = [a](_dword c) { return std::min<_dword>((c * 255 + a / 2) / a, 255); };
  return (a << 24) | (unpremultiply((pixel >> 16) & 0xFF) << 16) | (unpremultiply((pixel >> 8) & 0xFF) << 8) |
         unpremultiply(pixel & 0xFF);
}

} // namespace Zolva::Ui
