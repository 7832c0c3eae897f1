// zolva: the shell's start-up, stage loop and shutdown on the GTK backend.
#include "ClientCommandLine.h"
#include "ClientFolders.h"
#include "launcher/Shell.h"
#include "launcher/ui/gtk/DisplayBackend.h"
#include "launcher/ui/gtk/GtkUi.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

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
  Zolva::Array<Zolva::WString> arguments;
  for (int i = 1; i < argc; i++) arguments.Add(Zolva::WString::FromUtf8(argv[i]));
  const Zolva::ClientCommand command = Zolva::ParseClientArguments(arguments);
  if (command.help) {
    std::fputs(Zolva::ClientUsage().ToUtf8().c_str(), stdout);
    return 0;
  }
  if (!command.error.IsEmpty()) {
    std::fputs(command.error.ToUtf8().c_str(), stderr);
    return Zolva::kClientUsageError;
  }
  if (!OpenDisplay(argc, argv)) {
    std::fprintf(stderr, "zolva: cannot open the display (is DISPLAY set?)\n");
    return 1;
  }
  const Zolva::WString profile = Zolva::ClientProfileDirectory();
  Zolva::WString error;
  if (!Zolva::PrepareClientProfile(profile, error)) {
    std::fputs(error.ToUtf8().c_str(), stderr);
    return 1;
  }
  if (!command.scriptDirectory.IsEmpty() && !Zolva::EnterScriptDirectory(command.scriptDirectory, error)) {
    std::fputs(error.ToUtf8().c_str(), stderr);
    return Zolva::kClientUsageError;
  }
  Zolva::Ui::GtkUi ui;
  // Pages keep their cookies and site data with the profile, so a player stays logged in.
  ui.SetPageDataFolder(profile.ToUtf8() + "/web");
  Zolva::Shell* shell = Zolva::CreateShell(ui);
  if (shell == nullptr) return 1;
  std::error_code failure;
  shell->options.commandLine = command.scriptCommandLine;
  shell->options.modulePath =
      Zolva::WString::FromUtf8(std::filesystem::canonical("/proc/self/exe", failure).string().c_str());
  shell->options.useEmbeddedScripts = command.scriptDirectory.IsEmpty();
  shell->options.profileDirectory = profile;
  const int code = Zolva::RunShell(*shell);
  Zolva::DestroyShell();
  return code;
}
