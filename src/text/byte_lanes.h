// Sixteen bytes tested at once: the compiler gives each operation on Lanes as one vector
// instruction, on any processor it builds for.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tf {

inline constexpr std::size_t kLanes = 16;
using Lanes = std::uint8_t __attribute__((vector_size(kLanes)));

inline Lanes loadLanes(const void* bytes) {
  Lanes lanes;
  std::memcpy(&lanes, bytes, kLanes);
  return lanes;
}

inline void storeLanes(void* bytes, Lanes lanes) { std::memcpy(bytes, &lanes, kLanes); }

// A byte in every lane.
inline Lanes everyLane(std::uint8_t byte) { return Lanes{} + byte; }

// Whether any lane of a comparison's result is set.
template <typename Mask>
bool anyLane(Mask mask) {
  std::uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// The first lane of a comparison's result that is set; kLanes when none is. Lane 0 is the byte at
// the lowest address, the low byte of a word on most processors and the high one on the others.
template <typename Mask>
std::size_t firstLane(Mask mask) {
  std::uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  const auto firstIn = [](std::uint64_t half) {
    const int zeros =
        std::endian::native == std::endian::little ? std::countr_zero(half) : std::countl_zero(half);
    return static_cast<std::size_t>(zeros) / 8;
  };
  if (halves[0] != 0) return firstIn(halves[0]);
  if (halves[1] != 0) return 8 + firstIn(halves[1]);
  return kLanes;
}

// A comparison's result as sixteen bits, bit k set when lane k is.
template <typename Mask>
std::uint32_t laneBits(Mask mask) {
  std::uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  if constexpr (std::endian::native == std::endian::little) {
    // The low bit of each byte, gathered into the top byte by one multiplication.
    const auto gather = [](std::uint64_t half) {
      return static_cast<std::uint32_t>(((half & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56);
    };
    return gather(halves[0]) | gather(halves[1]) << 8;
  } else {
    std::uint32_t bits = 0;
    for (std::size_t lane = 0; lane < kLanes; ++lane) bits |= (mask[lane] != 0 ? 1u : 0u) << lane;
    return bits;
  }
}

}  // namespace tf
