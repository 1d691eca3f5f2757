#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/symbol_index.h"
#include "parser/ast.h"
#include "utils/line_col_range.h"

namespace qmk {

// What can be called: events, scripted triggers and scripted effects, tried
// in this order wherever a name is looked up.
enum class CallableKind : std::uint8_t { Event, ScriptedTrigger, ScriptedEffect };

// The protocol's symbol kind of an item: Event (24) or Function (12).
int call_item_symbol_kind(CallableKind kind);

// One layer of a callable definition.
struct CallableDefinition {
  CallableKind kind = CallableKind::Event;
  std::string name;
  std::string detail;  // the event's key, "Scripted Trigger" or "Scripted Effect"
  std::string file;    // file key of the layer
  LineColRange range;  // the defining statement, byte columns
  friend bool operator==(const CallableDefinition&, const CallableDefinition&) = default;
};

// The definition made in file `file_key` whose range holds (line, col),
// both ends included. Each name the file defines is tested with its layer of
// that file, even where a later scan root overrides it.
std::optional<CallableDefinition> callable_at(const SymbolIndex& index, std::string_view file_key, std::uint32_t line,
                                              std::uint32_t col);

// The definition of `name` of the first kind that has it: its layer of
// `prefer_file` when that file defines it, else the layer in force.
std::optional<CallableDefinition> resolve_callable(const SymbolIndex& index, std::string_view name,
                                                   std::optional<std::string_view> prefer_file = std::nullopt);

// The call sites of one document that lie in one definition of that document.
struct CallerSites {
  CallableDefinition from;
  std::vector<LineColRange> sites;  // parse columns, document order
};

// Who in one parsed document (file `file_key`) calls `target`: events are
// matched by the statements that name their id, scripted triggers and
// effects by `target = yes`. Every definition of the document that encloses
// call sites is one entry, in the order of its first site; sites outside
// every definition are left out.
std::vector<CallerSites> callers_in_document(const SymbolIndex& index, const CallableDefinition& target,
                                             std::string_view file_key, const ParsedFile& parse);

// One callee of a definition with its call sites.
struct CalleeCall {
  CallableDefinition to;
  std::vector<LineColRange> sites;  // parse columns of the caller's document
};

// What the definition `caller` calls, read from the parse of its document:
// the callees known as callables, in the order of their first call, never
// the caller itself.
std::vector<CalleeCall> callees_of(const SymbolIndex& index, const CallableDefinition& caller, const ParsedFile& parse);

}  // namespace qmk
