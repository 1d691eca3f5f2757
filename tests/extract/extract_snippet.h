#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extract/extractor_kernel.h"
#include "parser/parser.h"

namespace qmk::testing {

// Parses `source` and runs `extract(items, text, path, out)` into a fresh output.
template <class Out, class Extract>
Out extract_snippet(std::string_view source, Extract&& extract, std::string_view path = "common/x/f.txt") {
  const ParsedFile file = parse_script(source);
  Out out;
  extract(items_of(file.items), file.text_view(), path, out);
  return out;
}

// The entries of an output sorted by key, each turned into a comparable row.
template <class Map, class F>
auto sorted_rows(const Map& out, F&& row) {
  using Row = decltype(row(*out.begin()));
  std::vector<Row> rows;
  for (const auto& entry : out) rows.push_back(row(entry));
  std::sort(rows.begin(), rows.end());
  return rows;
}

inline LineColRange on_line0(std::uint32_t start, std::uint32_t end) { return {0, start, 0, end}; }

}  // namespace qmk::testing
