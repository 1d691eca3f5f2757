/*
 * Checks how nested block names and file folders lead to a scope in definition files. Patterns are
 * first matched alone against block paths; then a file path picks a definition kind, and that kind
 * turns a block path into a scope or nullopt. A last test separates folders that run in their
 * caller's scope from one that does not.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "index/definition_scopes.h"

namespace qmk {
namespace {

// A pattern has to cover the whole path. `*` takes exactly one segment, `|` chooses inside one
// segment, so "a/b|c" accepts a then c, and `?` lets a segment be absent but not replaced.
TEST(DefinitionScopes, PatternMatches) {
  const struct {
    const char* pattern;
    std::vector<std::string_view> path;
    bool matches;
  } cases[] = {
      {"characters/*", {"characters", "GER_a"}, true},
      {"characters/*", {"characters"}, false},
      {"characters/*", {"characters", "GER_a", "advisor"}, false},
      {"CHARACTERS/*", {"characters", "x"}, true},
      {"a/b|c", {"a", "c"}, true},
      {"a/b|c", {"a", "d"}, false},
      {"a/instance?/b", {"a", "b"}, true},
      {"a/instance?/b", {"a", "instance", "b"}, true},
      {"a/instance?/b", {"a", "other", "b"}, false},
      {"a/*/b", {"a", "b"}, false},
      {"", {}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(definition_pattern_matches(c.pattern, c.path), c.matches) << c.pattern << " " << c.path.size();
}

// A folder without a kind gives a null pointer, so both kinds are asserted before they are
// dereferenced. Folder names are case-sensitive here, although block patterns ignore case.
TEST(DefinitionScopes, KindByFolder) {
  const DefinitionKind* characters = definition_kind_of("/mod/common/characters/GER.txt");
  ASSERT_NE(characters, nullptr);
  const std::vector<std::string_view> character = {"characters", "GER_a"};
  EXPECT_EQ(definition_block_scope(*characters, character), Scope::Character);
  const std::vector<std::string_view> available = {"characters", "GER_a", "instance", "advisor", "available"};
  EXPECT_EQ(definition_block_scope(*characters, available), Scope::Character);
  const std::vector<std::string_view> unnamed = {"characters", "GER_a", "advisor"};
  EXPECT_EQ(definition_block_scope(*characters, unnamed), std::nullopt);
  EXPECT_EQ(definition_kind_of("/mod/map/default.map"), nullptr);
  const DefinitionKind* events = definition_kind_of("/mod/events/GER.txt");
  ASSERT_NE(events, nullptr);
  const std::vector<std::string_view> state_event = {"state_event"};
  EXPECT_EQ(definition_block_scope(*events, state_event), Scope::State);
  EXPECT_EQ(definition_kind_of("/mod/common/Characters/GER.txt"), nullptr);
}

TEST(DefinitionScopes, CallerScopedFolders) {
  EXPECT_TRUE(runs_in_caller_scope("/mod/common/scripted_effects/a.txt"));
  EXPECT_TRUE(runs_in_caller_scope("/mod/common/scripted_triggers/a.txt"));
  EXPECT_FALSE(runs_in_caller_scope("/mod/common/decisions/a.txt"));
}

}  // namespace
}  // namespace qmk
