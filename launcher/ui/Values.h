#pragma once
// Portable value sets of the port: message boxes, cursors, icons and what a platform can do.
namespace Zolva::Ui {

enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageIcon { None, Information, Question, Warning };
enum class MessageAnswer { Ok, Cancel, Yes, No };

enum class CursorKind { Arrow, Hand };

// Icons by name; each backend maps them to its own resource or theme icon.
enum class IconName { Program };

// What the window system can do; the shell does the closest honest thing when one is missing.
struct Capabilities {
  bool trayIcon = true;
  bool globalHotKey = true;
  bool windowPositioning = true; // windows go where they are put (not so under some desktops)
  bool perPixelAlpha = true; // layered windows composed with their alpha
};

} // namespace Zolva::Ui
