// Find, alter and view all.
#pragma once

#include "screens/session.h"

namespace tf {

// Options "F" and "V": menuOption "V" walks the letters A to Z, anything else asks for a letter.
void FindViewScreen(Session& s);

}  // namespace tf
