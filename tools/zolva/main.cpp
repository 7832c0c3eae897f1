// zolva: the shell's start-up, stage loop and shutdown on the GTK backend.
#include "launcher/Shell.h"
#include "launcher/ui/gtk/DisplayBackend.h"
#include "launcher/ui/gtk/GtkUi.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The profile under the user's data folder ($XDG_DATA_HOME, else ~/.local/share).
std::filesystem::path ProfileDirectory() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
    return std::filesystem::path(data) / "zolva";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : "/tmp") / ".local" / "share" / "zolva";
}

Zolva::WString Text(const std::string& utf8) { return Zolva::WString::FromUtf8(utf8.c_str()); }

// Opens the display. Under Wayland the client takes XWayland when there is one, since the
// global hot key and the game window are X11's; without X11 it says what is missing and runs on.
bool OpenDisplay(int& argc, char**& argv) {
  const Zolva::Ui::DisplayBackendChoice choice = Zolva::Ui::ChooseDisplayBackend(
      std::getenv("WAYLAND_DISPLAY"), std::getenv("DISPLAY"), std::getenv("GDK_BACKEND"));
  if (choice.allowedBackends != nullptr) gdk_set_allowed_backends(choice.allowedBackends);
  if (!gtk_init_check(&argc, &argv)) return false;
  if (!GDK_IS_X11_DISPLAY(gdk_display_get_default()))
    std::fprintf(stderr, "zolva: no X11 display%s: no global hot key (boss key) and no game window\n",
                 choice.withoutX11 ? " (Wayland only)" : "");
  return true;
}

} // namespace

int main(int argc, char** argv) {
  std::string commandLine, scriptDir;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf(
          "usage: zolva [--script-dir DIR] [arguments for the launcher script]\n"
          "Runs the game client with its built-in skin and launcher script.\n"
          "  --script-dir DIR  run launcher.lua (and config.lua) from DIR instead of the built-in ones\n");
      return 0;
    }
    if (std::strcmp(argv[i], "--script-dir") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "zolva: --script-dir needs a folder\n");
        return 2;
      }
      scriptDir = argv[++i];
      continue;
    }
    commandLine += (commandLine.empty() ? "" : " ") + std::string(argv[i]);
  }
  if (!OpenDisplay(argc, argv)) {
    std::fprintf(stderr, "zolva: cannot open the display (is DISPLAY set?)\n");
    return 1;
  }
  const std::filesystem::path profile = ProfileDirectory();
  std::error_code error;
  std::filesystem::create_directories(profile, error);
  if (error) {
    std::fprintf(stderr, "zolva: cannot create %s: %s\n", profile.c_str(), error.message().c_str());
    return 1;
  }
  if (!scriptDir.empty()) {
    // The scripts are read from the current folder when they are not the built-in ones.
    std::filesystem::current_path(scriptDir, error);
    if (error || !std::filesystem::exists("launcher.lua")) {
      std::fprintf(stderr, "zolva: no launcher.lua in %s\n", scriptDir.c_str());
      return 2;
    }
  }
  Zolva::Ui::GtkUi ui;
  // Pages keep their cookies and site data with the profile, so a player stays logged in.
  ui.SetPageDataFolder((profile / "web").string());
  Zolva::Shell* shell = Zolva::CreateShell(ui);
  if (shell == nullptr) return 1;
  shell->options.commandLine = Text(commandLine);
  shell->options.modulePath = Text(std::filesystem::canonical("/proc/self/exe", error).string());
  shell->options.useEmbeddedScripts = scriptDir.empty();
  shell->options.profileDirectory = Text(profile.string());
  const int code = Zolva::RunShell(*shell);
  Zolva::DestroyShell();
  return code;
}
