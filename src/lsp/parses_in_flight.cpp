/*
 * The first caller for a text registers a shared future under the lock and parses outside it;
 * callers that find the entry share its result or exception.
 */
#include "lsp/parses_in_flight.h"

#include <exception>
#include <utility>

namespace qmk {

ScriptParse ParsesInFlight::parse(const DocumentText& text, const std::function<ScriptParse()>& parse) {
  std::promise<ScriptParse> made;
  {
    std::unique_lock lock(mutex_);
    if (const auto it = running_.find(text.get()); it != running_.end()) {
      std::shared_future<ScriptParse> running = it->second;
      // Waiting with the mutex held would block callers for other texts.
      lock.unlock();
      return running.get();
    }
    running_.emplace(text.get(), made.get_future().share());
  }
  try {
    ScriptParse result = parse();
    made.set_value(result);
    // The result is set before the entry goes: a caller in between gets it at once, a later one
    // parses anew.
    std::lock_guard lock(mutex_);
    running_.erase(text.get());
    return result;
  } catch (...) {
    made.set_exception(std::current_exception());
    std::lock_guard lock(mutex_);
    running_.erase(text.get());
    throw;
  }
}

}  // namespace qmk
