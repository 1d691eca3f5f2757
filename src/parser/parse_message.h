/*
 * Holds a message as a pointer and a length whose top bit tells whether the bytes belong to this
 * object. Copying duplicates owned bytes but only copies the pointer of a shared text, moving
 * hands the buffer over, and the destructor frees owned bytes alone. Code that needs the length
 * must go through size() or view(), which mask the bit off.
 */
#pragma once

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace qmk {

// Text of a syntax finding. A constant text is shared by every finding that shows it (no copy);
// any other text is the finding's own copy. Reads like a const std::string.
class ParseMessage {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  ParseMessage() = default;
  ParseMessage(std::string_view text) { assign_copy(text); }
  ParseMessage(const char* text) : ParseMessage(std::string_view(text)) {}
  ParseMessage(const std::string& text) : ParseMessage(std::string_view(text)) {}
  // A text of static storage duration, shared rather than copied.
  static ParseMessage shared(std::string_view text) {
    ParseMessage m;
    m.data_ = text.data();
    m.size_ = text.size();
    return m;
  }

  ParseMessage(const ParseMessage& o) {
    if (o.owned()) {
      assign_copy(o.view());
    } else {
      data_ = o.data_, size_ = o.size_;
    }
  }
  // The source is left as an unowned empty text, so its destructor frees nothing.
  ParseMessage(ParseMessage&& o) noexcept : data_(std::exchange(o.data_, "")), size_(std::exchange(o.size_, 0)) {}
  ParseMessage& operator=(const ParseMessage& o) {
    // The copy is made before anything changes, so a failed allocation leaves this message intact;
    // the temporary then carries the old buffer away and frees it.
    if (this != &o) *this = ParseMessage(o);
    return *this;
  }
  // The old text lives on in `o` until that is destroyed or assigned again.
  ParseMessage& operator=(ParseMessage&& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    return *this;
  }
  ~ParseMessage() {
    if (owned()) delete[] data_;
  }

  std::string_view view() const { return {data_, size_ & ~kOwned}; }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  // An owned copy has no closing NUL, so use this together with size().
  const char* data() const { return data_; }
  std::size_t size() const { return size_ & ~kOwned; }
  bool empty() const { return size() == 0; }
  std::string substr(std::size_t pos, std::size_t n = npos) const { return std::string(view().substr(pos, n)); }
  std::size_t find(std::string_view s, std::size_t pos = 0) const { return view().find(s, pos); }
  bool starts_with(std::string_view s) const { return view().starts_with(s); }

  friend bool operator==(const ParseMessage& a, const ParseMessage& b) { return a.view() == b.view(); }
  friend bool operator==(const ParseMessage& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const ParseMessage& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const ParseMessage& a, const char* b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& os, const ParseMessage& m);

 private:
  // With a 64-bit size_t this is 0x8000000000000000: an owned 5-byte text stores
  // 0x8000000000000005, and size() gives 5.
  static constexpr std::size_t kOwned = ~(~std::size_t{0} >> 1);  // top bit of size_
  bool owned() const { return (size_ & kOwned) != 0; }
  // Call only on an object that owns nothing, as the constructors do: an earlier buffer would be
  // overwritten without being freed. Empty text keeps the default members and allocates nothing.
  void assign_copy(std::string_view text) {
    if (text.empty()) return;
    char* p = new char[text.size()];
    std::memcpy(p, text.data(), text.size());
    data_ = p;
    size_ = text.size() | kOwned;
  }

  const char* data_ = "";
  std::size_t size_ = 0;
};

}  // namespace qmk
