/*
 * Answers questions about variable names from the occurrences stored under each name. Except in
 * has_role_in, a name spelled as an existing tag is turned away first. That test asks the tag maps
 * on every call, so an answer can change when a tag comes or goes although no variable did. A name
 * for which read_value yields nothing counts as false or as an empty list.
 */
#include "index/variable_map.h"

#include <algorithm>

#include "data/variable_reference.h"
#include "index/scan_roots.h"

namespace qmk {

bool any_names_variable(const std::vector<VariableRecord>& occurrences) {
  return std::any_of(occurrences.begin(), occurrences.end(), names_variable);
}

bool VariableMap::names_tag(std::string_view name) const {
  // "global.GER" is tested as "GER". Only this local view is cut, so the callers still look up the
  // full name.
  if (name.starts_with("global.")) name.remove_prefix(7);
  return shaped_like_tag(name) && (tags_.contains(name) || tag_aliases_.contains(name));
}

std::vector<SharedStr> VariableMap::known_names_in_shard(std::size_t shard) const {
  std::vector<SharedStr> out;
  for_each_in_shard(shard, [&](const SharedStr& name, const std::vector<VariableRecord>& list) {
    if (any_names_variable(list)) out.push_back(name);
  });
  // names_tag reads two other maps, so it runs here and not in the callback, where this shard
  // would be held during those lookups.
  std::erase_if(out, [&](const SharedStr& name) { return names_tag(name.view()); });
  return out;
}

bool VariableMap::knows(std::string_view name) const {
  return !names_tag(name) &&
         read_value(name, [](const std::vector<VariableRecord>& list) { return any_names_variable(list); })
             .value_or(false);
}

bool VariableMap::has_role(std::string_view name, VariableRole role) const {
  return !names_tag(name) && read_value(name,
                                        [role](const std::vector<VariableRecord>& list) {
                                          return std::any_of(list.begin(), list.end(),
                                                             [role](const VariableRecord& r) { return r.role == role; });
                                        })
                                 .value_or(false);
}

bool VariableMap::has_role_in(std::string_view name, std::string_view file, VariableRole role) const {
  return read_value(name,
                    [&](const std::vector<VariableRecord>& list) {
                      // One occurrence must match in both role and file; a matching role in
                      // another file does not count.
                      return std::any_of(list.begin(), list.end(), [&](const VariableRecord& r) {
                        return r.role == role && is_same_file(r.file.view(), file);
                      });
                    })
      .value_or(false);
}

std::vector<VariableRecord> VariableMap::known_occurrences(std::string_view name) const {
  if (names_tag(name)) return {};
  return read_value(name,
                    [](const std::vector<VariableRecord>& list) {
                      // All or nothing: two reads and one naming occurrence give all three
                      // records, two reads alone give none.
                      return any_names_variable(list) ? list : std::vector<VariableRecord>();
                    })
      .value_or(std::vector<VariableRecord>());
}

std::vector<VariableRecord> VariableMap::occurrences(std::string_view name) const {
  if (names_tag(name)) return {};
  return read_value(name, [](const std::vector<VariableRecord>& list) { return list; })
      .value_or(std::vector<VariableRecord>());
}

}  // namespace qmk
