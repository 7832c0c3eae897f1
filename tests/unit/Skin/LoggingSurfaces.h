#pragma once
// Frame surfaces for tests: every paint draws into one recording canvas, and the log says which
// surface each paint used ("window", "release", "layered WxH", "compose").
#include "launcher/ui/recording/RecordingCanvas.h"
#include "launcher/window/FrameSkin.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ZolvaTest {

struct LoggingSurfaces : Zolva::IFrameSurfaces {
  Zolva::Ui::ICanvas* WindowCanvas(Zolva::Ui::WindowId) override {
    log.push_back("window");
    return &canvas;
  }
  void ReleaseWindowCanvas(Zolva::Ui::WindowId) override { log.push_back("release"); }
  Zolva::Ui::ICanvas* BeginLayered(Zolva::Ui::WindowId, Zolva::Ui::Size size) override {
    log.push_back("layered " + std::to_string(size.width) + "x" + std::to_string(size.height));
    return &canvas;
  }
  void EndLayered(Zolva::Ui::WindowId) override { log.push_back("compose"); }
  // How many paints went to the window's own surface.
  long WindowPaints() const { return std::count(log.begin(), log.end(), std::string("window")); }

  Zolva::Ui::RecordingCanvas canvas;
  std::vector<std::string> log;
};

} // namespace ZolvaTest
