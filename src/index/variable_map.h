#pragma once

#include <string_view>
#include <vector>

#include "index/kind_map.h"
#include "index/records.h"

namespace qmk {

// A variable's index name -> every occurrence of it, reads included. A name
// is a known variable when one of its occurrences names it; a name that is
// only read is no variable at all.
class VariableMap : public OccurrenceMap<VariableRecord> {
 public:
  // Whether some occurrence names the variable (is no read).
  bool knows(std::string_view name) const;

  // Whether some occurrence of the name has the role.
  bool has_role(std::string_view name, VariableRole role) const;

  // Whether some occurrence of the name in the file has the role.
  bool has_role_in(std::string_view name, std::string_view file, VariableRole role) const;

  // Every occurrence of a known variable; none for any other name.
  std::vector<VariableRecord> known_occurrences(std::string_view name) const;
};

// Whether the occurrence names its variable rather than reads it.
inline bool names_variable(const VariableRecord& record) { return record.role != VariableRole::Read; }

// Whether one of `occurrences` names its variable.
bool any_names_variable(const std::vector<VariableRecord>& occurrences);

}  // namespace qmk
