#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "index/scope_walk.h"
#include "parser/ast.h"
#include "utils/line_col_range.h"

namespace qmk {

// A place of a script file that names a state by its number.
struct StateIdSite {
  std::uint32_t id = 0;
  LineColRange range;  // the number; byte columns of the parse's text
  friend bool operator==(const StateIdSite&, const StateIdSite&) = default;
};

// The keys whose number is a state ("state = 1") and those whose block lists
// states ("states = { 1 2 }"), lower case.
std::span<const std::string_view> state_value_keys();
std::span<const std::string_view> state_list_keys();

// The places of a parsed script that name a state, in file order: a number
// key whose block runs on that state ("1 = { ... }") in script, among
// triggers or effects or among an order of battle's air wings; the number of
// a key that takes a state ("state = 1", "capital = 1", "owns_state = 1"); a
// number of a list of states ("states = { 1 2 }", "generator = { 1 }"); and
// the "id" of a state's history. Weights, name ordinals, counts, province
// numbers and other numbers are none.
std::vector<StateIdSite> state_id_sites(const ParsedFile& parse, const ScopeWalkInputs& inputs);

}  // namespace qmk
