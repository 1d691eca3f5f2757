#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "protocol/protocol_types.h"

namespace qmk {

class Client;

// Publishes each document's diagnostics in validation order: a result whose
// sequence is not newer than the last one published for its document is
// dropped, so a late validation never replaces a newer one.
class DiagnosticsGate {
 public:
  // Sends the list unless a newer one was published for `uri`; true when sent.
  // The JSON goes out in pieces as it is written.
  bool publish(const Client& client, std::string_view uri, std::uint64_t sequence,
               const std::vector<Diagnostic>& diagnostics);
  // Forgets a closed document.
  void forget(std::string_view uri);

 private:
  std::mutex mutex_;
  absl::flat_hash_map<std::string, std::uint64_t> last_published_;
};

// Moves every position that lies past its line's end, or past the text's
// end, back onto the text. Lines and columns are the protocol's.
void clamp_ranges_to_text(std::vector<Diagnostic>& diagnostics, std::string_view text);

}  // namespace qmk
