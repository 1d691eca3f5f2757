/*
 * Allocates the shared constant string behind a handle, and lends a static empty string to handles
 * that have none.
 */
#include "utils/shared_str.h"

namespace qmk {

SharedStr::SharedStr(std::string_view text) : ptr_(std::make_shared<const std::string>(text)) {}

SharedStr::SharedStr(std::string&& text) : ptr_(std::make_shared<const std::string>(std::move(text))) {}

const std::string& SharedStr::str() const {
  static const std::string kEmpty;
  return ptr_ ? *ptr_ : kEmpty;
}

}  // namespace qmk
