/*
 * Throws the std::logic_error exceptions behind LayeredValue's checks, for an entry without layers
 * and for an insert position past the end.
 */
#include "data/layered_value.h"

#include <stdexcept>
#include <string>

namespace qmk {

void fail_empty_layered_value() { throw std::logic_error(std::string(kEmptyLayeredValueMessage)); }

void fail_layer_position(std::size_t position, std::size_t count) {
  throw std::logic_error("layer position " + std::to_string(position) + " beyond " + std::to_string(count) +
                         " layers");
}

}  // namespace qmk
