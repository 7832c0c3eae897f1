#pragma once
// A display for tests that need a window system: an Xvfb of the test's own, started on a
// display number the server picks itself (-displayfd), stopped when the test program ends.
#include <string>

namespace ZolvaTest {

// Starts Xvfb once and initialises GTK on it (or on $DISPLAY when Xvfb is missing). Empty
// when GTK is ready; otherwise why no display could be opened.
const std::string& GtkDisplayProblem();

} // namespace ZolvaTest
