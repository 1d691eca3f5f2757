#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "features/symbols/symbol_locations.h"
#include "protocol/symbol_types.h"
#include "utils/line_col_range.h"
#include "utils/shared_str.h"

namespace qmk {

struct SymbolIndex;

// Localisation keys reported by one query at most.
inline constexpr std::size_t MAX_LOC_SYMBOL_RESULTS = 1001;

// A selected definition before its location is made: a layer location
// (`range` in byte columns, converted with the file's line index) or a line
// location (`range` sent as it is, no file read).
struct SymbolCandidate {
  std::string name;
  SymbolKind kind = SymbolKind::Field;
  std::string container;
  SharedStr file;
  LineColRange range;
  bool line_location = false;
};

// Runs every walk once, perhaps several at a time on other threads, and
// returns when all have run.
using SymbolWalkRunner = std::function<void(std::span<const std::function<void()>> walks)>;

// Every definition of the index whose name (or label, id or fixed word)
// matches `query`, in the fixed order of the sources, each map in its own
// order. Only copies leave the index: no file is read and every shard lock
// is released before this returns. Once `stop` is requested the walk ends
// at the next shard, with what it has. The walk is cut into pieces that
// `run` may run at once (one after the other when it is empty); the answer
// is the same either way.
std::vector<SymbolCandidate> collect_workspace_symbols(const SymbolIndex& index, std::string_view query,
                                                       std::stop_token stop = {}, const SymbolWalkRunner& run = {});

// The distinct files whose line index the layer locations of `candidates`
// need, in order of first use.
std::vector<std::string> files_to_index(std::span<const SymbolCandidate> candidates);

// The answers of the candidates. Layer locations take their file's index
// from `lines` (the empty text's index when the file is missing there); a
// candidate without a file, or whose file gives no URI, is left out.
std::vector<SymbolInformation> locate_workspace_symbols(std::vector<SymbolCandidate> candidates,
                                                        const LineIndexCache& lines);

// The JSON text of the array of locate_workspace_symbols, written directly.
std::string workspace_symbols_json(std::vector<SymbolCandidate> candidates, const LineIndexCache& lines);

// The whole query on the calling thread, reading each needed file once.
std::vector<SymbolInformation> query_workspace_symbols(std::string_view query, const SymbolIndex& index);

// `text` between double quotes, with quotes, backslashes and non-printable
// characters escaped.
std::string quote_container(std::string_view text);

}  // namespace qmk
