#include "text/text_buffer.h"

#include <algorithm>

namespace tf {

// Doubles the buffer, or more when one piece needs more; the new bytes are not cleared, as every
// writer writes before it moves the end.
void TextBuffer::grow(std::size_t most) {
  const std::size_t capacity = std::max({capacity_ * 2, size_ + most, std::size_t{256}});
  std::unique_ptr<char[]> data(new char[capacity]);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

}  // namespace tf
