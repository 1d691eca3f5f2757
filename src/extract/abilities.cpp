/*
 * Turns the parsed script of a file into leader ability records keyed by name. A recursive walk
 * finds the `ability` blocks and hands each statement in them to a visitor; the extractor's
 * visitor builds a record from the statement's key and sends the fields of its block through one
 * key dispatch. Records gather in a map the caller owns, where a later definition replaces an
 * earlier one of the same name. The built-in abilities are a fallback that tests this same map, so
 * they belong after the last file: added earlier, they would stay mixed in with the defined ones.
 */
#include "extract/abilities.h"

#include <optional>
#include <string>

#include "utils/numbers.h"

namespace qmk {
namespace {

// A number as it is, or an unquoted word read as a decimal float.
std::optional<double> float_value(const AstValue& value, std::string_view text) {
  // Only numbers and unquoted words are looked at, so a block gives nothing.
  if (const auto* n = value.number()) return n->value;
  if (const auto* word = value.scalar()) return parse_f64(checked_slice(text, word->start, word->end));
  return std::nullopt;
}

// A value without text leaves the field as it was, so of several equal keys the last readable one
// counts.
void set_text(std::optional<std::string>& field, const AstValue& value, std::string_view text) {
  if (auto t = owned_text(value, text)) field = std::move(t);
}

void set_int(std::optional<std::int32_t>& field, const AstValue& value, std::string_view text) {
  if (auto n = value_as_i32(value, text)) field = n;
}

// A boolean, or an unquoted word that is true only when it is exactly "yes";
// any other value clears the field.
std::optional<bool> cancelable_value(const AstValue& value, std::string_view text) {
  if (const auto* flag = value.boolean()) return flag->value;
  if (const auto* word = value.scalar()) return checked_slice(text, word->start, word->end) == "yes";
  return std::nullopt;
}

void read_field(LeaderAbilityRecord& r, std::string_view key, const AstValue& value, std::string_view text) {
  if (key_is_ci(key, "name")) {
    set_text(r.name_key, value, text);
  } else if (key_is_ci(key, "desc")) {
    set_text(r.desc_key, value, text);
  } else if (key_is_ci(key, "icon")) {
    set_text(r.icon, value, text);
  } else if (key_is_ci(key, "type")) {
    set_text(r.type, value, text);
  } else if (key_is_ci(key, "sound_effect")) {
    set_text(r.sound_effect, value, text);
  } else if (key_is_ci(key, "cost")) {
    // A cost that cannot be read keeps the one read before it.
    if (auto cost = float_value(value, text)) r.cost = cost;
  } else if (key_is_ci(key, "duration")) {
    set_int(r.duration, value, text);
  } else if (key_is_ci(key, "cooldown")) {
    set_int(r.cooldown, value, text);
  } else if (key_is_ci(key, "cancelable")) {
    // Assigned without a test, unlike the fields above: `cancelable = yes` followed by `cancelable
    // = { }` ends unset, while a block after a readable `cost` changes nothing.
    r.cancelable = cancelable_value(value, text);
  } else if (key_is_ci(key, "allowed")) {
    // For this key and the three below only the presence counts; the value is not read, so an
    // empty block sets the flag too.
    r.has_allowed = true;
  } else if (key_is_ci(key, "unit_modifiers")) {
    r.has_unit_modifiers = true;
  } else if (key_is_ci(key, "one_time_effect")) {
    r.has_one_time_effect = true;
  } else if (key_is_ci(key, "ai_will_do")) {
    r.has_ai_will_do = true;
  }
}

// Hands each statement of an `ability` block, at any depth below plain
// blocks, to `visit`.
void walk(Items items, std::string_view text, const AbilityDefinitionVisitor& visit) {
  for (const AstNode& node : items) {
    if (const auto* bare = node.bare_value()) {
      if (const NodeList* children = any_block_items(bare->value)) walk(items_of(*children), text, visit);
      continue;
    }
    const auto* s = node.statement();
    if (!s) continue;
    const NodeList* children = block_items(s->value);
    if (!children) continue;
    // The statements of an `ability` block go to the visitor and the walk does not enter them, so
    // in `ability = { a = { ability = { b = { } } } }` only `a` is reported.
    if (key_is_ci(key_text(*s, text), "ability")) {
      for_each_statement(items_of(*children), text, visit);
    } else {
      walk(items_of(*children), text, visit);
    }
  }
}

}  // namespace

void extract_abilities(Items items, std::string_view text, std::string_view path,
                       ExtractorOutput<LeaderAbilityRecord>& out) {
  FileRef file(path);
  for_each_ability_definition(items, text, [&](const AstNode::Statement& definition, std::string_view name) {
    LeaderAbilityRecord record;
    record.name = std::string(name);
    record.file = file.get();
    record.range = definition.key_range();
    // A definition without a block still gives a record, with just its name, file and range.
    if (const NodeList* fields = block_items(definition.value)) {
      for_each_statement(items_of(*fields), text, [&](const AstNode::Statement& field, std::string_view key) {
        read_field(record, key, field.value, text);
      });
    }
    insert_replacing(out, std::string(name), std::move(record));
  });
}

void for_each_ability_definition(Items items, std::string_view text, const AbilityDefinitionVisitor& visit) {
  walk(items, text, visit);
}

LeaderAbilityRecord builtin_ability(std::string_view name) {
  LeaderAbilityRecord record;
  record.name = std::string(name);
  record.type = "army_leader";
  return record;
}

void add_builtin_abilities_if_empty(ExtractorOutput<LeaderAbilityRecord>& out) {
  // The test is on the whole map: a single ability from a file keeps out the entire built-in list.
  if (!out.empty()) return;
  for (std::string_view name : BUILTIN_ABILITIES) insert_replacing(out, std::string(name), builtin_ability(name));
}

}  // namespace qmk
