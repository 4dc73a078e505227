// Bytes appended at the end of one growing buffer through a pointer: a writer makes room for the
// most a piece can take, writes the piece and moves the end past it, so that a whole export is
// converted without a string per field.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace tf {

class TextBuffer {
 public:
  // At least `most` bytes to write into at the end; the text so far stays.
  char* room(std::size_t most) {
    if (capacity_ - size_ < most) grow(most);
    return data_.get() + size_;
  }
  // The end moved to `end`, inside the room last made: the bytes before it are the text.
  void setEnd(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  // Appends bytes as they are.
  void append(std::string_view text) {
    if (text.empty()) return;
    std::memcpy(room(text.size()), text.data(), text.size());
    size_ += text.size();
  }
  // Drops the text from `size` on.
  void truncate(std::size_t size) { size_ = size; }
  void clear() { size_ = 0; }

  std::size_t size() const { return size_; }
  std::string_view text() const { return {data_.get(), size_}; }
  std::string str() const { return std::string(text()); }

 private:
  void grow(std::size_t most);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tf
