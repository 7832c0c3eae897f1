#pragma once
// The Win32 backend's canvas: GDI+ drawing on a 32-bit top-down DIB with premultiplied alpha, so
// the same pixels go to a window's DC (BitBlt) or to UpdateLayeredWindow. Images are decoded
// from memory by GDI+ and kept as the canvas's own copies.
// <windows.h> first: the port's header then takes back the names its macros claim.
#include <windows.h>

#include "launcher/ui/UiPort.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Gdiplus {
class Bitmap;
class Graphics;
} // namespace Gdiplus

namespace Zolva::Ui {

class Win32Canvas final : public ICanvas {
public:
  // A fully transparent surface of the size (at least 1 × 1).
  Win32Canvas(int width, int height);
  ~Win32Canvas() override;
  Win32Canvas(const Win32Canvas&) = delete;
  Win32Canvas& operator=(const Win32Canvas&) = delete;

  int LoadImage(const void* bytes, _dword size) override;
  Size ImageSize(int image) override;
  void DrawImage(int image, const Rect& destination, const Rect* source) override;
  int ImageFrameCount(int image) override;
  void SelectImageFrame(int image, int frame) override;
  void FillRect(const Rect& rect, _dword colour) override;
  void DrawText(const char16_t* text, const Rect& box, const char16_t* face, int size, _dword colour,
                int alignment) override;
  Size MeasureText(const char16_t* text, const char16_t* face, int size) override;

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  // Limits drawing to the rectangle until the next call; an empty one removes the limit.
  void Clip(const Rect& rect);
  // Makes the rectangle fully transparent (a layered window's part about to be drawn again).
  void Clear(const Rect& rect);
  // The memory DC holding the DIB, with everything drawn so far.
  HDC Dc();
  // Pixel as 0xAARRGGBB, not premultiplied; 0 outside.
  _dword Pixel(int x, int y);

private:
  int mWidth, mHeight;
  HDC mDc = nullptr;
  HBITMAP mBitmap = nullptr;
  HGDIOBJ mOldBitmap = nullptr;
  void* mBits = nullptr;
  std::unique_ptr<Gdiplus::Bitmap> mSurface;
  std::unique_ptr<Gdiplus::Graphics> mGraphics;
  struct Picture {
    std::vector<std::unique_ptr<Gdiplus::Bitmap>> frames; // one for a still picture
    int current = 0;
  };
  Gdiplus::Bitmap* Current(int image) const;

  std::vector<Picture> mImages;
  std::unordered_map<std::uint64_t, int> mImageIds; // ImageKey → image
};

} // namespace Zolva::Ui
