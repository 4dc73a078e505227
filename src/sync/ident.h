// A UID or a file's name as a sync's state holds one for every card and to-do: in 24 bytes and,
// most often, nothing on the heap. A UUID in its usual spelling (36 hexadecimal digits and dashes,
// its letters all small or all capital), with up to seven characters after it (".ics"), is kept
// as its 16 bytes; a text of up to 23 characters in place; any other on the heap. Each text has
// one form, so two are equal exactly when their forms are.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tf {

class Ident;

// An Ident's text spelled out, held by this value: a view of it lasts only as long as the value.
class Spelled {
 public:
  explicit Spelled(const Ident& ident);
  // A text held elsewhere, which must outlast this value.
  explicit Spelled(std::string_view text) : heap_(text.data()), size_(text.size()) {}
  explicit Spelled(const std::string& text) : Spelled(std::string_view(text)) {}
  bool empty() const { return size_ == 0; }
  std::string_view view() const {
    return heap_ ? std::string_view(heap_, size_) : std::string_view(chars_, size_);
  }
  operator std::string_view() const { return view(); }
  friend bool operator==(const Spelled& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const Spelled& a, const Spelled& b) { return a.view() == b.view(); }
  friend auto operator<=>(const Spelled& a, const Spelled& b) { return a.view() <=> b.view(); }
  friend auto operator<=>(const Spelled& a, std::string_view b) { return a.view() <=> b; }

 private:
  const char* heap_ = nullptr;  // the text, when it is not spelled out here
  std::size_t size_ = 0;
  char chars_[44];
};

class Ident {
 public:
  Ident() = default;
  Ident(std::string_view text);                                      // NOLINT: a text is an Ident
  Ident(const std::string& text) : Ident(std::string_view(text)) {}  // NOLINT
  Ident(const char* text) : Ident(std::string_view(text)) {}         // NOLINT
  Ident(const Spelled& text) : Ident(text.view()) {}                 // NOLINT
  Ident(const Ident& other);
  Ident(Ident&& other) noexcept;
  Ident& operator=(const Ident& other);
  Ident& operator=(Ident&& other) noexcept;
  ~Ident();

  bool empty() const { return tag_ == 0; }
  std::size_t size() const;
  std::string str() const { return std::string(spelled().view()); }
  operator std::string() const { return str(); }  // NOLINT
  Spelled spelled() const { return Spelled(*this); }
  void swap(Ident& other) noexcept;

  friend bool operator==(const Ident& a, const Ident& b);
  // In the order of their texts.
  friend std::strong_ordering operator<=>(const Ident& a, const Ident& b);
  friend bool operator==(const Ident& a, std::string_view b) { return a.spelled().view() == b; }
  friend bool operator==(const Ident& a, const std::string& b) { return a == std::string_view(b); }
  friend bool operator==(const Ident& a, const char* b) { return a == std::string_view(b); }
  friend std::string operator+(const Ident& a, std::string_view b) { return a.str().append(b); }
  friend std::string operator+(std::string a, const Ident& b) { return a.append(b.spelled().view()); }
  friend std::ostream& operator<<(std::ostream& out, const Ident& ident);

 private:
  friend class Spelled;
  enum Kind : std::uint8_t { kInline = 0, kSmall = 1, kCapital = 2, kHeap = 3 };  // a UUID small or capital
  Kind kind() const { return static_cast<Kind>(tag_ >> 5); }
  std::size_t length() const { return tag_ & 31; }  // of the text in place, or of what follows a UUID
  char* heapText() const;
  std::size_t heapSize() const;
  void release();

  // The UUID's 16 bytes and the text after it; the text in place; or the heap's pointer and size.
  unsigned char raw_[23] = {};
  std::uint8_t tag_ = 0;  // the kind in the top 3 bits, a length in the low 5; 0 is the empty text
};

static_assert(sizeof(Ident) == 24);

}  // namespace tf
