#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "index/symbol_index.h"
#include "validation/pipeline.h"

namespace qmk::test {

// A validation context over fresh maps, without a Backend.
inline ValidationContext pipeline_context(std::shared_ptr<SymbolIndex> index, std::vector<std::string> roots,
                                          bool styling) {
  return ValidationContext{index ? std::move(index) : std::make_shared<SymbolIndex>(),
                           std::make_shared<DocumentMap>(),
                           std::make_shared<ParsedScriptMap>(),
                           std::make_shared<ParsedLocMap>(),
                           ValidationSettings{.styling_enabled = styling},
                           std::make_shared<const std::vector<std::string>>(std::move(roots))};
}

// The code of a finding, or "msg:" and its message for one without a code.
inline std::string finding_label(const Diagnostic& d) {
  if (d.code) return *d.code;
  return "msg:" + d.message;
}

inline std::vector<std::string> finding_labels(const std::vector<Diagnostic>& diagnostics) {
  std::vector<std::string> out;
  for (const auto& d : diagnostics) out.push_back(finding_label(d));
  return out;
}

}  // namespace qmk::test
