#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "data/hoi4_data.h"
#include "data/scope.h"
#include "index/definition_scopes.h"
#include "index/kind_map.h"
#include "index/records.h"
#include "parser/ast.h"

namespace qmk {

// The maps and the place a scope walk reads besides the tree.
struct ScopeWalkInputs {
  std::string_view location;  // the document's path or URI text; folder tests only
  const OccurrenceMap<EventTargetRecord>* event_targets = nullptr;
  const KindMap<CharacterRecord>* characters = nullptr;
  const KindMap<AchievementRecord>* achievements = nullptr;
};

// The scope frames of one walk over a script document. The rule walk, hover
// and completion enter and leave blocks through it, so all three see the same
// stack at the same place. The stack is the caller's (its bottom frame the
// file's root) and is left as it was found once every block is left.
class ScopeWalk {
 public:
  ScopeWalk(const AllDataV2& data, ScopeStack& stack, const ScopeWalkInputs& inputs, std::string_view text);
  ScopeWalk(const ScopeWalk&) = delete;
  ScopeWalk& operator=(const ScopeWalk&) = delete;

  const ScopeStack& stack() const { return stack_; }

  // A node list is entered: the file's top, a bare block, or the block of the
  // statement last entered with enter_block.
  void enter_list(std::span<const AstNode> items);
  void leave_list();

  // The block of the statement `key` of the current list is entered; true
  // when that pushed a frame.
  bool enter_block(std::string_view key);
  void leave_block();

  // Whether the list being walked holds script: the block last entered does,
  // or the file's kind runs script from this depth on.
  bool in_script() const;

 private:
  struct List {
    bool state_targeted;  // the list or one around it holds state_target = yes
    bool weights;         // the list's keys are weights (random_list, random_events)
  };
  struct Block {
    bool pushed;
    bool list_entered;  // its own list was entered
    bool random;        // random_list or random_events
  };

  std::optional<ScopeFrame> frame_for(std::string_view key, bool parent_script, const List& list) const;

  const AllDataV2& data_;
  ScopeStack& stack_;
  ScopeWalkInputs inputs_;
  std::string_view text_;
  const DefinitionKind* kind_ = nullptr;
  bool caller_scoped_ = false;
  std::vector<std::string_view> keys_;  // keys of the enclosing blocks from the file's top
  std::vector<bool> script_;            // per key: its block holds script
  std::vector<List> lists_;
  std::vector<Block> blocks_;
};

}  // namespace qmk
