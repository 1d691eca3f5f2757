/*
 * Turns the statements of a parsed script into CharacterRecords. walk finds the definitions at any
 * depth and hands them to define_character, where the statement key is the name, or to
 * define_generated_character, where a value inside the block is. Both set name, file and range and
 * let extract_character fill in the rest from the body. Finished records go into `out` through
 * insert_replacing, so the order in which definitions are met decides which one of a name stands.
 */
#include "extract/characters.h"

#include <array>
#include <optional>
#include <string>

#include "parser/ast.h"
#include "utils/ascii_case.h"

namespace qmk {
namespace {

constexpr std::array<std::string_view, 6> kRoleKeys = {"advisor",       "scientist",      "navy_leader",
                                                       "field_marshal", "country_leader", "corps_commander"};

bool is_role_key(std::string_view lower) {
  for (std::string_view role : kRoleKeys) {
    if (lower == role) return true;
  }
  return false;
}

// Assigns only when the value has text: a repeated key overwrites the earlier text, but one whose
// value yields none leaves the field as it was.
void set_text(std::optional<std::string>& field, const AstValue& value, std::string_view text) {
  if (auto t = owned_text(value, text)) field = std::move(*t);
}

using SkillField = std::optional<std::int32_t> CharacterRole::*;

// Pairs a lower-cased script key with the CharacterRole member it fills, so a new skill needs one
// row in kSkillKeys and no branch in read_role.
struct SkillKey {
  std::string_view key;
  SkillField field;
};

constexpr std::array<SkillKey, 7> kSkillKeys = {{
    {"skill", &CharacterRole::skill},
    {"attack_skill", &CharacterRole::attack_skill},
    {"defense_skill", &CharacterRole::defense_skill},
    {"planning_skill", &CharacterRole::planning_skill},
    {"logistics_skill", &CharacterRole::logistics_skill},
    {"maneuvering_skill", &CharacterRole::maneuvering_skill},
    {"coordination_skill", &CharacterRole::coordination_skill},
}};

// Reads one role block. `lower_key` is stored as the role's name and must already be lower-case,
// since define_generated_character compares it with "advisor".
CharacterRole read_role(std::string lower_key, Items items, std::string_view text) {
  CharacterRole role;
  role.role = std::move(lower_key);
  for_each_statement(items, text, [&](const AstNode::Statement& s, std::string_view raw_key) {
    if (raw_key.empty()) return;
    const std::string key = ascii_lower(raw_key);
    if (key == "traits") {
      const NodeList* traits = any_block_items(s.value);
      if (!traits) return;
      // Only bare entries count as traits, and they are appended, so a second `traits` block adds
      // to the first instead of replacing it.
      for (const AstNode& item : *traits) {
        const auto* bare = item.bare_value();
        if (!bare) continue;
        if (auto t = owned_text(bare->value, text)) role.traits.push_back(std::move(*t));
      }
    } else if (key == "ideology") {
      set_text(role.ideology, s.value, text);
    } else if (key == "idea_token") {
      set_text(role.idea_token, s.value, text);
    } else {
      for (const SkillKey& skill : kSkillKeys) {
        // A value that reads as no integer clears an earlier one.
        if (key == skill.key) role.*skill.field = value_as_i32(s.value, text);
      }
    }
  });
  return role;
}

// Flattens the two levels of a `portraits` block into one key: `Civilian = { Large = X }` gives
// the slot "civilian_large" with the sprite X. Groups whose value is no block and sizes without
// text are skipped.
void read_portrait_slots(Items groups, std::string_view text, CharacterRecord& character) {
  for_each_statement(groups, text, [&](const AstNode::Statement& group, std::string_view group_key) {
    const NodeList* sizes = block_items(group.value);
    if (!sizes) return;
    const std::string group_lower = ascii_lower(group_key);
    for_each_statement(items_of(*sizes), text, [&](const AstNode::Statement& size, std::string_view size_key) {
      auto sprite = owned_text(size.value, text);
      if (!sprite) return;
      std::string slot = group_lower;
      slot += '_';
      slot += ascii_lower(size_key);
      // A slot met again takes the later sprite, also when it comes from another `portraits` block
      // or an `instance` of the same character.
      character.portraits.insert_or_assign(std::move(slot), std::move(*sprite));
    });
  });
}

void define_character(const AstNode::Statement& s, std::string_view key, std::string_view text, FileRef& file,
                      ExtractorOutput<CharacterRecord>& out) {
  CharacterRecord character;
  character.name = std::string(key);
  character.file = file.get();
  character.range = s.key_range();
  if (const NodeList* body = block_items(s.value)) extract_character(items_of(*body), text, character);
  std::string name = character.name;
  insert_replacing(out, std::move(name), std::move(character));
}

// The advisor blocks of a character body, in the order its roles are read.
void collect_advisors(Items items, std::string_view text, std::vector<const AstNode::Statement*>& out) {
  // Descends into `instance` only and skips advisors without a block, the same choice
  // extract_character makes; the pairing in define_generated_character rests on both visiting the
  // blocks in the same order.
  for_each_statement(items, text, [&](const AstNode::Statement& s, std::string_view key) {
    const NodeList* inner = block_items(s.value);
    if (!inner) return;
    if (key_is_ci(key, "instance")) collect_advisors(items_of(*inner), text, out);
    if (key_is_ci(key, "advisor")) out.push_back(&s);
  });
}

// A character made by the `generate_character` effect: its token is the
// `token_base` value. An advisor with an `idea_token` of its own is named by
// it as written (as the game's scripts name them); one without is named by
// the base, '_' and its `slot`.
void define_generated_character(const AstNode::Statement& s, std::string_view text, FileRef& file,
                                ExtractorOutput<CharacterRecord>& out) {
  const NodeList* body = block_items(s.value);
  if (!body) return;
  const AstNode::Statement* base = last_statement_ci(items_of(*body), text, "token_base");
  if (!base) return;
  auto token = owned_text(base->value, text);
  if (!token || token->empty()) return;
  CharacterRecord character;
  character.name = *token;
  character.file = file.get();
  character.range = base->value_range;
  extract_character(items_of(*body), text, character);
  std::vector<const AstNode::Statement*> advisors;
  collect_advisors(items_of(*body), text, advisors);
  // Index of the advisor block that belongs to the next "advisor" role; roles of other kinds do
  // not advance it.
  std::size_t next = 0;
  for (CharacterRole& role : character.roles) {
    if (role.role != "advisor" || next >= advisors.size()) continue;
    // Advance before the `idea_token` test, otherwise a role that has its own token would shift
    // the later roles onto the wrong blocks. The block is non-null because collect_advisors keeps
    // only statements with one.
    const NodeList* advisor = block_items(advisors[next++]->value);
    if (role.idea_token) continue;
    const AstNode::Statement* slot = last_statement_ci(items_of(*advisor), text, "slot");
    if (!slot) continue;
    // With the base "abc" and the slot "theorist" the token becomes "abc_theorist"; without a
    // readable slot it stays unset.
    if (auto name = owned_text(slot->value, text)) role.idea_token = *token + "_" + *name;
  }
  insert_replacing(out, std::move(*token), std::move(character));
}

// Hands each `generate_character` block to `generated` and each statement
// of a `characters` block to `defined`, at any depth of plain blocks.
template <class Generated, class Defined>
void walk(Items items, std::string_view text, const Generated& generated, const Defined& defined) {
  for (const AstNode& node : items) {
    if (const auto* bare = node.bare_value()) {
      if (const NodeList* inner = block_items(bare->value)) walk(items_of(*inner), text, generated, defined);
      continue;
    }
    const auto* s = node.statement();
    if (!s) continue;
    const NodeList* inner = block_items(s->value);
    if (!inner) continue;
    if (key_is_ci(key_text(*s, text), "generate_character")) {
      // Neither this block nor a `characters` block is searched further, so a definition nested
      // inside one is left to its callback.
      generated(*s);
    } else if (key_is_ci(key_text(*s, text), "characters")) {
      for_each_statement(items_of(*inner), text, defined);
    } else {
      walk(items_of(*inner), text, generated, defined);
    }
  }
}

}  // namespace

void extract_characters(Items items, std::string_view text, std::string_view path,
                        ExtractorOutput<CharacterRecord>& out) {
  FileRef file(path);
  walk(
      items, text, [&](const AstNode::Statement& s) { define_generated_character(s, text, file, out); },
      [&](const AstNode::Statement& def, std::string_view key) { define_character(def, key, text, file, out); });
}

void for_each_character_definition(Items items, std::string_view text, const CharacterDefinitionVisitor& visit) {
  // The empty callback makes walk pass over `generate_character` blocks whole.
  walk(items, text, [](const AstNode::Statement&) {}, visit);
}

// Fills `character` without resetting it, so an `instance` block writes into the same record as
// its parent: later texts win, roles accumulate.
void extract_character(Items items, std::string_view text, CharacterRecord& character) {
  for_each_statement(items, text, [&](const AstNode::Statement& s, std::string_view raw_key) {
    if (raw_key.empty()) return;
    std::string key = ascii_lower(raw_key);
    if (key == "name") {
      set_text(character.name_key, s.value, text);
    } else if (key == "desc") {
      set_text(character.desc_key, s.value, text);
    } else if (key == "gender") {
      set_text(character.gender, s.value, text);
    } else if (const NodeList* inner = block_items(s.value)) {
      if (key == "instance") {
        extract_character(items_of(*inner), text, character);
      } else if (key == "portraits") {
        read_portrait_slots(items_of(*inner), text, character);
      } else if (is_role_key(key)) {
        character.roles.push_back(read_role(std::move(key), items_of(*inner), text));
      }
    }
  });
}

}  // namespace qmk
