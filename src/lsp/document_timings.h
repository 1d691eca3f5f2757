#pragma once

#include <chrono>

namespace qmk {

// Pause after an edit before the document is parsed and validated.
inline constexpr std::chrono::milliseconds DEBOUNCE_DELAY{80};
// Longest wait for the answer of a validation job.
inline constexpr std::chrono::seconds VALIDATION_TIMEOUT{120};
// A validation slower than this is summarised in a debug log line.
inline constexpr std::chrono::milliseconds SLOW_VALIDATION_THRESHOLD{500};

// Pause of the workspace diagnostic scan after every hundredth publication.
inline constexpr std::chrono::milliseconds PUBLICATION_PAUSE{10};

// The delays of document handling; tests shorten them.
struct DocumentTimings {
  std::chrono::nanoseconds debounce_delay = DEBOUNCE_DELAY;
  std::chrono::nanoseconds validation_timeout = VALIDATION_TIMEOUT;
  std::chrono::nanoseconds publication_pause = PUBLICATION_PAUSE;
};

}  // namespace qmk
