/*
 * Asks the stored callable whether to stop; a check with no state or an empty callable answers no.
 */
#include "utils/stop_check.h"

#include <utility>

namespace qmk {

StopCheck::StopCheck(std::function<bool()> stopped) : state_(std::make_shared<State>()) {
  state_->stopped = std::move(stopped);
}

void StopCheck::now() const {
  if (stopped()) throw WorkStopped{};
}

bool StopCheck::stopped() const { return state_ && state_->stopped && state_->stopped(); }

}  // namespace qmk
