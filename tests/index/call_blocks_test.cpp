#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "index/call_blocks.h"

namespace qmk {
namespace {

// The kind of the block at the end of `keys` in the file at `path`.
CallBlock kind_at(std::string_view path, const std::vector<std::string_view>& keys) {
  CallBlockWalk walk(path);
  for (std::string_view key : keys) walk.enter(key);
  return walk.current();
}

// Data comes only from a row of data or modifiers, and reaches the blocks
// below it that nothing places; script a row names without telling effects
// from triggers is unknown; a definition's script blocks and an effect's
// trigger arguments get their kind.
TEST(CallBlocks, KindsByNesting) {
  using K = CallBlock;
  const struct {
    const char* path;
    std::vector<std::string_view> keys;
    CallBlock kind;
  } cases[] = {
      {"common/operations/o.txt", {"op"}, K::Data},
      {"common/operations/o.txt", {"op", "equipment"}, K::Data},
      {"common/operations/o.txt", {"op", "outcome_execute"}, K::Effects},
      {"common/operations/o.txt", {"op", "outcome_execute", "ROOT"}, K::Effects},
      {"common/operations/o.txt", {"op", "selection_target_state"}, K::Triggers},
      // The weights of an AI's peace demands run on a scope the model has no value for.
      {"common/ai_peace/p.txt", {"peace"}, K::Data},
      {"common/ai_peace/p.txt", {"peace", "annex"}, K::Unknown},
      {"common/ai_peace/p.txt", {"peace", "enable"}, K::Triggers},
      {"common/characters/c.txt", {"characters", "X", "instance", "portraits", "civilian"}, K::Data},
      {"common/characters/c.txt", {"characters", "X", "portraits", "army"}, K::Data},
      {"common/characters/c.txt", {"characters", "X", "advisor", "do_effect"}, K::Triggers},
      {"common/decisions/d.txt", {"c", "d", "complete_effect", "start_civil_war"}, K::Effects},
      {"common/decisions/d.txt", {"c", "d", "complete_effect", "start_civil_war", "states_filter"}, K::Triggers},
      {"common/decisions/d.txt",
       {"c", "d", "complete_effect", "transfer_units_fraction", "keep_unit_leaders_trigger"},
       K::Triggers},
      {"common/decisions/d.txt", {"c", "d", "complete_effect", "transfer_units_fraction", "states_filter"},
       K::Triggers},
      {"common/dynamic_modifiers/m.txt", {"m"}, K::Data},
      {"common/dynamic_modifiers/m.txt", {"m", "enable"}, K::Triggers},
  };
  for (const auto& c : cases) {
    std::string keys;
    for (std::string_view key : c.keys) keys += "/" + std::string(key);
    EXPECT_EQ(kind_at(c.path, c.keys), c.kind) << c.path << keys;
  }
}

}  // namespace
}  // namespace qmk
