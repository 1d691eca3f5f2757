#pragma once

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

namespace qmk {

// Raised on an entry without layers; such an entry breaks the index invariant.
inline constexpr std::string_view kEmptyLayeredValueMessage = "LayeredValue is empty \xE2\x80\x94 stale map entry";

[[noreturn]] void fail_empty_layered_value();
[[noreturn]] void fail_layer_position(std::size_t position, std::size_t count);

// The definitions of one name, one layer per defining file, lowest scan root
// first. The last layer is the one in force. One layer lives inline.
template <class R>
class LayeredValue {
 public:
  explicit LayeredValue(R layer) { layers_.push_back(std::move(layer)); }

  const R& current() const {
    if (layers_.empty()) fail_empty_layered_value();
    return layers_.back();
  }

  std::span<const R> layers() const { return {layers_.data(), layers_.size()}; }
  std::size_t len() const { return layers_.size(); }

  // Inserts at `position` (0..len); the layers from there on move up by one.
  void insert_layer(std::size_t position, R layer) {
    if (position > layers_.size()) fail_layer_position(position, layers_.size());
    layers_.insert(layers_.begin() + static_cast<std::ptrdiff_t>(position), std::move(layer));
  }

  void push_layer(R layer) { layers_.push_back(std::move(layer)); }

  // Orders the layers by `less`, keeping the order of equal ones.
  template <class Less>
  void stable_sort_layers(Less&& less) {
    std::stable_sort(layers_.begin(), layers_.end(), std::forward<Less>(less));
  }

  // Removes every layer that `pred` accepts, keeping the others in order.
  // Returns whether any layer is left.
  template <class Pred>
  bool remove_layers(Pred&& pred) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
      if (pred(std::as_const(layers_[i]))) continue;
      if (kept != i) layers_[kept] = std::move(layers_[i]);
      ++kept;
    }
    layers_.erase(layers_.begin() + static_cast<std::ptrdiff_t>(kept), layers_.end());
    return !layers_.empty();
  }

 private:
  absl::InlinedVector<R, 1> layers_;
};

}  // namespace qmk
