#pragma once
// GDK key symbols and modifier masks in the port's terms.
#include "launcher/ui/Keys.h"

namespace Zolva::Ui {

Key KeyFromGdk(unsigned keyval);
unsigned ModifiersFromGdk(unsigned state);
unsigned ButtonsFromGdk(unsigned state);

} // namespace Zolva::Ui
