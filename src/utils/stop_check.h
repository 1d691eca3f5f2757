#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace qmk {

// Thrown out of a long computation whose result is no longer wanted.
struct WorkStopped {};

// A cheap, often-called question "is this work still wanted?". The answer
// comes from a callable asked once every few polls; a default check never
// stops. Copies share one counter.
class StopCheck {
 public:
  StopCheck() = default;
  explicit StopCheck(std::function<bool()> stopped);

  // Throws WorkStopped when the work is no longer wanted; asks only every
  // kPollsPerAsk calls.
  void poll() const {
    if (state_ && state_->polls.fetch_add(1, std::memory_order_relaxed) % kPollsPerAsk == kPollsPerAsk - 1) now();
  }
  // Asks at once; throws WorkStopped when the work is no longer wanted.
  void now() const;
  // True when the work is no longer wanted; never throws.
  bool stopped() const;

  static constexpr std::uint32_t kPollsPerAsk = 1024;

 private:
  struct State {
    std::function<bool()> stopped;
    std::atomic<std::uint32_t> polls{0};
  };
  std::shared_ptr<State> state_;
};

}  // namespace qmk
