#pragma once
// Turns skin image records into the canvas's images for one drawing pass. Images are decoded
// from the program's embedded "ZOLVARES" files (never from disk) on first use and kept for
// the painter's life; a missing or undecodable file is simply an image that is not there.
#include "launcher/skin/SkinImage.h"
#include "launcher/ui/UiPort.h"

#include <functional>
#include <map>

namespace Zolva {

class MemoryBlock;

// Where image bytes come from: the embedded files by default, a table in tests.
using SkinBytesSource = std::function<bool(const WString& name, MemoryBlock& bytes)>;
SkinBytesSource EmbeddedSkinBytes();

// The natural size of a PNG skin image, read from its header without decoding (geometry that
// is needed outside a paint pass); 0 x 0 when there is no such image or it is not a PNG.
Ui::Size SkinImageNaturalSize(const SkinImage& image, const SkinBytesSource& source = EmbeddedSkinBytes());

class SkinPainter {
public:
  explicit SkinPainter(Ui::ICanvas& canvas, SkinBytesSource source = EmbeddedSkinBytes());

  Ui::ICanvas& Canvas() { return mCanvas; }
  // The canvas image of the record, 0 when it has none.
  int Image(const SkinImage& image);
  // Natural size; 0 x 0 for no image.
  Ui::Size ImageSize(const SkinImage& image);
  bool Has(const SkinImage& image) { return Image(image) != 0; }

private:
  Ui::ICanvas& mCanvas;
  SkinBytesSource mSource;
  std::map<std::u16string, int> mImages; // upper-cased name -> canvas image (0 = none)
};

} // namespace Zolva
