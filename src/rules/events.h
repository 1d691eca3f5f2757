#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "rules/rule.h"

namespace qmk {

// One of the five event keys ("country_event", "news_event", ...), exact.
bool is_event_type_key(std::string_view key);

// An event id split at its first "." (namespace, suffix); none without a ".".
struct EventIdParts {
  std::string_view namespace_part;
  std::string_view suffix;
};
std::optional<EventIdParts> event_id_namespace(std::string_view id);

// The suffix as a number: an optional "+" and decimal digits that fit 64 bits.
std::optional<std::uint64_t> event_id_number(std::string_view suffix);

// Why the game registers no event under an id.
enum class EventIdFault : std::uint8_t {
  SuffixNotInteger,     // "mine.79x"
  NamespaceUndeclared,  // no "add_namespace" of it anywhere
};

// The first fault of `id`: a suffix that is no integer, else a namespace
// (not digits alone) that neither `declared_here` (lower-cased) nor
// `namespaces` (as written, then lower-cased) holds. None for an id without
// both a namespace and a suffix, or one the game registers.
std::optional<EventIdFault> event_id_fault(std::string_view id, const KindMap<DefinitionRecord>& namespaces,
                                           const absl::flat_hash_set<std::string>& declared_here = {});

// The id as the game tells events apart: the namespace lower-cased (ASCII),
// "." and the suffix's number in decimal ("MINE.01" gives "mine.1"); a suffix
// that is no number, and an id without a ".", lower-cased whole.
std::string event_id_key(std::string_view id);

// Whether two ids name one event as the game reads them: equal keys.
bool same_event_id(std::string_view a, std::string_view b);

// The ids of `events` that name the event `id` names (`same_event_id`), in
// byte order. The key of every id is worked out once per state of the map.
std::vector<SharedStr> event_id_spellings(const KindMap<EventRecord>& events, std::string_view id);

// Whether `events` holds an id that names the event `id` names.
bool event_id_defined(const KindMap<EventRecord>& events, std::string_view id);

// Event ids, namespaces and references, and the contents of event definitions
// (QMK3008-QMK3011, QMK3013, QMK3016-QMK3020, QMK3022).
class EventRule final : public StatefulRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                  std::vector<Diagnostic>& diagnostics) override;
  void exit_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                 std::vector<Diagnostic>& diagnostics) override;

 private:
  struct EventFrame {
    std::optional<std::string> title;
    std::optional<std::string> desc;
    std::optional<std::string> picture;
    std::optional<std::string> id;
    LineColRange key_range;
    std::optional<LineColRange> last_unweighted_option;
    std::optional<LineColRange> title_key_range;
    std::optional<LineColRange> desc_key_range;
    std::optional<LineColRange> picture_key_range;
    std::optional<LineColRange> id_range;
    std::vector<LineColRange> unnamed_options;  // options closed without a "name"
    std::uint32_t depth = 0;                    // open blocks between the event's block and the walk
    std::uint32_t options = 0;
    std::uint32_t unweighted_options = 0;
    std::uint32_t choosable_options = 0;
    bool has_title = false;
    bool has_desc = false;
    bool hidden = false;
    bool not_definition = false;
  };
  struct OptionFrame {
    LineColRange range;
    bool has_name = false;
    bool has_ai_chance = false;
    bool ai_chance_zero = false;
    bool human_only = false;  // its trigger excludes the AI
  };

  // A hidden event shows the player nothing: no title, description or
  // option names, so none of them needs a text.
  static bool shown_to_player(const EventFrame& event) { return !event.hidden; }
  void check_id(std::string_view id, const LineColRange& range, const RuleContext& context,
                std::vector<Diagnostic>& diagnostics) const;
  void check_namespace_order(std::string_view id, std::string_view ns, bool declared, const LineColRange& range,
                             const RuleContext& context, std::vector<Diagnostic>& diagnostics) const;
  void finish_event(const EventFrame& event, const RuleContext& context, std::vector<Diagnostic>& diagnostics);
  void enter(const AstStatement& node, const RuleContext& context, std::vector<Diagnostic>& diagnostics);
  void exit(const AstStatement& node, const RuleContext& context, std::vector<Diagnostic>& diagnostics);
  // Whether the document lies in the events folder; worked out once.
  bool in_events_folder(const RuleContext& context) const;

  std::vector<EventFrame> events_;
  std::uint32_t open_events_ = 0;
  std::vector<OptionFrame> options_;
  absl::flat_hash_set<std::string> declared_namespaces_;
  absl::flat_hash_map<std::string, LineColRange> seen_ids_;
  mutable std::optional<bool> in_events_folder_;
  EmptyOnce no_localisation_keys_;
};

std::unique_ptr<StatefulRule> make_event_rule(const RuleSetup& setup);

}  // namespace qmk
