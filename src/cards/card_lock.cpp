/*
 * Polls a lock through a callback until it is taken or a deadline passes.
 */
#include "cards/card_lock.h"

#include <algorithm>
#include <thread>

namespace tf {

bool lockBefore(const std::function<bool()>& tryLock, std::chrono::steady_clock::time_point deadline) {
  std::chrono::milliseconds sleep = kFirstLockSleep;
  while (!tryLock()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    // Cut to the time left, so one last try follows as the deadline passes.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(sleep, deadline - now));
    sleep = std::min(sleep * 2, kLongestLockSleep);
  }
  return true;
}

}  // namespace tf
