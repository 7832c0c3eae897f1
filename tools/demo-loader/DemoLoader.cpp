// The demo loader plug-in: honours the host's calling order, draws a small scene of what it got
// and keeps a record of every call for the host's tests (read through ZolvaDemoRecord).
#define ZOLVA_LOADER_PLUGIN
#include "DemoRecord.h"

#include <cstdio>

namespace DemoLoader {

namespace {
// Text of every recorded call since the last create. RecordText hands out a pointer into it, which
// lasts only until the next Record or ClearRecord.
std::string gRecord;

// Lower-case hex without a prefix: 0x1a2b gives "1a2b".
std::string Hex(std::uintmax_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%jx", value);
  return text;
}
} // namespace

Scene& CurrentScene() {
  // A single function-local scene shared by every export; create resets it by assignment.
  static Scene scene;
  return scene;
}

void Record(const std::string& line) { gRecord += line + "\n"; }
void ClearRecord() { gRecord.clear(); }

// Converts UTF-16 to UTF-8, turning null into "(null)". A high surrogate followed by a low one is
// combined: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80. A
// surrogate without its partner is written as three bytes.
std::string Utf8(const ZolvaChar* text) {
  std::string out;
  if (text == nullptr) return "(null)";
  for (; *text != 0; ++text) {
    std::uint32_t c = std::uint16_t(*text);
    if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (std::uint16_t(*++text) - 0xDC00);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F)), out += char(0x80 | ((c >> 6) & 0x3F)),
          out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

const char* RecordText() { return gRecord.c_str(); }

} // namespace DemoLoader

using namespace DemoLoader;

extern "C" {

int ZOLVA_LOADER_CALL _ZolvaCreate(ZolvaWindow window, const ZolvaChar* first, const ZolvaChar* second,
                                   const ZolvaChar* third, int flags) {
  // The record and scene are reset before anything is recorded, so the record always begins with
  // this create line.
  ClearRecord();
  CurrentScene() = Scene{};
  CurrentScene().window = window;
  Record("create " + Hex(std::uintptr_t(window)) + " [" + Utf8(first) + "] [" + Utf8(second) + "] [" + Utf8(third) +
         "] " + std::to_string(flags));
#ifdef ZOLVA_DEMO_CREATE_FAILS
  return 0;
#else
  OpenCanvas(window);
  return 1;
#endif
}

int ZOLVA_LOADER_CALL _ZolvaSetup(const ZolvaChar* name, const ZolvaChar* value) {
  std::string pair = Utf8(name) + "=" + Utf8(value);
  CurrentScene().params.push_back(pair);
  Record("setup " + pair);
  return 1;
}

int ZOLVA_LOADER_CALL _ZolvaUpdate(ZolvaWindow window, unsigned int elapsedMs) {
  // Updates leave no line in the record; clock is unsigned and wraps.
  CurrentScene().clock += elapsedMs;
  return 1; // a frame is ready every pass
}

int ZOLVA_LOADER_CALL _ZolvaRender(ZolvaWindow window) {
  Scene& scene = CurrentScene();
  ++scene.frames;
  DrawScene(scene);
  // The render after a refresh still draws white, and only then clears the flag.
  scene.refreshed = false;
  return 1;
}

int ZOLVA_LOADER_CALL _ZolvaMessage(ZolvaWindow window, unsigned int message, ZolvaFirstParam first,
                                    ZolvaSecondParam second) {
  Scene& scene = CurrentScene();
  Record("message " + std::to_string(message) + " " + std::to_string(first) + " " + std::to_string(second));
  switch (message) {
    case ZOLVA_WM_LBUTTONDOWN:
      // x is in the low 16 bits of second and y in the high 16 bits. Both pass through int16 so
      // the sign is kept: 0xFFFF gives -1.
      scene.clickX = int(std::int16_t(second & 0xFFFF));
      scene.clickY = int(std::int16_t((second >> 16) & 0xFFFF));
      return 1;
    case ZOLVA_WM_KEYDOWN:
      scene.lastKey = unsigned(first);
      return 1;
    case ZOLVA_MSG_GAMEREFRESH:
      scene.refreshed = true;
      DrawScene(scene);
      return 1;
    // Messages not handled are still recorded, but they return 0.
    default:
      return 0;
  }
}

#ifndef ZOLVA_DEMO_OMIT_DELETE
int ZOLVA_LOADER_CALL _ZolvaDelete(ZolvaWindow window) {
  Record("delete " + Hex(std::uintptr_t(window)));
  CloseCanvas();
  return 1;
}
#endif

int ZOLVA_LOADER_CALL _ZolvaProgress(void) { return 100; }

// For tests: every call so far since the last create, one line each.
ZOLVA_LOADER_EXPORT const char* ZOLVA_LOADER_CALL ZolvaDemoRecord(void) { return RecordText(); }
// For tests and benchmarks: frames rendered since the last create.
ZOLVA_LOADER_EXPORT unsigned int ZOLVA_LOADER_CALL ZolvaDemoFrames(void) { return CurrentScene().frames; }

} // extern "C"
