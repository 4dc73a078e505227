// Option "T": the cards whose phone-back date has come.
#pragma once

#include "screens/session.h"

namespace tf {

// Shows, in card-number order, every card whose phone-back date is today or earlier.
void PhoneBackList(Session& s);

}  // namespace tf
