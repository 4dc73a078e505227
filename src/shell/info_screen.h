// The information screen of option "I = Info".
#pragma once

#include "console/console.h"

namespace tf {

// Shows the information screen, waits for any key and clears the screen again.
void InfoScreen(Console& console);

}  // namespace tf
