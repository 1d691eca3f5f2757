#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "index/kind_map.h"
#include "index/records.h"

namespace qmk {

// A variable's index name -> every occurrence of it, reads included. A name
// is a known variable when one of its occurrences names it; a name that is
// only read is no variable at all, and neither is a spelling of a tag that
// exists: the scan records a name spelled as a tag ("GDP") wherever a name
// stands, and the map decides on reading it, from the tags the index holds
// then.
class VariableMap : public OccurrenceMap<VariableRecord> {
 public:
  // The country tags and tag aliases of the same index.
  VariableMap(const KindMap<CountryTagRecord>& tags, const KindMap<DefinitionRecord>& tag_aliases)
      : tags_(tags), tag_aliases_(tag_aliases) {}

  // Whether the index name (of a global variable, its part after
  // "global.") is spelled as a tag and a country tag or a tag alias of that
  // name exists: a scope, never a variable.
  bool names_tag(std::string_view name) const;

  // The known variables of one shard: some occurrence names them and they
  // are no tag (the tags are asked once the shard is released).
  std::vector<SharedStr> known_names_in_shard(std::size_t shard) const;

  // Whether some occurrence names the variable (is no read), and it is no tag.
  bool knows(std::string_view name) const;

  // Whether some occurrence of the name has the role, and it is no tag.
  bool has_role(std::string_view name, VariableRole role) const;

  // Whether some occurrence of the name in the file has the role (a tag's
  // spelling too: the file names it whatever it is).
  bool has_role_in(std::string_view name, std::string_view file, VariableRole role) const;

  // Every occurrence of a known variable; none for any other name.
  std::vector<VariableRecord> known_occurrences(std::string_view name) const;

  // Every occurrence of the name, reads included: where any file sets or
  // reads it as a variable. None for a tag that exists.
  std::vector<VariableRecord> occurrences(std::string_view name) const;

 private:
  const KindMap<CountryTagRecord>& tags_;
  const KindMap<DefinitionRecord>& tag_aliases_;
};

// Whether the occurrence names its variable rather than reads it.
inline bool names_variable(const VariableRecord& record) { return record.role != VariableRole::Read; }

// Whether one of `occurrences` names its variable.
bool any_names_variable(const std::vector<VariableRecord>& occurrences);

}  // namespace qmk
