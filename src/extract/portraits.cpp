/*
 * Builds one portrait record per top-level block. A block's direct keys set the flags, the
 * ideologies and, for continents, the name, while a separate recursive pass gathers sprite names
 * from the whole body. The outer function then settles kind, name and position and inserts the
 * record, a later one replacing an earlier one of the same name.
 */
#include "extract/portraits.h"

#include <absl/container/flat_hash_set.h>

#include <algorithm>

#include "parser/ast.h"

namespace qmk {
namespace {

using SpriteSet = absl::flat_hash_set<std::string>;

void collect_into(Items items, std::string_view text, SpriteSet& seen, std::vector<std::string>& sprites) {
  for (const AstNode& node : items) {
    const AstValue* value = node.value();
    if (!value) continue;
    // The prefix is compared with case, so "gfx_a" is not taken.
    if (auto t = text_value(*value, text); t && t->starts_with("GFX_")) {
      // The set decides whether a name is new and the vector keeps the order of first appearance.
      if (seen.emplace(t->data(), t->size()).second) sprites.emplace_back(*t);
    }
    // Tagged blocks are entered as well, unlike in the key scan of read_definition.
    if (const NodeList* inner = any_block_items(*value)) collect_into(items_of(*inner), text, seen, sprites);
  }
}

void read_political(const AstValue& value, std::string_view text, std::vector<std::string>& ideologies) {
  const NodeList* inner = block_items(value);
  if (!inner) return;
  for_each_statement(items_of(*inner), text, [&](const AstNode::Statement&, std::string_view key) {
    // A linear search keeps file order without a second container. The comparison is exact, so
    // names that differ in case are separate entries.
    if (std::find(ideologies.begin(), ideologies.end(), key) == ideologies.end()) ideologies.emplace_back(key);
  });
}

PortraitRecord read_definition(Items body, std::string_view text, bool is_continent) {
  PortraitRecord portrait;
  for_each_statement(body, text, [&](const AstNode::Statement& s, std::string_view key) {
    // The key alone sets a flag; its value is not looked at, so even an empty block counts.
    if (key_is_ci(key, "army")) {
      portrait.has_army = true;
    } else if (key_is_ci(key, "navy")) {
      portrait.has_navy = true;
    } else if (key_is_ci(key, "male")) {
      portrait.has_male = true;
    } else if (key_is_ci(key, "female")) {
      portrait.has_female = true;
    } else if (key_is_ci(key, "operative")) {
      portrait.has_operative = true;
    } else if (key_is_ci(key, "scientist")) {
      portrait.has_scientist = true;
    } else if (key_is_ci(key, "political")) {
      portrait.has_political = true;
      // Repeated "political" blocks extend the same list without duplicates.
      read_political(s.value, text, portrait.political_ideologies);
    } else if (is_continent && key_is_ci(key, "name")) {
      if (auto t = owned_text(s.value, text)) portrait.continent_name = std::move(*t);
    }
  });
  // Starts again from the whole body, so sprites under keys not named above are found too.
  collect_portrait_sprites(body, text, portrait.sprites);
  return portrait;
}

}  // namespace

void extract_portraits(Items items, std::string_view text, std::string_view path,
                       ExtractorOutput<PortraitRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& s, std::string_view key) {
    const NodeList* body = block_items(s.value);
    if (!body) return;
    const bool is_continent = key_is_ci(key, "continent");
    PortraitRecord portrait = read_definition(items_of(*body), text, is_continent);
    if (is_continent) {
      portrait.kind = PortraitKind::Continent;
      // Continents without a name text fall back to the key as written, so several of them with
      // the same spelling share one entry.
      portrait.name = portrait.continent_name ? *portrait.continent_name : std::string(key);
    } else {
      portrait.kind = key_is_ci(key, "default") ? PortraitKind::Default : PortraitKind::CountryTag;
      portrait.name = std::string(key);
    }
    portrait.file = file.get();
    portrait.range = s.key_range();
    // Copied before the record is moved into the map.
    std::string name = portrait.name;
    insert_replacing(out, std::move(name), std::move(portrait));
  });
}

void collect_portrait_sprites(Items items, std::string_view text, std::vector<std::string>& sprites) {
  // Seeded with what the vector already holds, so calls that add to one vector do not repeat a
  // sprite.
  SpriteSet seen(sprites.begin(), sprites.end());
  collect_into(items, text, seen, sprites);
}

}  // namespace qmk
