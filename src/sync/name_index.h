// Names found by name in one flat table of eight bytes a slot: a sync looks up every file of a
// folder of many thousands among as many links, and a node for each name costs more than the
// lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tf {

// `NameOf` gives the name of each index as a string_view, or as a value that converts to one.
template <class NameOf>
class NameIndex {
 public:
  // Indexes the names 0 to count - 1, each given by `nameOf`, which must go on giving the same
  // names while the index is used. Of a name given twice, the first is found; `twice`, when
  // given, gets each later index with the first of its name.
  NameIndex(std::size_t count, NameOf nameOf,
            std::vector<std::pair<std::size_t, std::size_t>>* twice = nullptr)
      : nameOf_(std::move(nameOf)) {
    std::size_t size = 16;
    while (size < count + count / 2) size *= 2;
    slots_.assign(size, 0);
    for (std::size_t k = 0; k < count; ++k) {
      const auto held = nameOf_(k);
      const std::string_view name = held;
      const std::uint64_t tag = tagOf(name);
      std::size_t at = tag & (size - 1);
      std::optional<std::size_t> first;
      for (; slots_[at] != 0 && !first; at = (at + 1) & (size - 1))
        if ((slots_[at] >> 32) == (tag >> 32) && std::string_view(nameOf_(indexIn(slots_[at]))) == name)
          first = indexIn(slots_[at]);
      if (!first) {
        slots_[at] = (tag & ~std::uint64_t{0xFFFFFFFF}) | (k + 1);
      } else if (twice) {
        twice->emplace_back(*first, k);
      }
    }
  }

  // The index of `name`; nothing when it is none of the names.
  std::optional<std::size_t> find(std::string_view name) const {
    const std::uint64_t tag = tagOf(name);
    for (std::size_t at = tag & (slots_.size() - 1); slots_[at] != 0; at = (at + 1) & (slots_.size() - 1))
      if ((slots_[at] >> 32) == (tag >> 32) && std::string_view(nameOf_(indexIn(slots_[at]))) == name)
        return indexIn(slots_[at]);
    return std::nullopt;
  }

 private:
  static std::uint64_t tagOf(std::string_view name) {
    const std::uint64_t hash = std::hash<std::string_view>{}(name);
    return hash ^ (hash >> 29) * 0xBF58476D1CE4E5B9ull;
  }
  static std::size_t indexIn(std::uint64_t slot) { return static_cast<std::size_t>(slot & 0xFFFFFFFF) - 1; }

  NameOf nameOf_;
  std::vector<std::uint64_t> slots_;  // the hash's high half, and the index + 1; 0 is free
};

}  // namespace tf
