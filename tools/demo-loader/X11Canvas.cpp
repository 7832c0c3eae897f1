// Drawing into the host's X11 game window with Xlib. The plug-in opens its own display
// connection; the host's toolkit keeps its own.
#include "DemoRecord.h"

#include <X11/Xlib.h>

namespace DemoLoader {

namespace {
Display* gDisplay = nullptr;
GC gContext = nullptr;
::Window gWindow = 0;

// Xlib's default error handler ends the process; a window id that is wrong or already gone
// must only stop the drawing. The handler is the process's, so it is set just around our calls.
bool gFailed = false;
int NoteError(Display*, XErrorEvent*) {
  gFailed = true;
  return 0;
}
class ErrorTrap {
public:
  ErrorTrap() : mPrevious(XSetErrorHandler(NoteError)) { gFailed = false; }
  ~ErrorTrap() { XSetErrorHandler(mPrevious); }
  // Waits for the server's answers to everything sent so far; true when none was an error.
  bool Succeeded() {
    XSync(gDisplay, False);
    return !gFailed;
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
  XErrorHandler mPrevious;
};

void Text(int x, int y, const std::string& text) {
  XDrawString(gDisplay, gWindow, gContext, x, y, text.c_str(), int(text.size()));
}
} // namespace

void OpenCanvas(ZolvaWindow window) {
  CloseCanvas();
  if (window == nullptr) return;
  gDisplay = XOpenDisplay(nullptr);
  if (gDisplay == nullptr) return;
  gWindow = ::Window(reinterpret_cast<std::uintptr_t>(window));
  ErrorTrap trap;
  XWindowAttributes attributes;
  bool exists = XGetWindowAttributes(gDisplay, gWindow, &attributes) != 0;
  if (exists) gContext = XCreateGC(gDisplay, gWindow, 0, nullptr);
  if (!trap.Succeeded() || !exists) CloseCanvas();
}

void DrawScene(const Scene& scene) {
  if (gDisplay == nullptr) return;
  ErrorTrap trap;
  XWindowAttributes size;
  if (!XGetWindowAttributes(gDisplay, gWindow, &size)) {
    trap.Succeeded();
    return;
  }
  // A slow colour cycle shows the frames arriving; a refresh flashes white once.
  unsigned int phase = (scene.clock / 20) % 256;
  XSetForeground(gDisplay, gContext, scene.refreshed ? 0xFFFFFFul : (0x102040ul + phase));
  XFillRectangle(gDisplay, gWindow, gContext, 0, 0, unsigned(size.width), unsigned(size.height));
  // A square that travels along the top edge.
  XSetForeground(gDisplay, gContext, 0xF0C020ul);
  int travel = size.width > 40 ? int(scene.clock / 5 % unsigned(size.width - 40)) : 0;
  XFillRectangle(gDisplay, gWindow, gContext, travel, 8, 32, 32);
  XSetForeground(gDisplay, gContext, 0xFFFFFFul);
  int y = 64;
  Text(16, y, "Zolva demo loader - frame " + std::to_string(scene.frames));
  for (const std::string& param : scene.params) Text(16, y += 16, param);
  if (scene.lastKey != 0) Text(16, y += 24, "key " + std::to_string(scene.lastKey));
  if (scene.clickX >= 0) {
    XSetForeground(gDisplay, gContext, 0x40E040ul);
    XFillArc(gDisplay, gWindow, gContext, scene.clickX - 8, scene.clickY - 8, 16, 16, 0, 360 * 64);
  }
  trap.Succeeded();
}

void CloseCanvas() {
  if (gDisplay == nullptr) return;
  if (gContext != nullptr) {
    ErrorTrap trap;
    XFreeGC(gDisplay, gContext);
    trap.Succeeded();
  }
  XCloseDisplay(gDisplay);
  gDisplay = nullptr;
  gContext = nullptr;
  gWindow = 0;
}

} // namespace DemoLoader
