// The --wait SECONDS option of every command that writes tfc1: how long it waits for the screen
// or another command to let go of tfc1's lock before it gives up.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tf {

inline constexpr std::string_view kWaitValueName = "SECONDS";
inline constexpr std::string_view kWaitHelp = "wait up to SECONDS (10; 0: not at all) while tfc1 is in use";
// The longest wait: a day.
inline constexpr int kMostWaitSeconds = 86400;

// How long --wait asks for: kCommandLockWait when it is not given; nothing when its value is not
// a whole number of seconds from 0 to kMostWaitSeconds.
std::optional<std::chrono::milliseconds> lockWaitOf(const std::optional<std::string>& seconds);

// The usage problem of a --wait value that lockWaitOf refuses.
std::string badWaitProblem(const std::string& seconds);

}  // namespace tf
