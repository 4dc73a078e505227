// Option "D": delete cards by the first letter of their company.
#pragma once

#include "screens/session.h"

namespace tf {

// Shows each card of a letter with "Delete This Record Y/N : " and removes the chosen ones.
void DeleteScreen(Session& s);

}  // namespace tf
