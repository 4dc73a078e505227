/*
 * Packs a text into one of its forms in the constructor, and unpacks it again in Spelled, through
 * which ordering and printing read it. The tag says which form the raw bytes have, so the copies,
 * moves and comparisons look at it before they touch them. Only the heap form owns memory: it is
 * duplicated by building from the text again, handed over by swapping, and freed in release().
 * Bytes that a form does not use stay zero, which equality relies on.
 */
#include "sync/ident.h"

#include <cstring>
#include <ostream>
#include <utility>

namespace tf {

namespace {

constexpr std::size_t kUuidSize = 36;
// After the UUID's 16 bytes, 7 more fill the 23 of raw_.
constexpr std::size_t kTailMost = 7;
constexpr std::size_t kInlineMost = 23;

bool isDash(std::size_t at) { return at == 8 || at == 13 || at == 18 || at == 23; }

// The value of a hexadecimal digit of one case; -1 for any other character. `capital` is set by
// the first letter and then holds the rest to it.
int digitOf(char c, int& capital) {
  if (c >= '0' && c <= '9') return c - '0';
  const bool small = c >= 'a' && c <= 'f';
  const bool big = c >= 'A' && c <= 'F';
  if (!small && !big) return -1;
  // Mixed case is refused because one flag for the whole UUID could not give it back; such a text
  // goes to the heap.
  if (capital < 0) capital = big ? 1 : 0;
  if (capital != (big ? 1 : 0)) return -1;
  return (small ? c - 'a' : c - 'A') + 10;
}

}  // namespace

Ident::Ident(std::string_view text) {
  if (text.empty()) return;
  if (text.size() <= kInlineMost) {
    std::memcpy(raw_, text.data(), text.size());
    // The length is never 0 here, so only the empty text has tag 0.
    tag_ = static_cast<std::uint8_t>((kInline << 5) | text.size());
    return;
  }
  if (text.size() >= kUuidSize && text.size() <= kUuidSize + kTailMost) {
    unsigned char bytes[16] = {};
    int capital = -1;
    std::size_t nibble = 0;
    bool uuid = true;
    for (std::size_t at = 0; at < kUuidSize && uuid; ++at) {
      if (isDash(at)) {
        uuid = text[at] == '-';
        continue;
      }
      const int digit = digitOf(text[at], capital);
      if (digit < 0) {
        uuid = false;
        break;
      }
      // The first digit of a pair fills the high half: "a7" gives 0xa0, then 0xa7. Dashes do not
      // advance `nibble`, so the digit at 9 is nibble 8, in byte 4.
      bytes[nibble / 2] |= static_cast<unsigned char>(nibble % 2 == 0 ? digit << 4 : digit);
      ++nibble;
    }
    if (uuid) {
      std::memcpy(raw_, bytes, sizeof bytes);
      const std::size_t tail = text.size() - kUuidSize;
      std::memcpy(raw_ + 16, text.data() + kUuidSize, tail);
      // A UUID without letters leaves `capital` at -1 and counts as small, so it too has one form.
      // A small one followed by ".ics" has the tag 32 + 4 = 36.
      tag_ = static_cast<std::uint8_t>(((capital == 1 ? kCapital : kSmall) << 5) | tail);
      return;
    }
  }
  char* heap = new char[text.size()];
  std::memcpy(heap, text.data(), text.size());
  const std::size_t size = text.size();
  // Copied bytewise, since raw_ has no alignment for a pointer or a size.
  std::memcpy(raw_, &heap, sizeof heap);
  std::memcpy(raw_ + 8, &size, sizeof size);
  tag_ = kHeap << 5;
}

Ident::Ident(const Ident& other) {
  if (other.kind() != kHeap) {
    std::memcpy(raw_, other.raw_, sizeof raw_);
    tag_ = other.tag_;
    return;
  }
  Ident copy(std::string_view(other.heapText(), other.heapSize()));
  swap(copy);
}

Ident::Ident(Ident&& other) noexcept {
  std::memcpy(raw_, other.raw_, sizeof raw_);
  tag_ = other.tag_;
  // The source must give up the pointer, or both destructors would free it.
  std::memset(other.raw_, 0, sizeof other.raw_);
  other.tag_ = 0;
}

Ident& Ident::operator=(const Ident& other) {
  if (this != &other) {
    // The copy is made first: if its allocation throws, this value is unchanged. The old text goes
    // with `copy`.
    Ident copy(other);
    swap(copy);
  }
  return *this;
}

Ident& Ident::operator=(Ident&& other) noexcept {
  if (this != &other) {
    release();
    swap(other);
  }
  return *this;
}

Ident::~Ident() { release(); }

void Ident::release() {
  if (kind() == kHeap) delete[] heapText();
  std::memset(raw_, 0, sizeof raw_);
  tag_ = 0;
}

void Ident::swap(Ident& other) noexcept {
  std::swap(raw_, other.raw_);
  std::swap(tag_, other.tag_);
}

char* Ident::heapText() const {
  char* heap = nullptr;
  std::memcpy(&heap, raw_, sizeof heap);
  return heap;
}

std::size_t Ident::heapSize() const {
  std::size_t size = 0;
  std::memcpy(&size, raw_ + 8, sizeof size);
  return size;
}

std::size_t Ident::size() const {
  switch (kind()) {
    case kInline:
      return length();
    case kSmall:
    case kCapital:
      return kUuidSize + length();
    case kHeap:
      return heapSize();
  }
  return 0;
}

bool operator==(const Ident& a, const Ident& b) {
  if (a.tag_ != b.tag_) return false;
  // The whole array is compared, unused zeros included; heap forms hold different pointers for
  // equal texts, so their characters are compared instead.
  if (a.kind() != Ident::kHeap) return std::memcmp(a.raw_, b.raw_, sizeof a.raw_) == 0;
  return std::string_view(a.heapText(), a.heapSize()) == std::string_view(b.heapText(), b.heapSize());
}

std::ostream& operator<<(std::ostream& out, const Ident& ident) { return out << ident.spelled().view(); }

std::strong_ordering operator<=>(const Ident& a, const Ident& b) {
  // Two UUIDs of one case are in the order of their bytes: the dashes stand in the same places,
  // and the digits' characters rise with their values.
  if (a.kind() == b.kind() && (a.kind() == Ident::kSmall || a.kind() == Ident::kCapital)) {
    if (const int bytes = std::memcmp(a.raw_, b.raw_, 16); bytes != 0) return bytes <=> 0;
    return std::string_view(reinterpret_cast<const char*>(a.raw_) + 16, a.length()) <=>
           std::string_view(reinterpret_cast<const char*>(b.raw_) + 16, b.length());
  }
  // The temporary spellings last until the comparison is done.
  return a.spelled().view() <=> b.spelled().view();
}

Spelled::Spelled(const Ident& ident) {
  switch (ident.kind()) {
    case Ident::kInline:
      size_ = ident.length();
      std::memcpy(chars_, ident.raw_, size_);
      return;
    case Ident::kSmall:
    case Ident::kCapital: {
      const char* digits = ident.kind() == Ident::kSmall ? "0123456789abcdef" : "0123456789ABCDEF";
      std::size_t nibble = 0;
      for (std::size_t at = 0; at < kUuidSize; ++at) {
        if (isDash(at)) {
          chars_[at] = '-';
          continue;
        }
        const unsigned char byte = ident.raw_[nibble / 2];
        chars_[at] = digits[nibble % 2 == 0 ? byte >> 4 : byte & 15];
        ++nibble;
      }
      std::memcpy(chars_ + kUuidSize, ident.raw_ + 16, ident.length());
      size_ = kUuidSize + ident.length();
      return;
    }
    case Ident::kHeap:
      // Not copied: the Ident must outlast this value and stay unchanged, unlike in the other
      // forms, whose characters are held here.
      heap_ = ident.heapText();
      size_ = ident.heapSize();
      return;
  }
}

}  // namespace tf
