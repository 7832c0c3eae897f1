#pragma once
// A canvas that draws nothing and remembers every call, for exact assertions on what the skin
// code draws where. Images are "decoded" by reading the PNG header only, so any PNG (or a bare
// header) gives an image of the right size.
#include "launcher/ui/UiPort.h"

#include <string>
#include <vector>

namespace Zolva::Ui {

struct DrawCall {
  enum Kind { Image, Fill, Text } kind = Image;
  int image = 0; // Image: the canvas image
  Rect destination; // Image: destination; Fill: the rectangle; Text: the layout box
  bool hasSource = false; // Image: a partial blit
  Rect source;
  _dword colour = 0; // Fill, Text
  std::u16string text; // Text
  std::u16string face;
  int size = 0;
  int alignment = 0;
};

class RecordingCanvas : public ICanvas {
public:
  // Text is measured as width = 7 x size / 13 per character and height = size, which keeps
  // expected layouts easy to compute.
  int LoadImage(const void* pngBytes, _dword size) override;
  Size ImageSize(int image) override;
  void DrawImage(int image, const Rect& destination, const Rect* source) override;
  void FillRect(const Rect& rect, _dword colour) override;
  void DrawText(const char16_t* text, const Rect& box, const char16_t* face, int size, _dword colour,
                int alignment) override;
  Size MeasureText(const char16_t* text, const char16_t* face, int size) override;

  // The image that LoadImage returned for a PNG of that tag (see MakePngHeader), 0 if none.
  int ImageTagged(const std::string& tag) const;
  std::vector<DrawCall> calls;

  // A minimal PNG (signature and IHDR) of the size, with a tag after the header so that tests
  // can tell images of equal size apart.
  static std::string MakePngHeader(int width, int height, const std::string& tag);

private:
  struct Loaded {
    Size size;
    std::string tag;
  };
  std::vector<Loaded> mImages;
};

} // namespace Zolva::Ui
