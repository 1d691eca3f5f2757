/*
 * Derives from the game database which keys take a number, which take a scope target, and which
 * words a variable operation's block reserves. The number and scope readers share one walk over
 * examples and parameter types and differ just in the value test and the type names passed to it.
 * The reserved words are gathered by a separate pass limited to variable operations. The accessors
 * without a data argument build their answer from the embedded database on first use and keep it
 * for the life of the program.
 */
#include "data/database_value_keys.h"

#include <initializer_list>
#include <string_view>

#include "data/variable_reference.h"
#include "parser/parser.h"
#include "utils/ascii_case.h"

namespace qmk {
namespace {

// Whether a value of an example is of the kind sought.
using ValueTest = bool (*)(const AstValue& value, const ParsedFile& parse);

// The unused parse parameter gives this the signature of `ValueTest`, so it can be passed where
// `is_scope` is.
bool is_number(const AstValue& value, const ParsedFile&) { return value.number() != nullptr; }

// A country tag or a chain of scope keywords ("FRA", "ROOT", "FROM.FROM").
bool is_scope(const AstValue& value, const ParsedFile& parse) {
  // A value that is not a scalar, such as a block, can't be a scope; the text is then checked as a
  // whole chain.
  if (!value.scalar()) return false;
  const auto text = value_text(value, parse.text_view());
  return text && is_scope_chain(*text);
}

// A parameter's type lists its forms ("int / variable", "float / variable / scope").
bool typed_as(std::string_view type, std::initializer_list<std::string_view> kinds) {
  // Takes the forms between slashes one at a time, trimmed: with the kinds "country" and "scope",
  // "variable / scope" fails on its first form and matches on its second. An empty type matches
  // nothing.
  while (!type.empty()) {
    const auto slash = type.find('/');
    std::string_view form = type.substr(0, slash);
    while (!form.empty() && form.front() == ' ') form.remove_prefix(1);
    while (!form.empty() && form.back() == ' ') form.remove_suffix(1);
    for (const std::string_view kind : kinds)
      if (form == kind) return true;
    if (slash == std::string_view::npos) break;
    type.remove_prefix(slash + 1);
  }
  return false;
}

bool names_the_variable(const NodeList& block, const ParsedFile& parse) {
  for (const AstNode& item : block)
    if (const auto* s = item.statement(); s && is_variable_name_key(parse.key(*s))) return true;
  return false;
}

// The values of the kind the statements named `name` write in an example,
// at any depth: as their value, or to an item of their block. The short
// form of a variable operation ("{ x = 1 }") is keyed by the variable, no
// item.
void example_values(const NodeList& items, const ParsedFile& parse, std::string_view name, ValueTest sought,
                    bool& anywhere, absl::flat_hash_set<std::string>& block_items) {
  for (const AstNode& item : items) {
    const AstValue* value = item.value();
    if (!value) continue;
    const auto* s = item.statement();
    const NodeList* block = value->block() ? &value->block()->children : nullptr;
    if (s && equals_ignore_ascii_case(parse.key(*s), name)) {
      // Being unequal to a value says too little about the key, so "!=" is skipped here and for
      // the items below. "is_ally_with = FRA" sets the flag under the scope test and leaves it
      // alone under the number test.
      if (s->op != Operator::Ne && sought(*value, parse)) anywhere = true;
      if (block && (!is_variable_operation(name) || names_the_variable(*block, parse)))
        for (const AstNode& child : *block)
          if (const auto* c = child.statement(); c && c->op != Operator::Ne && sought(c->value, parse))
            block_items.insert(ascii_lower(parse.key(*c)));
    }
    // Goes down whether or not this statement matched, since an example may wrap the entry in
    // another block or repeat it inside its own.
    if (block) example_values(*block, parse, name, sought, anywhere, block_items);
  }
}

void read_entries(const EntityMap& entries, ValueTest sought, std::initializer_list<std::string_view> kinds,
                  DatabaseValueKeys& out) {
  // The flag and the item set gather over all examples of one entry before they are stored, so one
  // fitting example is enough. Declared parameters are added even when no example writes them.
  for (const auto& [key, entry] : entries) {
    const std::string name = ascii_lower(entry.name.empty() ? key : entry.name);
    bool anywhere = false;
    absl::flat_hash_set<std::string> block_items;
    for (const std::string& example : entry.examples) {
      const ParsedFile parse = parse_script(example);
      example_values(parse.items, parse, name, sought, anywhere, block_items);
    }
    for (const auto& [parameter, def] : entry.parameters)
      if (typed_as(def.type, kinds)) block_items.insert(ascii_lower(parameter));
    if (anywhere) out.anywhere.insert(name);
    if (!block_items.empty()) out.items[name].insert(block_items.begin(), block_items.end());
  }
}

// Effects and triggers go into the same result; for a name found in both, the item sets are
// united.
DatabaseValueKeys read_keys(const AllDataV2& data, ValueTest sought, std::initializer_list<std::string_view> kinds) {
  DatabaseValueKeys out;
  read_entries(data.effects, sought, kinds, out);
  read_entries(data.triggers, sought, kinds, out);
  return out;
}

}  // namespace

DatabaseValueKeys read_database_number_keys(const AllDataV2& data) {
  return read_keys(data, is_number, {"int", "float"});
}

DatabaseValueKeys read_database_scope_keys(const AllDataV2& data) {
  return read_keys(data, is_scope, {"country", "scope"});
}

absl::flat_hash_set<std::string> read_database_operation_items(const AllDataV2& data) {
  absl::flat_hash_set<std::string> out;
  // Tells real items from effects and triggers written inside a loop's block. It looks up map
  // keys, so the word has to be lower case already.
  const auto is_entry = [&](const std::string& key) { return data.effects.contains(key) || data.triggers.contains(key); };
  for (const EntityMap* entries : {&data.effects, &data.triggers}) {
    for (const auto& [key, entry] : *entries) {
      const std::string name = ascii_lower(entry.name.empty() ? key : entry.name);
      if (!is_variable_operation(name)) continue;
      for (const auto& [parameter, def] : entry.parameters) out.insert(ascii_lower(parameter));
      for (const std::string& example : entry.examples) {
        const ParsedFile parse = parse_script(example);
        // Just the top-level statements of the example are examined, unlike the recursive walk
        // above.
        for (const AstNode& item : parse.items) {
          const auto* s = item.statement();
          const NodeList* block = s && s->value.block() ? &s->value.block()->children : nullptr;
          // A short form's one item is the variable.
          if (!block || !equals_ignore_ascii_case(parse.key(*s), name) || !names_the_variable(*block, parse)) continue;
          // Children that hold a block are passed over. "set_variable = { var = x value = 5 }"
          // offers "var" and "value", and each is kept unless it is itself the key of an effect or
          // trigger.
          for (const AstNode& child : *block)
            if (const auto* c = child.statement(); c && !c->value.block())
              if (std::string word = ascii_lower(parse.key(*c)); !is_entry(word)) out.insert(std::move(word));
        }
      }
    }
  }
  return out;
}

bool is_operation_item_word(std::string_view word) {
  static const auto* const items = new absl::flat_hash_set<std::string>(read_database_operation_items(*GAME_DATA));
  // The stored words are lower case, so `word` is lowered for the lookup; that copy is made last,
  // when the two cheaper tests have failed.
  return is_variable_name_key(word) || equals_ignore_ascii_case(word, "tooltip") || items->contains(ascii_lower(word));
}

const DatabaseValueKeys& database_number_keys() {
  // Deliberately never freed, so references handed out stay valid even while other statics are
  // destroyed at exit.
  static const DatabaseValueKeys* const keys = new DatabaseValueKeys(read_database_number_keys(*GAME_DATA));
  return *keys;
}

const DatabaseValueKeys& database_scope_keys() {
  static const DatabaseValueKeys* const keys = new DatabaseValueKeys(read_database_scope_keys(*GAME_DATA));
  return *keys;
}

}  // namespace qmk
