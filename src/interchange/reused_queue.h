// A queue of records whose slots are used again and again: a record taken leaves the taker's old one
// in its place, so that a reader that passes the same record each time makes no new strings.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace tf {

template <typename Record>
class ReusedQueue {
 public:
  // A slot at the back, holding whatever it held before: the caller fills every part of it.
  Record& push() {
    if (ready_ == slots_.size()) slots_.emplace_back();
    return slots_[ready_++];
  }
  // Swaps the front record into `record`; false when none is ready.
  bool pop(Record& record) {
    if (taken_ == ready_) return false;
    std::swap(record, slots_[taken_++]);
    if (taken_ == ready_) taken_ = ready_ = 0;
    return true;
  }
  // Takes the front record where it lies, with no copy; nothing when none is ready. It holds
  // what it holds until the next push.
  const Record* take() {
    if (taken_ == ready_) return nullptr;
    const Record* record = &slots_[taken_++];
    if (taken_ == ready_) taken_ = ready_ = 0;
    return record;
  }
  bool empty() const { return taken_ == ready_; }
  void clear() { taken_ = ready_ = 0; }

 private:
  std::vector<Record> slots_;
  std::size_t taken_ = 0;
  std::size_t ready_ = 0;
};

}  // namespace tf
