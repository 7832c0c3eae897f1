#pragma once
// Which of GTK's display backends the client asks for. The global hot key and the game window
// (an X11 window the loader plug-in draws into) need X11: under Wayland the client takes
// XWayland when it is there. Pure logic over the environment, so it can be checked anywhere.
namespace Zolva::Ui {

struct DisplayBackendChoice {
  const char* allowedBackends = nullptr; // for gdk_set_allowed_backends; null: GTK's own choice
  bool withoutX11 = false; // no X11 to be had: hot key and game window will be missing
};

// The values of WAYLAND_DISPLAY, DISPLAY and GDK_BACKEND (null or empty when unset).
DisplayBackendChoice ChooseDisplayBackend(const char* waylandDisplay, const char* x11Display, const char* gdkBackend);

} // namespace Zolva::Ui
