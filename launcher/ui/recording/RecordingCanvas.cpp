/*
 * Stores every draw call in the public calls vector and keeps each loaded image only as a size and
 * a tag, both read from the bytes after a PNG signature and IHDR chunk. MakePngHeader builds
 * exactly the bytes that LoadImage accepts, so a test can load a tagged image and find its handle
 * again with ImageTagged. Image handles are 1-based positions in the image list, and 0 means none.
 */
#include "launcher/ui/recording/RecordingCanvas.h"

#include "Common/WString.h"

#include <cstring>

namespace Zolva::Ui {

namespace {

const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// 8 + 8 + 13 + 4 = 33, so every byte from offset 33 on is the tag.
constexpr size_t kHeaderEnd = 8 + 8 + 13 + 4; // signature, IHDR length/type, data, CRC

_dword ReadBig(const unsigned char* p) {
  return (_dword(p[0]) << 24) | (_dword(p[1]) << 16) | (_dword(p[2]) << 8) | _dword(p[3]);
}

void WriteBig(std::string& out, _dword value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((value >> shift) & 0xFF));
}

} // namespace

// Width and height follow the IHDR type big-endian, and five more bytes complete IHDR's 13 data
// bytes (4 + 4 + 5).
std::string RecordingCanvas::MakePngHeader(int width, int height, const std::string& tag) {
  std::string png(reinterpret_cast<const char*>(kSignature), 8);
  WriteBig(png, 13);
  png += "IHDR";
  WriteBig(png, _dword(width));
  WriteBig(png, _dword(height));
  png += std::string("\x08\x06\x00\x00\x00", 5);
  WriteBig(png, 0); // CRC: not checked here
  return png + tag;
}

int RecordingCanvas::LoadImage(const void* pngBytes, _dword size) {
  const auto* bytes = static_cast<const unsigned char*>(pngBytes);
  // Null, shorter than 33 bytes, a wrong signature or a first chunk that is not IHDR all give 0,
  // and nothing is stored.
  if (bytes == nullptr || size < kHeaderEnd || std::memcmp(bytes, kSignature, 8) != 0 ||
      std::memcmp(bytes + 12, "IHDR", 4) != 0)
    return 0;
  Loaded image;
  // Width sits at offset 16 (8 signature + 4 length + 4 type) and height at 20.
  image.size = {int(ReadBig(bytes + 16)), int(ReadBig(bytes + 20))};
  image.tag.assign(reinterpret_cast<const char*>(bytes) + kHeaderEnd, size - kHeaderEnd);
  mImages.push_back(image);
  // Every call appends, even for identical bytes, so loading one PNG twice gives two handles;
  // ImageTagged then finds the first.
  return int(mImages.size());
}

Size RecordingCanvas::ImageSize(int image) {
  // Handle 0, negative handles and handles past the list give an empty Size.
  return image >= 1 && size_t(image) <= mImages.size() ? mImages[size_t(image) - 1].size : Size{};
}

int RecordingCanvas::ImageTagged(const std::string& tag) const {
  for (size_t i = 0; i < mImages.size(); i++)
    if (mImages[i].tag == tag) return int(i + 1);
  return 0;
}

void RecordingCanvas::DrawImage(int image, const Rect& destination, const Rect* source) {
  DrawCall call;
  call.kind = DrawCall::Image;
  call.image = image;
  call.destination = destination;
  if (source != nullptr) {
    call.hasSource = true;
    call.source = *source;
  }
  calls.push_back(call);
}

void RecordingCanvas::FillRect(const Rect& rect, _dword colour) {
  DrawCall call;
  call.kind = DrawCall::Fill;
  call.destination = rect;
  call.colour = colour;
  calls.push_back(call);
}

void RecordingCanvas::DrawText(const char16_t* text, const Rect& box, const char16_t* face, int size, _dword colour,
                               int alignment) {
  DrawCall call;
  call.kind = DrawCall::Text;
  // Null text or face is stored as an empty string, so assertions never meet a null.
  call.text = text != nullptr ? text : u"";
  call.face = face != nullptr ? face : u"";
  call.destination = box;
  call.size = size;
  call.colour = colour;
  call.alignment = alignment;
  calls.push_back(call);
}

Size RecordingCanvas::MeasureText(const char16_t* text, const char16_t*, int size) {
  // Multiplies before dividing, so 3 characters at size 12 give 3*7*12/13 = 252/13 = 19 wide,
  // truncated, and 12 high.
  return {int(WideLength(text)) * 7 * size / 13, size};
}

} // namespace Zolva::Ui
