#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qmk {

// A key with A-Z folded to a-z, made without allocating for keys that are
// already lower case or short.
class LowerKey {
 public:
  explicit LowerKey(std::string_view key);
  LowerKey(const LowerKey&) = delete;
  LowerKey& operator=(const LowerKey&) = delete;

  std::string_view view() const { return view_; }
  operator std::string_view() const { return view_; }  // NOLINT: used where the lower-cased text was a string

 private:
  std::array<char, 64> buffer_;
  std::string long_;
  std::string_view view_;
};

}  // namespace qmk
