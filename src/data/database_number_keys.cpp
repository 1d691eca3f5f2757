/*
 * Learns which effects and triggers take a number, and which items of their blocks do, by parsing
 * the example scripts kept in the game database and reading the declared parameter types. Both
 * entry maps are read into one result under lower-cased names, so an effect and a trigger of the
 * same name share one record.
 */
#include "data/database_number_keys.h"

#include <string_view>

#include "data/variable_reference.h"
#include "parser/parser.h"
#include "utils/ascii_case.h"

namespace qmk {
namespace {

// A parameter's type lists its forms ("int / variable", "float / variable / scope").
bool typed_as_number(std::string_view type) {
  // Each turn cuts one form off the front and trims its spaces: "variable / float" gives
  // "variable", then "float", which matches. Whole forms are compared, so a longer word that
  // merely begins with "int" does not count.
  while (!type.empty()) {
    const auto slash = type.find('/');
    std::string_view form = type.substr(0, slash);
    while (!form.empty() && form.front() == ' ') form.remove_prefix(1);
    while (!form.empty() && form.back() == ' ') form.remove_suffix(1);
    if (form == "int" || form == "float") return true;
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

// The numbers the statements named `name` write in an example, at any depth:
// as their value, or to an item of their block. The short form of a variable
// operation ("{ x = 1 }") is keyed by the variable, no item.
void example_numbers(const NodeList& items, const ParsedFile& parse, std::string_view name, bool& anywhere,
                     absl::flat_hash_set<std::string>& block_items) {
  for (const AstNode& item : items) {
    const AstValue* value = item.value();
    if (!value) continue;
    const auto* s = item.statement();
    const NodeList* block = value->block() ? &value->block()->children : nullptr;
    if (s && equals_ignore_ascii_case(parse.key(*s), name)) {
      // "!=" with a number is left out; the other operators count.
      if (value->number() && s->op != Operator::Ne) anywhere = true;
      if (block && (!is_variable_operation(name) || names_the_variable(*block, parse)))
        for (const AstNode& child : *block)
          if (const auto* c = child.statement(); c && c->value.number() && c->op != Operator::Ne)
            block_items.insert(ascii_lower(parse.key(*c)));
    }
    // The walk goes on inside a matching block too, so a use nested in another statement of the
    // example is still found.
    if (block) example_numbers(*block, parse, name, anywhere, block_items);
  }
}

void read_entries(const EntityMap& entries, DatabaseNumberKeys& out) {
  for (const auto& [key, entry] : entries) {
    // An entry without a name of its own goes by its map key.
    const std::string name = ascii_lower(entry.name.empty() ? key : entry.name);
    bool anywhere = false;
    absl::flat_hash_set<std::string> block_items;
    for (const std::string& example : entry.examples) {
      const ParsedFile parse = parse_script(example);
      example_numbers(parse.items, parse, name, anywhere, block_items);
    }
    for (const auto& [parameter, def] : entry.parameters)
      if (typed_as_number(def.type)) block_items.insert(ascii_lower(parameter));
    if (anywhere) out.anywhere.insert(name);
    // An entry with no number items gets no record, so the map holds no empty sets.
    if (!block_items.empty()) out.items[name].insert(block_items.begin(), block_items.end());
  }
}

}  // namespace

DatabaseNumberKeys read_database_number_keys(const AllDataV2& data) {
  DatabaseNumberKeys out;
  read_entries(data.effects, out);
  read_entries(data.triggers, out);
  return out;
}

const DatabaseNumberKeys& database_number_keys() {
  // Built once, under the language's thread-safe static initialization, and never freed, so the
  // reference stays valid through program exit. Later changes to the game data would not show
  // here.
  static const DatabaseNumberKeys* const keys = new DatabaseNumberKeys(read_database_number_keys(*GAME_DATA));
  return *keys;
}

}  // namespace qmk
