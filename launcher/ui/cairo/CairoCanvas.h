#pragma once
// A software canvas: a cairo image surface (32-bit, premultiplied alpha) with pango text. It
// needs no display, so the Linux backend paints through it and tests and tools render with it.
#include "launcher/ui/UiPort.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace Zolva::Ui {

class CairoCanvas : public ICanvas {
public:
  // A surface of the size, fully transparent (the start of a per-pixel-alpha composition).
  CairoCanvas(int width, int height);
  ~CairoCanvas() override;
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  int LoadImage(const void* pngBytes, _dword size) override;
  Size ImageSize(int image) override;
  void DrawImage(int image, const Rect& destination, const Rect* source) override;
  int ImageFrameCount(int image) override;
  void SelectImageFrame(int image, int frame) override;
  void FillRect(const Rect& rect, _dword colour) override;
  void DrawText(const char16_t* text, const Rect& box, const char16_t* face, int size, _dword colour,
                int alignment) override;
  Size MeasureText(const char16_t* text, const char16_t* face, int size) override;

  int Width() const { return mWidth; }
  // Pictures decoded so far (each distinct image once, however often it was loaded).
  int ImageCount() const { return int(mImages.size()); }
  int Height() const { return mHeight; }
  // Composes another canvas over this one at (x, y), source-over with its per-pixel alpha.
  void Compose(const CairoCanvas& other, int x, int y);
  // Pixel as 0xAARRGGBB (not premultiplied); 0 outside the surface.
  _dword Pixel(int x, int y) const;
  bool SavePng(const char* path) const;
  // The image surface itself, for a window backend that shows the canvas on screen.
  cairo_surface_t* Surface() const { return mSurface; }

  // The family that text in the face is drawn with on this system (fallbacks applied).
  static std::string ResolvedFamily(const char16_t* face);

private:
  int mWidth, mHeight;
  cairo_surface_t* mSurface;
  cairo_t* mCairo;
  struct Picture {
    std::vector<cairo_surface_t*> frames; // one for a still picture
    int current = 0;
  };
  cairo_surface_t* Current(int image) const;

  std::vector<Picture> mImages;
  std::unordered_map<std::uint64_t, int> mImageIds; // ImageKey → image
};

} // namespace Zolva::Ui
