/*
 * Answers which callables call a given one and which ones it calls, where a callable is an event,
 * a scripted trigger or a scripted effect. Definitions come from the symbol index, call sites from
 * a file's parse, and the two are joined by range: a site belongs to a definition whose range
 * encloses it. The index and the parse must therefore describe the same text of the file, or sites
 * land in the wrong definition or in none.
 */
#include "features/call_hierarchy/call_hierarchy.h"

#include <array>
#include <utility>

#include "features/call_hierarchy/call_sites.h"
#include "index/scan_roots.h"
#include "index/symbol_at_position.h"

namespace qmk {
namespace {

// The order also settles ties: a name that is both an event and a scripted trigger resolves to the
// event.
constexpr std::array<CallableKind, 3> kKindOrder{CallableKind::Event, CallableKind::ScriptedTrigger,
                                                 CallableKind::ScriptedEffect};

std::string detail_of(const EventRecord& layer) { return layer.event_type; }
// `definition_of` is compiled for this record type too, so its Event case needs an overload here,
// although `with_kind` pairs that kind with the event map.
std::string detail_of(const ScriptedDefinitionRecord&) { return {}; }

template <class R>
CallableDefinition definition_of(CallableKind kind, std::string_view name, const R& layer) {
  std::string detail;
  switch (kind) {
    case CallableKind::Event:
      detail = detail_of(layer);
      break;
    case CallableKind::ScriptedTrigger:
      detail = "Scripted Trigger";
      break;
    case CallableKind::ScriptedEffect:
      detail = "Scripted Effect";
      break;
  }
  return CallableDefinition{kind, std::string(name), std::move(detail), layer.file.str(), layer.range};
}

// Calls `fn(map, reverse)` with the kind map and reverse file map of `kind`.
template <class Fn>
decltype(auto) with_kind(const SymbolIndex& index, CallableKind kind, Fn&& fn) {
  // The returns must all deduce one type, so `fn` has to give the same result type for each map it
  // is called with.
  switch (kind) {
    case CallableKind::ScriptedTrigger:
      return fn(index.scripted_triggers, index.scripted_triggers_by_file);
    case CallableKind::ScriptedEffect:
      return fn(index.scripted_effects, index.scripted_effects_by_file);
    case CallableKind::Event:
    default:
      return fn(index.events, index.events_by_file);
  }
}

// The layer of `name` that `file_key` defines, the highest one first.
template <class R>
const R* layer_of_file(const LayeredValue<R>& value, std::string_view file_key) {
  const auto layers = value.layers();
  // Layers are searched from the back: if a file defines the name in the first and third of three
  // layers, the third is returned. The result points at the layer itself, so callers copy from it
  // while they still hold the value.
  for (auto it = layers.rbegin(); it != layers.rend(); ++it)
    if (is_same_file(it->file.view(), file_key)) return &*it;
  return nullptr;
}

// Every callable that `file_key` defines, with its layer of that file, in
// kind order and then in the order the file lists them.
std::vector<CallableDefinition> definitions_of_file(const SymbolIndex& index, std::string_view file_key) {
  std::vector<CallableDefinition> out;
  // The reverse map is looked up by the normalized path, while `layer_of_file` compares with the
  // path as given.
  const SharedStr key = normalize_path_key(file_key);
  for (const CallableKind kind : kKindOrder) {
    with_kind(index, kind, [&](const auto& map, const ReverseFileMap& reverse) {
      const auto names = reverse.get(key);
      // Leaves only the lambda, so the remaining kinds are still searched.
      if (!names) return;
      for (const SharedStr& name : *names) {
        const auto value = map.get(name);
        // A name listed for the file but absent from the kind's map is skipped, whereas an entry
        // without any layer is treated as a failure.
        if (!value) continue;
        if (value->len() == 0) fail_empty_layered_value();
        if (const auto* layer = layer_of_file(*value, file_key)) out.push_back(definition_of(kind, name.view(), *layer));
      }
    });
  }
  return out;
}

// Both ends are inclusive: 5:0 to 9:1 encloses 6:2 to 6:10, but not 9:0 to 9:5.
bool encloses(const LineColRange& outer, const LineColRange& inner) {
  const auto le = [](std::uint32_t la, std::uint32_t ca, std::uint32_t lb, std::uint32_t cb) {
    return la < lb || (la == lb && ca <= cb);
  };
  return le(outer.start_line, outer.start_col, inner.start_line, inner.start_col) &&
         le(inner.end_line, inner.end_col, outer.end_line, outer.end_col);
}

}  // namespace

int call_item_symbol_kind(CallableKind kind) { return kind == CallableKind::Event ? 24 : 12; }

std::optional<CallableDefinition> callable_at(const SymbolIndex& index, std::string_view file_key, std::uint32_t line,
                                              std::uint32_t col) {
  // The list is a temporary owned by this loop, so the match can be moved out of it. If ranges
  // overlap, the first in kind order wins.
  for (CallableDefinition& definition : definitions_of_file(index, file_key))
    if (range_contains(definition.range, line, col)) return std::move(definition);
  return std::nullopt;
}

std::optional<CallableDefinition> resolve_callable(const SymbolIndex& index, std::string_view name,
                                                   std::optional<std::string_view> prefer_file) {
  for (const CallableKind kind : kKindOrder) {
    auto found = with_kind(index, kind, [&](const auto& map, const ReverseFileMap&) -> std::optional<CallableDefinition> {
      const auto value = map.get(name);
      if (!value) return std::nullopt;
      // A preferred file only chooses among the layers of the kind at hand; if it defines none of
      // them, the current layer is used.
      const auto* layer = prefer_file ? layer_of_file(*value, *prefer_file) : nullptr;
      return definition_of(kind, name, layer ? *layer : value->current());
    });
    if (found) return found;
  }
  return std::nullopt;
}

std::vector<CallerSites> callers_in_document(const SymbolIndex& index, const CallableDefinition& target,
                                             std::string_view file_key, const ParsedFile& parse) {
  const auto sites = target.kind == CallableKind::Event ? find_event_calls(parse, target.name)
                                                        : find_scripted_calls(parse, target.name);
  std::vector<CallerSites> out;
  if (sites.empty()) return out;
  const auto definitions = definitions_of_file(index, file_key);
  // Maps a definition to its entry in `out`, with SIZE_MAX for none yet. Sites in definitions 2, 0
  // and 2 give two entries, first that of 2 with two sites, then that of 0 with one.
  std::vector<std::size_t> entry_of(definitions.size(), SIZE_MAX);
  for (const LineColRange& site : sites) {
    for (std::size_t i = 0; i < definitions.size(); ++i) {
      if (!encloses(definitions[i].range, site)) continue;
      if (entry_of[i] == SIZE_MAX) {
        entry_of[i] = out.size();
        out.push_back(CallerSites{definitions[i], {}});
      }
      out[entry_of[i]].sites.push_back(site);
      // A site is credited to the first enclosing definition alone; one that no definition
      // encloses is left out.
      break;
    }
  }
  return out;
}

std::vector<CalleeCall> callees_of(const SymbolIndex& index, const CallableDefinition& caller, const ParsedFile& parse) {
  std::vector<CalleeCall> out;
  for (CalleeSites& callee : collect_calls_in_range(parse, caller.range)) {
    // Calls to the caller's own name are left out, so a callable that calls itself is not its own
    // callee.
    if (callee.name == caller.name) continue;
    auto definition = resolve_callable(index, callee.name);
    // A called name that the index does not define is dropped together with its sites.
    if (!definition) continue;
    out.push_back(CalleeCall{std::move(*definition), std::move(callee.sites)});
  }
  return out;
}

}  // namespace qmk
