#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "data/hoi4_data.h"
#include "index/definition_scopes.h"

namespace qmk {

struct CallFile;

// What a block holds, as a call `X = yes` in it is read: the game calls a
// scripted effect in effects and a scripted trigger in triggers; a block of
// data or of an entry's arguments calls nothing; Unknown where the file's or
// the block's kind does not tell.
enum class CallBlock : std::uint8_t { Effects, Triggers, Data, Unknown };

// Whether a key in a block of `kind` can call a scripted effect, or trigger.
inline bool calls_effects(CallBlock kind) { return kind == CallBlock::Effects || kind == CallBlock::Unknown; }
inline bool calls_triggers(CallBlock kind) { return kind == CallBlock::Triggers || kind == CallBlock::Unknown; }

// The kinds of the blocks of one script file, entered and left in the order
// of a walk over its tree. The file's kind comes from its path (below its
// root, or a whole path); the blocks' kinds from the definition's own blocks
// (a decision's `available` holds triggers, its `complete_effect` effects,
// an operation's `outcome_execute` effects), from the rows of data and
// modifiers of the scope table and, inside script, from the enclosing keys
// (`limit` and the triggers of the database switch an effect block to
// triggers; a trigger block holds triggers throughout; an effect's own
// arguments hold data, but those that hold triggers). A block below data
// that nothing places holds data; one of script no table places is Unknown.
class CallBlockWalk {
 public:
  explicit CallBlockWalk(std::string_view path);
  CallBlockWalk(std::string_view path, const AllDataV2& data);

  // The kind of the list being walked: the file's top, or the block last entered.
  CallBlock current() const { return kinds_.empty() ? top_ : kinds_.back(); }

  // The block of the statement `key` of the current list is entered; its kind.
  CallBlock enter(std::string_view key);
  void leave();

 private:
  CallBlock kind_of(std::string_view key) const;

  const AllDataV2& data_;
  const CallFile* file_ = nullptr;               // the file's table of blocks, none for most
  const DefinitionKind* definitions_ = nullptr;  // the file's scope table, for its data blocks
  CallBlock top_ = CallBlock::Unknown;
  std::vector<std::string_view> keys_;  // keys of the enclosing blocks from the file's top
  std::vector<CallBlock> kinds_;
};

}  // namespace qmk
