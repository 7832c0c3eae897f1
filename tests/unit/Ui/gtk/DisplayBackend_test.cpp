// Which display backend the client asks GTK for, by the environment it starts in.
#include "launcher/ui/gtk/DisplayBackend.h"

#include <gtest/gtest.h>

#include <string>

namespace ZolvaTest {
namespace {

using Zolva::Ui::ChooseDisplayBackend;

TEST(DisplayBackend, WaylandTakesXWaylandWhenThereIsOneAndSaysWhenThereIsNone) {
  struct Case {
    const char* wayland;
    const char* x11;
    const char* gdkBackend;
    std::string allowed; // "" = GTK's own choice
    bool withoutX11;
  };
  const Case cases[] = {
      {"wayland-0", ":0", nullptr, "x11", false}, // Wayland with XWayland: X11 for hot key and game
      {"wayland-0", nullptr, nullptr, "", true}, // Wayland only
      {"wayland-0", "", nullptr, "", true}, // an empty DISPLAY is none
      {nullptr, ":0", nullptr, "", false}, // plain X11
      {"", ":0", nullptr, "", false}, // an empty WAYLAND_DISPLAY is none
      {nullptr, nullptr, nullptr, "", false}, // no display at all: GTK's start-up says so
      {"wayland-0", ":0", "wayland", "", false}, // the user's choice stands
      {"wayland-0", nullptr, "x11", "", false},
      {"wayland-0", ":0", "", "x11", false}, // an empty GDK_BACKEND chooses nothing
  };
  for (const Case& c : cases) {
    const auto choice = ChooseDisplayBackend(c.wayland, c.x11, c.gdkBackend);
    const std::string where = std::string("WAYLAND_DISPLAY=") + (c.wayland ? c.wayland : "(unset)") +
                              " DISPLAY=" + (c.x11 ? c.x11 : "(unset)") +
                              " GDK_BACKEND=" + (c.gdkBackend ? c.gdkBackend : "(unset)");
    EXPECT_EQ(choice.allowedBackends != nullptr ? choice.allowedBackends : "", c.allowed) << where;
    EXPECT_EQ(choice.withoutX11, c.withoutX11) << where;
  }
}

} // namespace
} // namespace ZolvaTest
