/*
 * Answers two case-blind questions about idea names by folding whole record maps into lower-case
 * hash tables. Each lookup asks its own static cache for the table belonging to the map it was
 * given, passing the fold function that builds it, then searches with the lower-cased text.
 */
#include "rules/idea_name_lookup.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "index/derived_cache.h"
#include "utils/ascii_case.h"

namespace qmk {
namespace {

using FoldedNames = absl::flat_hash_map<std::string, std::string>;  // lower case -> defined name
using FoldedTokens = absl::flat_hash_set<std::string>;

FoldedNames fold_idea_names(const KindMap<IdeaRecord>& ideas) {
  FoldedNames out;
  for (std::size_t shard = 0; shard < ideas.shard_count(); ++shard)
    ideas.for_each_in_shard(shard, [&](const SharedStr& name, const auto&) {
      auto [it, inserted] = out.try_emplace(ascii_lower(name.view()), name.view());
      // Shards are not walked in name order, so the smaller name replaces the stored one: of `Foo`
      // and `foo`, `Foo` wins in either order, as upper-case letters sort first.
      if (!inserted && name.view() < it->second) it->second = std::string(name.view());
    });
  return out;
}

FoldedTokens fold_idea_tokens(const KindMap<CharacterRecord>& characters) {
  FoldedTokens out;
  for (std::size_t shard = 0; shard < characters.shard_count(); ++shard)
    characters.for_each_in_shard(shard, [&](const SharedStr&, const LayeredValue<CharacterRecord>& value) {
      // Only the current layer's roles count, and roles without a token add nothing.
      for (const CharacterRole& role : value.current().roles)
        if (role.idea_token) out.insert(ascii_lower(*role.idea_token));
    });
  return out;
}

}  // namespace

std::optional<std::string> idea_in_other_case(const KindMap<IdeaRecord>& ideas, std::string_view text) {
  static DerivedCache<KindMap<IdeaRecord>, FoldedNames> cache;
  const auto table = cache.get(ideas, fold_idea_names);
  const auto it = table->find(ascii_lower(text));
  if (it == table->end()) return std::nullopt;
  return it->second;
}

bool is_character_idea_token(const KindMap<CharacterRecord>& characters, std::string_view text) {
  static DerivedCache<KindMap<CharacterRecord>, FoldedTokens> cache;
  return cache.get(characters, fold_idea_tokens)->contains(ascii_lower(text));
}

}  // namespace qmk
