#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <string>

#include "data/hoi4_data.h"

namespace qmk {

// The keys the game database gives a number, lower case.
struct DatabaseNumberKeys {
  // Effects and triggers whose own example writes a number after "=", "<"
  // or ">" ("add_threat = 2", "has_stability > 0.45"): a number there
  // anywhere.
  absl::flat_hash_set<std::string> anywhere;
  // By entry, the items of its block that hold a number: those its block
  // example writes a number to ("start", "end" of "for_loop_effect") and
  // its parameters typed as a number ("int", "float / variable").
  absl::flat_hash_map<std::string, absl::flat_hash_set<std::string>> items;
};

// The number keys of `data`'s effects and triggers.
DatabaseNumberKeys read_database_number_keys(const AllDataV2& data);

// Those of the embedded database, read once on first use.
const DatabaseNumberKeys& database_number_keys();

}  // namespace qmk
