// Two vectors of a sync's links made one, in a new order, without a copy of either: a state of
// many thousands of links is the largest thing a sync holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tf {

// The items `placeOf` names, in its order, moved within the larger of `first` and `second`: the
// smaller is moved onto the end of the larger, then each item kept is moved to its place along the
// cycles of the permutation; the rest are dropped. `placeOf(i)` gives the i-th item kept, of
// `count`: whether it is of `second`, and its place there (else in `first`). Both are left empty.
template <class T, class PlaceOf>
std::vector<T> joinedInOrder(std::vector<T>& first, std::vector<T>& second, std::size_t count,
                             PlaceOf placeOf) {
  const bool intoSecond = second.size() > first.size();
  std::vector<T>& base = intoSecond ? second : first;
  std::vector<T>& other = intoSecond ? first : second;
  const std::size_t offset = base.size();  // where the other's items then are
  base.reserve(base.size() + other.size());
  for (T& item : other) base.push_back(std::move(item));
  other = {};
  constexpr std::uint32_t kNotKept = 0xFFFFFFFF;
  std::vector<std::uint32_t> to(base.size(), kNotKept);  // by item: its place in the result
  for (std::size_t i = 0; i < count; ++i) {
    const auto [ofSecond, at] = placeOf(i);
    to[at + (ofSecond != intoSecond ? offset : 0)] = static_cast<std::uint32_t>(i);
  }
  for (std::size_t j = 0; j < base.size(); ++j) {
    while (to[j] != kNotKept && to[j] != j) {
      const std::uint32_t t = to[j];
      std::swap(base[j], base[t]);
      std::swap(to[j], to[t]);
    }
  }
  base.resize(count);
  return std::move(base);
}

}  // namespace tf
