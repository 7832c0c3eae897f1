// Drawing into the host's game window with GDI.
#include "DemoRecord.h"

#include <windows.h>

namespace DemoLoader {

namespace {
// Set by OpenCanvas; null makes every DrawScene return at once.
HWND gWindow = nullptr;

void Text(HDC dc, int x, int y, const std::string& text) {
  // The first call measures the UTF-16 length and the second fills a buffer of exactly that size.
  int units = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0);
  std::wstring wide(std::size_t(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), wide.data(), units);
  TextOutW(dc, x, y, wide.c_str(), units);
}

void Fill(HDC dc, const RECT& area, COLORREF colour) {
  // A brush is created and deleted on every fill, so no GDI object outlives the call.
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}
} // namespace

// A handle that is not a live window leaves the canvas closed.
void OpenCanvas(ZolvaWindow window) { gWindow = IsWindow(HWND(window)) ? HWND(window) : nullptr; }

void DrawScene(const Scene& scene) {
  if (gWindow == nullptr) return;
  RECT client;
  if (!GetClientRect(gWindow, &client)) return;
  HDC dc = GetDC(gWindow);
  if (dc == nullptr) return;
  // A slow colour cycle shows the frames arriving; a refresh flashes white once.
  BYTE phase = BYTE((scene.clock / 20) % 256);
  Fill(dc, client, scene.refreshed ? RGB(255, 255, 255) : RGB(0x40, 0x20, phase));
  int width = int(client.right - client.left);
  // The square moves one pixel per 5 ms and wraps within width - 40. With width 200 and clock
  // 1000, travel is 200 % 160 = 40.
  int travel = width > 40 ? int(scene.clock / 5 % unsigned(width - 40)) : 0;
  Fill(dc, RECT{travel, 8, travel + 32, 40}, RGB(0x20, 0xC0, 0xF0));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  int y = 56;
  Text(dc, 16, y, "Zolva demo loader - frame " + std::to_string(scene.frames));
  // y is advanced before each line, so the parameters start 16 pixels below the title.
  for (const std::string& param : scene.params) Text(dc, 16, y += 16, param);
  if (scene.lastKey != 0) Text(dc, 16, y += 24, "key " + std::to_string(scene.lastKey));
  if (scene.clickX >= 0)
    Fill(dc, RECT{scene.clickX - 8, scene.clickY - 8, scene.clickX + 8, scene.clickY + 8}, RGB(0x40, 0xE0, 0x40));
  ReleaseDC(gWindow, dc);
}

void CloseCanvas() { gWindow = nullptr; }

} // namespace DemoLoader
