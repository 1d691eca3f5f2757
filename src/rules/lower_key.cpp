/*
 * Lower-cases a key's ASCII letters, copying only when needed: a key without capitals is viewed in
 * place, so its text must outlive this object.
 */
#include "rules/lower_key.h"

#include "utils/ascii_case.h"

namespace qmk {

LowerKey::LowerKey(std::string_view key) {
  if (!has_ascii_upper(key)) {
    view_ = key;
  } else if (key.size() <= buffer_.size()) {
    for (std::size_t i = 0; i < key.size(); ++i) {
      const char c = key[i];
      buffer_[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    view_ = std::string_view(buffer_.data(), key.size());
  } else {
    long_ = ascii_lower(key);
    view_ = long_;
  }
}

}  // namespace qmk
