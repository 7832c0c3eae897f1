#pragma once
// GDK key symbols and modifier masks in the port's terms.
#include "launcher/ui/Keys.h"

namespace Zolva::Ui {

Key KeyFromGdk(unsigned keyval);
// The key symbol of a key (0 when it has none); for grabbing a hot key on the X server.
unsigned GdkFromKey(Key key);
unsigned ModifiersFromGdk(unsigned state);
unsigned ButtonsFromGdk(unsigned state);

} // namespace Zolva::Ui
