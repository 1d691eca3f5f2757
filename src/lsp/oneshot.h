/*
 * Passes at most one value from a sender to a receiver through a state they share. Sending and
 * dropping the sender both set `closed` under the mutex and wake the receiver, which waits on that
 * flag alone and then looks at `value` to tell the two apart.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace qmk {

enum class RecvStatus { Value, Closed, TimedOut, Cancelled };

template <typename T>
struct RecvResult {
  RecvStatus status = RecvStatus::Closed;
  std::optional<T> value;
};

namespace detail {
template <typename T>
struct OneShotState {
  std::mutex mutex;
  // The _any variant is needed for waits that take a stop_token.
  std::condition_variable_any cv;
  std::optional<T> value;
  bool closed = false;
};
}  // namespace detail

// Sending side of a one-value channel; dropping it unsent closes the channel.
template <typename T>
class OneShotSender {
 public:
  explicit OneShotSender(std::shared_ptr<detail::OneShotState<T>> s) : state_(std::move(s)) {}
  OneShotSender(OneShotSender&&) noexcept = default;
  // Closes the channel held so far, so that its receiver does not wait for a value that can no
  // longer come.
  OneShotSender& operator=(OneShotSender&& other) noexcept {
    close();
    state_ = std::move(other.state_);
    return *this;
  }
  ~OneShotSender() { close(); }

  void send(T value) {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->closed) state_->value = std::move(value);
      state_->closed = true;
    }
    state_->cv.notify_all();
    // Makes a second send, and the close in the destructor, do nothing. Until here the pointer
    // keeps the state alive for the notify, even if the receiver is gone.
    state_.reset();
  }

 private:
  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->closed = true;
    }
    state_->cv.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <typename T>
class OneShotReceiver {
 public:
  explicit OneShotReceiver(std::shared_ptr<detail::OneShotState<T>> s) : state_(std::move(s)) {}

  // Waits for the value, the sender's end, the time limit or a stop request.
  template <typename Rep, typename Period>
  RecvResult<T> recv_for(std::chrono::duration<Rep, Period> limit, std::stop_token stop = {}) {
    std::unique_lock lock(state_->mutex);
    const bool done = state_->cv.wait_for(lock, stop, limit, [this] { return state_->closed; });
    return finish(done, stop);
  }

  RecvResult<T> recv(std::stop_token stop = {}) {
    std::unique_lock lock(state_->mutex);
    // False only after a stop request, so recv does not report TimedOut.
    const bool done = state_->cv.wait(lock, stop, [this] { return state_->closed; });
    return finish(done, stop);
  }

 private:
  RecvResult<T> finish(bool done, const std::stop_token& stop) {
    // Runs with the lock still held. A value wins over a time limit or stop that came with it; it
    // is moved out, so a second receive gives Closed at once.
    if (state_->value) return {RecvStatus::Value, std::exchange(state_->value, std::nullopt)};
    if (done) return {RecvStatus::Closed, std::nullopt};
    return {stop.stop_requested() ? RecvStatus::Cancelled : RecvStatus::TimedOut, std::nullopt};
  }

  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <typename T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> make_oneshot() {
  auto state = std::make_shared<detail::OneShotState<T>>();
  return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

}  // namespace qmk
