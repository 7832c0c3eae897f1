#pragma once
// A recording canvas and a painter whose images come from a table of made-up PNG headers, so
// tests choose image sizes freely and can tell which image was drawn.
#include "Common/MemoryBlock.h"
#include "launcher/skin/SkinPainter.h"
#include "launcher/ui/recording/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

class SkinFixture : public ::testing::Test {
protected:
  SkinFixture()
      : painter(canvas, [this](const Zolva::WString& name, Zolva::MemoryBlock& bytes) {
          auto found = images.find(Key(name));
          if (found == images.end()) return false;
          bytes.Assign(found->second.data(), Zolva::_dword(found->second.size()), true);
          return true;
        }) {}

  static std::string Key(const Zolva::WString& name) {
    std::string key = name.ToUtf8();
    for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    return key;
  }
  void AddImage(const char16_t* name, int width, int height) {
    const std::string key = Key(name);
    images[key] = Zolva::Ui::RecordingCanvas::MakePngHeader(width, height, key);
  }
  static Zolva::SkinImage Image(const char16_t* name) {
    Zolva::SkinImage image;
    image.name = name;
    image.present = true;
    return image;
  }
  // The canvas image of a table entry (loading it through the painter when needed).
  int ImageId(const char* name) { return painter.Image(Image(Zolva::WString::FromUtf8(name).CStr())); }

  Zolva::Ui::RecordingCanvas canvas;
  Zolva::SkinPainter painter;
  std::map<std::string, std::string> images;
};
