#include "index/variable_map.h"

#include <algorithm>

#include "index/scan_roots.h"

namespace qmk {

bool any_names_variable(const std::vector<VariableRecord>& occurrences) {
  return std::any_of(occurrences.begin(), occurrences.end(), names_variable);
}

bool VariableMap::knows(std::string_view name) const {
  return read_value(name, [](const std::vector<VariableRecord>& list) { return any_names_variable(list); })
      .value_or(false);
}

bool VariableMap::has_role(std::string_view name, VariableRole role) const {
  return read_value(name,
                    [role](const std::vector<VariableRecord>& list) {
                      return std::any_of(list.begin(), list.end(),
                                         [role](const VariableRecord& r) { return r.role == role; });
                    })
      .value_or(false);
}

bool VariableMap::has_role_in(std::string_view name, std::string_view file, VariableRole role) const {
  return read_value(name,
                    [&](const std::vector<VariableRecord>& list) {
                      return std::any_of(list.begin(), list.end(), [&](const VariableRecord& r) {
                        return r.role == role && is_same_file(r.file.view(), file);
                      });
                    })
      .value_or(false);
}

std::vector<VariableRecord> VariableMap::known_occurrences(std::string_view name) const {
  return read_value(name,
                    [](const std::vector<VariableRecord>& list) {
                      return any_names_variable(list) ? list : std::vector<VariableRecord>();
                    })
      .value_or(std::vector<VariableRecord>());
}

}  // namespace qmk
