#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "extract/extractor_kernel.h"
#include "parser/parser.h"
#include "utils/numbers.h"

namespace qmk::testing_lines {

// "a,b,c" for a list of names.
inline std::string join(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    if (!out.empty()) out += ',';
    out += n;
  }
  return out;
}

inline std::string opt(const std::optional<std::string>& text) { return text ? "'" + *text + "'" : "-"; }
inline std::string opt(const std::optional<double>& n) { return n ? format_f64(*n) : "-"; }

// One "key: description" line per entry of an output map, sorted, so a whole
// output compares as one value.
template <class R, class Describe>
std::vector<std::string> lines(const ExtractorOutput<R>& out, Describe describe) {
  std::vector<std::string> result;
  for (const auto& [key, record] : out) result.push_back(key + ": " + describe(record));
  std::sort(result.begin(), result.end());
  return result;
}

}  // namespace qmk::testing_lines
