// How a command waits for tfc1's lock: the screen refuses a second copy at once, but a command
// run from cron or a script waits a short while for the screen or another command to let go
// before it gives up, trying the lock again after short sleeps that grow, never spinning.
#pragma once

#include <chrono>
#include <functional>

#include "os/file_error.h"

namespace tf {

// How long a command waits for tfc1's lock unless told otherwise.
inline constexpr std::chrono::milliseconds kCommandLockWait{10000};

// The sleeps between two tries of the lock: the first, doubled after each try up to the longest.
inline constexpr std::chrono::milliseconds kFirstLockSleep{10};
inline constexpr std::chrono::milliseconds kLongestLockSleep{200};

// A command's wait for tfc1's lock ran out: the screen or another command holds it.
class CardFileBusy : public FileError {
 public:
  CardFileBusy() : FileError("tfc1 is in use by the screen or another command") {}
};

// Tries the lock with `tryLock` (true: taken, false: held by another; any other failure it
// throws), again after each sleep until `deadline` on the monotonic clock has passed; whether it
// was taken. A deadline already passed tries once and never sleeps.
bool lockBefore(const std::function<bool()>& tryLock, std::chrono::steady_clock::time_point deadline);

}  // namespace tf
