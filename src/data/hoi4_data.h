#pragma once

#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/scope.h"

namespace qmk {

// The kind of a database entry.
enum class BlockType : std::uint8_t {
  TriggerScope = 0,
  ValueTrigger = 1,
  EffectScope = 2,
  ValueEffect = 3,
  Modifier = 4,
  FlowControl = 5,
  DualScope = 6,
  IdeaProperty = 7,
  ArrayScope = 8,
  ScriptedTrigger = 9,
  ScriptedEffect = 10,
};

// How an entry's block relates to the scope stack.
enum class StackBehaviour : std::uint8_t {
  Push = 0,
  Passthrough = 1,
  Transparent = 2,
};

// Database spellings ("value_trigger", "passthrough").
std::string_view block_type_name(BlockType type);
std::string_view stack_behaviour_name(StackBehaviour behaviour);

struct ScopeUsageHelper {
  std::vector<Scope> usage;
  std::string usage_restriction;
};

struct ParameterDef {
  std::string type;
  std::string value_type;
  std::string description;
  bool optional = false;
  bool repeated = false;
};

struct HOI4Entity {
  std::string name;
  std::string description;
  ScopeUsageHelper scopes;
  std::optional<Scope> pushes_scope;
  absl::flat_hash_map<std::string, ParameterDef> parameters;
  std::vector<std::string> examples;
  StackBehaviour stack_behaviour = StackBehaviour::Passthrough;
  BlockType block_type = BlockType::ValueEffect;
  std::string version_added;
  std::string notes;
  std::uint32_t vanilla_usage_count = 0;
  bool deprecated = false;
  bool param_container = false;
};

struct ChainTarget {
  Scope scope = Scope::Unknown;
  std::string restriction;
};

struct ScopeInfo {
  std::string description;
  absl::flat_hash_map<std::string, ChainTarget> chain_targets;
};

using EntityMap = absl::flat_hash_map<std::string, HOI4Entity>;

// The whole game database.
struct AllDataV2 {
  std::uint32_t version = 0;
  EntityMap triggers;
  EntityMap effects;
  EntityMap modifiers;
  absl::flat_hash_map<std::string, ScopeInfo> scopes;
  std::vector<std::string> transparent_block_types;
};

// Outcome of reading a database text: the data, or the reader's error with
// its line and column.
struct GameDataParse {
  std::optional<AllDataV2> data;
  std::string error;

  bool ok() const { return data.has_value(); }
};

// Reads any text in the database format.
GameDataParse parse_game_data(std::string_view text);

// The database text compiled into the program.
std::string_view embedded_game_data_text();

// Reads `text`; a failure is a defect of the build: the message goes to
// standard error and the process aborts.
AllDataV2 load_game_data(std::string_view text);

// Reads the embedded text, with the same fatal failure.
AllDataV2 load_game_data();

// Process-wide database, loaded once on first use from any thread (concurrent
// first users wait) and never changed or released afterwards.
struct GameDataRef {
  const AllDataV2& operator*() const;
  const AllDataV2* operator->() const { return &**this; }
};

inline constexpr GameDataRef GAME_DATA{};

}  // namespace qmk
