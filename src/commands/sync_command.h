// `telefiler sync DIR`: the cards kept in step, both ways, with a folder of vCards.
#pragma once

#include "commands/arguments.h"

namespace tf {

int RunSync(const Arguments& arguments, CommandIo& io);

}  // namespace tf
