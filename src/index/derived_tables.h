#pragma once

#include <absl/container/flat_hash_map.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/known_keys.h"
#include "index/index_kind.h"
#include "index/snapshot_cell.h"
#include "index/symbol_index.h"

namespace qmk {

// Name -> the kind under which a word of a document is known.
using KindTable = absl::flat_hash_map<std::string, IndexKind>;

// Completion item kinds of the protocol used by the symbol list and the
// completion feature.
enum class CompletionItemKind : std::uint8_t {
  Method = 2,
  Function = 3,
  Variable = 6,
  Class = 7,
  Interface = 8,
  Property = 10,
  Unit = 11,
  Enum = 13,
  Keyword = 14,
  File = 17,
  Folder = 19,
  EnumMember = 20,
  Constant = 21,
  Struct = 22,
  Event = 23,
};

// One ready-made completion item for an indexed name; documentation is plain
// text.
struct SymbolCompletion {
  std::string label;
  CompletionItemKind kind = CompletionItemKind::Constant;
  std::string detail;
  std::optional<std::string> documentation;
  friend bool operator==(const SymbolCompletion&, const SymbolCompletion&) = default;
};

using SymbolCompletionList = std::vector<SymbolCompletion>;

inline constexpr std::array<std::string_view, 5> IDEOLOGY_MODIFIER_SUFFIXES = {"drift", "acceptance", "popularity",
                                                                               "influence", "support"};

// Every name of the name-keyed kinds, and every category that a decision
// names, with its kind; when a name is in several kinds the later pass wins.
KindTable build_kind_table(const SymbolIndex& index);

// One completion item per entry of the completion kinds, kind after kind.
SymbolCompletionList build_symbol_completions(const SymbolIndex& index);

// The static known keys plus "<ideology>_<suffix>" for every indexed ideology.
KnownKeys build_known_key_set(const SymbolIndex& index, const KnownKeys& static_known_keys);

// The three published cells.
struct DerivedTableCells {
  SnapshotCell<KindTable>& kind_table;
  SnapshotCell<SymbolCompletionList>& name_index;
  SnapshotCell<KnownKeys>& known_keys;
};

// Rebuilds the three tables and swaps each into its cell, in the order kind
// table, completion list, known keys.
void refresh_derived_tables(const SymbolIndex& index, const KnownKeys& static_known_keys, DerivedTableCells cells);

// The same for a server object with the handles `symbol_index` and
// `static_known_keys` and the cells `kind_table`, `name_index` and `known_keys`.
template <class Server>
void refresh_derived_tables(Server& server) {
  refresh_derived_tables(*server.symbol_index, *server.static_known_keys,
                         DerivedTableCells{server.kind_table, server.name_index, server.known_keys});
}

// The current known-key set and kind table, each kept alive by its handle.
template <class Server>
std::pair<std::shared_ptr<const KnownKeys>, std::shared_ptr<const KindTable>> load_token_tables(const Server& server) {
  return {server.known_keys.load(), server.kind_table.load()};
}

}  // namespace qmk
