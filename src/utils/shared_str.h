#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace qmk {

// Immutable, reference-counted text. Copies share one buffer; comparison and
// hashing go by the bytes, never by identity.
class SharedStr {
 public:
  SharedStr() = default;
  explicit SharedStr(std::string_view text);
  explicit SharedStr(std::string&& text);
  explicit SharedStr(const char* text) : SharedStr(std::string_view(text)) {}
  explicit SharedStr(const std::string& text) : SharedStr(std::string_view(text)) {}

  std::string_view view() const { return ptr_ ? std::string_view(*ptr_) : std::string_view(); }
  const std::string& str() const;
  bool empty() const { return view().empty(); }
  std::size_t size() const { return view().size(); }
  const char* data() const { return view().data(); }

  // Number of handles sharing the buffer (0 for a default-constructed value).
  long use_count() const { return ptr_.use_count(); }
  // True when both handles share one buffer.
  bool same_buffer(const SharedStr& other) const { return ptr_ == other.ptr_; }

  operator std::string_view() const { return view(); }

  friend bool operator==(const SharedStr& a, const SharedStr& b) { return a.view() == b.view(); }
  friend bool operator==(const SharedStr& a, std::string_view b) { return a.view() == b; }

  template <typename H>
  friend H AbslHashValue(H h, const SharedStr& s) {
    return H::combine(std::move(h), s.view());
  }

 private:
  std::shared_ptr<const std::string> ptr_;
};

}  // namespace qmk
