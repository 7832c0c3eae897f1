#pragma once
// What the demo plug-in has been given, kept as text so a test (or a person) can read it back.
#include "ZolvaLoader.h"

#include <string>
#include <vector>

namespace DemoLoader {

struct Scene {
  ZolvaWindow window = nullptr;
  std::vector<std::string> params; // "name=value" in the order received
  unsigned int frames = 0; // renders since create
  unsigned int clock = 0; // milliseconds summed from the updates
  int clickX = -1, clickY = -1; // last left click
  unsigned int lastKey = 0;
  bool refreshed = false; // MSG_GAMEREFRESH seen since the last render
};

Scene& CurrentScene();
// Appends one line to the record.
void Record(const std::string& line);
void ClearRecord();
std::string Utf8(const ZolvaChar* text);

// The platform's drawing; a window it cannot draw into is left alone.
void OpenCanvas(ZolvaWindow window);
void DrawScene(const Scene& scene);
void CloseCanvas();

} // namespace DemoLoader
