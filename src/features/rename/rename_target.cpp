#include "features/rename/rename_target.h"

#include <algorithm>
#include <array>

#include "extract/extractor_kernel.h"
#include "features/rename/reference_rules.h"
#include "features/variables/variable_sites.h"
#include "index/layer_fields.h"
#include "index/symbol_at_position.h"
#include "rules/events.h"

namespace qmk {
namespace {

using C = RenameCategory;

// Scripted triggers and effects are called by any key, so they come last.
constexpr std::array<C, 8> kFamilyOrder = {C::Events,    C::Ideas,      C::Characters,       C::LeaderAbilities,
                                           C::Variables, C::TextColors, C::ScriptedTriggers, C::ScriptedEffects};

// A key or a text value under the cursor.
struct Token {
  LineColRange range;  // quotes included
  std::string_view text;
  bool quoted = false;
};

std::optional<Token> value_token(const AstValue& value, const LineColRange& range, const ParsedFile& parse) {
  if (!value.scalar() && !value.quoted()) return std::nullopt;
  const auto text = value_text(value, parse.text_view());
  if (!text) return std::nullopt;
  return Token{range, *text, value.quoted() != nullptr};
}

// The innermost key or text value holding (line, col).
std::optional<Token> token_at(const ParsedFile& parse, std::uint32_t line, std::uint32_t col) {
  const NodeList* items = &parse.items;
  while (items) {
    const NodeList* inner = nullptr;
    for (const AstNode& node : *items) {
      if (const auto* s = node.statement()) {
        if (range_contains(s->key_range(), line, col))
          return Token{s->key_range(), key_text(*s, parse.text_view()), parse.key(*s).starts_with('"')};
        if (!range_contains(s->value_range, line, col)) continue;
        if ((inner = s->value.children())) break;
        return value_token(s->value, s->value_range, parse);
      }
      if (const auto* bare = node.bare_value()) {
        if (!range_contains(bare->range, line, col)) continue;
        if ((inner = bare->value.children())) break;
        return value_token(bare->value, bare->range, parse);
      }
    }
    items = inner;
  }
  return std::nullopt;
}

template <class R>
void layer_files(const KindMap<R>& map, std::string_view name, std::vector<std::string>& out) {
  if (const auto value = map.get(name))
    for (const R& layer : value->layers()) out.push_back(layer_file(layer).str());
}

// Every spelling of the event id `name` (`same_event_id`): the name first,
// then the others in byte order.
void event_files(const KindMap<EventRecord>& events, std::string_view name, std::vector<std::string>& out) {
  layer_files(events, name, out);
  for (const SharedStr& id : event_id_spellings(events, name))
    if (id.view() != name) layer_files(events, id.view(), out);
}

// The characters whose advisor role has `name` as its idea: the game adds
// it as an idea of that name.
void idea_token_files(const KindMap<CharacterRecord>& characters, std::string_view name,
                      std::vector<std::string>& out) {
  for (std::size_t shard = 0; shard < characters.shard_count(); ++shard)
    characters.for_each_in_shard(shard, [&](const SharedStr&, const LayeredValue<CharacterRecord>& value) {
      for (const CharacterRecord& layer : value.layers())
        if (std::any_of(layer.roles.begin(), layer.roles.end(),
                        [&](const CharacterRole& role) { return role.idea_token == name; }))
          out.push_back(layer.file.str());
    });
}

// The id the index defines the event `name` under: `name` itself, else
// another spelling of it (`same_event_id`), the first met. Reads every id.
std::optional<std::string> defined_event_id(const KindMap<EventRecord>& events, std::string_view name) {
  if (events.contains(name)) return std::string(name);
  std::optional<std::string> found;
  const std::string key = event_id_key(name);
  for (std::size_t shard = 0; shard < events.shard_count() && !found; ++shard)
    events.for_each_in_shard(shard, [&](const SharedStr& id, const LayeredValue<EventRecord>&) {
      if (!found && event_id_key(id.view()) == key) found.emplace(id.view());
    });
  return found;
}

bool defines(const SymbolIndex& index, C category, std::string_view name) {
  switch (category) {
    case C::Events: return index.events.contains(name);
    case C::ScriptedTriggers: return index.scripted_triggers.contains(name);
    case C::ScriptedEffects: return index.scripted_effects.contains(name);
    case C::Ideas: return index.ideas.contains(name);
    case C::Characters: return index.characters.contains(name);
    case C::Variables: return index.variable_occurrences.knows(name);
    case C::LeaderAbilities: return index.leader_abilities.contains(name);
    case C::TextColors: return index.text_colours.contains(name);
  }
  return false;
}

// The range of the name itself: a one-line quoted token without its quotes.
LineColRange name_range(const Token& token) {
  LineColRange range = token.range;
  if (token.quoted && range.start_line == range.end_line && range.end_col >= range.start_col + 2) {
    ++range.start_col;
    --range.end_col;
  }
  return range;
}

}  // namespace

std::optional<RenameTarget> rename_target_at(const SymbolIndex& index, const ParsedFile& parse,
                                             std::string_view path, std::uint32_t line, std::uint32_t col) {
  const auto token = token_at(parse, line, col);
  if (!token || token->text.empty()) return std::nullopt;
  std::vector<NameSite> sites;
  auto site_of = [&](C category, const Token& name) {
    sites.clear();
    reference_rules_for(category)(parse, path, name.text, sites);
    return std::any_of(sites.begin(), sites.end(), [&](const NameSite& site) { return site.range == name.range; });
  };
  for (const C category : kFamilyOrder) {
    if (category == C::Variables) {
      // A variable by the one test of every feature: a site of it holds the position.
      const auto found = script_variable_named_at(parse, line, col, known_variable(index));
      if (found && defines(index, C::Variables, found->name)) {
        const Token at{found->site.range, {}, found->site.form == VariableSiteForm::Quoted};
        return RenameTarget{category, found->name, name_range(at)};
      }
      continue;
    }
    if (category == C::Events) {
      // Any spelling of an id names the event the index defines. The index is
      // searched for another spelling only at an event's site of an id with a namespace.
      const bool exact = index.events.contains(token->text);
      if (!exact && token->text.find('.') == std::string_view::npos) continue;
      if (!site_of(category, *token)) continue;
      if (auto id = exact ? std::optional<std::string>(token->text) : defined_event_id(index.events, token->text))
        return RenameTarget{category, std::move(*id), name_range(*token)};
      continue;
    }
    if (defines(index, category, token->text) && site_of(category, *token))
      return RenameTarget{category, std::string(token->text), name_range(*token)};
  }
  return std::nullopt;
}

std::vector<std::string> defining_files(const SymbolIndex& index, RenameCategory category, std::string_view name) {
  std::vector<std::string> out;
  switch (category) {
    case C::Events: event_files(index.events, name, out); break;
    case C::ScriptedTriggers: layer_files(index.scripted_triggers, name, out); break;
    case C::ScriptedEffects: layer_files(index.scripted_effects, name, out); break;
    case C::Ideas:
      layer_files(index.ideas, name, out);
      idea_token_files(index.characters, name, out);
      break;
    case C::Characters: layer_files(index.characters, name, out); break;
    case C::LeaderAbilities: layer_files(index.leader_abilities, name, out); break;
    case C::TextColors: layer_files(index.text_colours, name, out); break;
    case C::Variables: {
      // The files that name it first, as the index lists them, then those that read it.
      std::vector<VariableRecord> occurrences = index.variable_occurrences.known_occurrences(name);
      std::stable_partition(occurrences.begin(), occurrences.end(), names_variable);
      for (const VariableRecord& occurrence : occurrences) out.push_back(occurrence.file.str());
      break;
    }
  }
  return out;
}

}  // namespace qmk
