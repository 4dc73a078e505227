/*
 * Turns the text of --wait into a duration, and words the refusal for text it cannot take.
 */
#include "commands/wait_option.h"

#include <charconv>

#include "cards/card_lock.h"

namespace tf {

std::optional<std::chrono::milliseconds> lockWaitOf(const std::optional<std::string>& seconds) {
  if (!seconds) return kCommandLockWait;
  // from_chars alone would read "5x" as 5 and accept "-3", so anything but digits is refused
  // first.
  if (seconds->empty() || seconds->find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(seconds->data(), seconds->data() + seconds->size(), value);
  // A number too large for int comes back as an error here.
  if (error != std::errc() || value > kMostWaitSeconds) return std::nullopt;
  return std::chrono::seconds{value};
}

std::string badWaitProblem(const std::string& seconds) {
  return "--wait '" + seconds + "' is not a whole number of seconds (0 to " +
         std::to_string(kMostWaitSeconds) + ")";
}

}  // namespace tf
