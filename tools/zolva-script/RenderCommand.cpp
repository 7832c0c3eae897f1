// zolva-script render: runs the scripts as `run` does, then paints a frame window or the main
// window's custom non-client area through the software canvas into a PNG, so the skin a script
// declares can be looked at without a display.
#include "RenderCommand.h"
#include "RunCommand.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifdef ZOLVA_HAVE_CAIRO_CANVAS
#include "launcher/ui/cairo/CairoCanvas.h"
#include "launcher/window/FrameSkin.h"
#include "launcher/window/MainWindowProc.h"

#include <memory>
#endif

using namespace Zolva;

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: zolva-script render [--frame N | --main-window WxH [--maximized]] [--hover X,Y]\n"
               "                           [--backdrop RRGGBB] --out FILE.png [run options]\n");
  PrintRunOptions();
  return 2;
}

struct RenderOptions {
  int frame = -1;
  int width = 0, height = 0; // --main-window
  bool maximized = false;
  bool hover = false;
  int hoverX = 0, hoverY = 0;
  bool backdrop = false;
  _dword backdropColour = 0;
  std::string out;
};

} // namespace

#ifdef ZOLVA_HAVE_CAIRO_CANVAS
namespace {

// The desktop a see-through frame is shown over, when one was asked for.
bool Save(const Ui::CairoCanvas& picture, const RenderOptions& options) {
  bool saved;
  if (options.backdrop) {
    Ui::CairoCanvas desktop(picture.Width(), picture.Height());
    desktop.FillRect({0, 0, picture.Width(), picture.Height()}, options.backdropColour);
    desktop.Compose(picture, 0, 0);
    saved = desktop.SavePng(options.out.c_str());
  } else {
    saved = picture.SavePng(options.out.c_str());
  }
  if (!saved) std::fprintf(stderr, "zolva-script: cannot write %s\n", options.out.c_str());
  return saved;
}

bool RenderFrame(RunSession& session, const RenderOptions& options) {
  FrameWindow* frame = session.shell->launcher.Frame(_dword(options.frame));
  if (frame == nullptr) {
    std::fprintf(stderr, "zolva-script: the scripts made no frame %d\n", options.frame);
    return false;
  }
  const Ui::Rect client = session.ui.GetClientRect(frame->window);
  const Ui::Size size{client.Width(), client.Height()};
  if (size.width <= 0 || size.height <= 0) {
    std::fprintf(stderr, "zolva-script: frame %d has no area\n", options.frame);
    return false;
  }
  // The pointer goes where a player's would: the frame's own mouse handling sets the states.
  if (options.hover) session.ui.MouseMove(frame->window, options.hoverX, options.hoverY);
  // One paint pass of the frame's model, on a transparent surface of the window's size.
  Ui::CairoCanvas canvas(size.width, size.height);
  session.ui.PaintInto(frame->window, canvas);
  return Save(canvas, options);
}

// A desktop at 96 dots per inch puts a maximised window's frame off screen: 8 pixels for a
// sizing frame, 3 for a dialog frame; the title bar starts that far below the window's top.
constexpr int kSizingFrame = 8, kDialogFrame = 3;
constexpr _dword kClientColour = 0x000000; // the game's area, empty before the game draws

// The main window's own model paints a window of the size on the headless window system.
bool RenderMainWindow(RunSession& session, const RenderOptions& options) {
  MainWindow& window = session.shell->mainWindow;
  if (!window.CustomTitleBar())
    std::fprintf(stderr, "zolva-script: the scripts set no custom title bar; only the client area is drawn\n");
  Ui::FakeUi& ui = session.ui;
  const int frame = window.resizable ? kSizingFrame : kDialogFrame;
  ui.overhang = {frame, frame, frame, frame};
  // The picture is what the screen shows: a maximised window reaches past it by its frame.
  ui.workArea = {0, 0, options.width, options.height};
  MainWindowProcedure procedure(ui, window, session.shell->launcher.title);
  Ui::WindowSpec spec;
  spec.windowClass = Ui::WindowClass::Main;
  spec.kind = Ui::WindowKind::Overlapped;
  spec.rect = {0, 0, options.width, options.height};
  spec.handler = &procedure;
  window.window = ui.CreateWindow(spec);
  ui.Show(window.window, options.maximized ? Ui::ShowMode::ShowMaximized : Ui::ShowMode::Show);
  const Ui::Rect outer = ui.GetWindowRect(window.window);
  const int w = outer.Width(), h = outer.Height();
  Ui::CairoCanvas canvas(w, h);
  canvas.FillRect({0, 0, w, h}, kClientColour);
  // The first pass lays the items out; the hover then finds them where they are drawn.
  ui.PaintInto(window.window, canvas);
  if (options.hover) {
    ui.MouseMove(window.window, options.hoverX - outer.left, options.hoverY - outer.top);
    canvas.FillRect({0, 0, w, h}, kClientColour);
    ui.PaintInto(window.window, canvas);
  }
  ui.DestroyWindow(window.window);
  window.window = Ui::kNoWindow;
  Ui::CairoCanvas picture(options.width, options.height);
  picture.Compose(canvas, outer.left, outer.top);
  return Save(picture, options);
}

} // namespace
#endif

int RenderCommand(int argc, char** argv) {
  RenderOptions options;
  RunOptions runOptions;
  bool mainWindow = false;
  for (int i = 0; i < argc; i++) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--frame" && hasValue) {
      if (std::sscanf(argv[++i], "%d", &options.frame) != 1 || options.frame < 0) return Usage();
    } else if (arg == "--main-window" && hasValue) {
      if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2 || options.width <= 0 ||
          options.height <= 0 || options.width > 16384 || options.height > 16384)
        return Usage();
      mainWindow = true;
    } else if (arg == "--maximized") {
      options.maximized = true;
    } else if (arg == "--hover" && hasValue) {
      if (std::sscanf(argv[++i], "%d,%d", &options.hoverX, &options.hoverY) != 2) return Usage();
      options.hover = true;
    } else if (arg == "--backdrop" && hasValue) {
      unsigned colour = 0;
      if (std::sscanf(argv[++i], "%x", &colour) != 1) return Usage();
      options.backdrop = true;
      options.backdropColour = colour & 0xFFFFFF;
    } else if (arg == "--out" && hasValue) {
      options.out = argv[++i];
    } else if (!ParseRunOption(argc, argv, i, runOptions)) {
      return Usage();
    }
  }
  if (options.out.empty() || mainWindow == (options.frame >= 0) || (options.maximized && !mainWindow)) return Usage();
#ifndef ZOLVA_HAVE_CAIRO_CANVAS
  std::fprintf(stderr,
               "zolva-script: render is not available in this build (it needs the cairo "
               "software canvas of the Linux build)\n");
  return 1;
#else
  RunSession session(runOptions);
  if (!session.Start()) {
    for (const std::string& line : session.Log()) std::fprintf(stderr, "%s\n", line.c_str());
    std::fprintf(stderr, "zolva-script: the scripts failed; nothing rendered\n");
    return 1;
  }
  const bool rendered = mainWindow ? RenderMainWindow(session, options) : RenderFrame(session, options);
  if (!rendered) return 1;
  std::printf("%s\n", options.out.c_str());
  return 0;
#endif
}
