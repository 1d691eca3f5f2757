/*
 * Checks event definitions, the ids they use and the event references inside their options. The
 * walk keeps two stacks, one of open events and one of open options: entering a node fills the top
 * frame, and leaving it closes the frame and reports what could not be judged earlier. Namespace
 * declarations are gathered in source order during the same walk, so an id is checked against the
 * ones above it. The free functions reduce ids to a common key, which the duplicate check, the
 * reference check and the lookups over indexed events share.
 */
#include "rules/events.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "extract/scripted_definitions.h"
#include "index/derived_cache.h"
#include "utils/ascii_case.h"
#include "utils/lower_key.h"
#include "rules/rule_report.h"
#include "utils/paths.h"
#include "utils/unicode.h"
#include "utils/uri.h"
#include "utils/utf8.h"

namespace qmk {
namespace {

bool is_plain_block(const AstValue& value) { return value.block() != nullptr; }

// The first direct "id" child with a text value.
std::optional<std::string_view> block_id(const AstValue& value, std::string_view text) {
  const NodeList* children = value.children();
  if (!children) return std::nullopt;
  for (const AstNode& child : *children) {
    const AstStatement* s = child.statement();
    if (!s || checked_slice(text, s->key_start, s->key_end) != "id") continue;
    // An "id" without a text value does not end the search; a later "id" can still supply the
    // result.
    if (auto id = value_text(s->value, text)) return id;
  }
  return std::nullopt;
}

// The id an event key names: its text value, or the "id" of its block.
std::optional<std::string_view> event_target(const AstValue& value, std::string_view text) {
  // Both forms give the same target: country_event = my.1 and country_event = { id = my.1 days = 3
  // } yield "my.1".
  if (auto t = value_text(value, text)) return t;
  if (value.block()) return block_id(value, text);
  return std::nullopt;
}

// Whether an "ai_chance" block gives the AI a weight of exactly zero.
bool ai_chance_is_zero(const NodeList& items, std::string_view text) {
  // The answer is true only when the block can be read completely. An unknown key, an unreadable
  // number or an item that is neither comment nor statement gives false, so the option still
  // counts as one the AI may choose.
  std::optional<double> add, base, factor;
  bool modifier = false;
  for (const AstNode& item : items) {
    if (item.comment()) continue;
    const AstStatement* s = item.statement();
    if (!s) return false;
    const std::string key = ascii_lower(checked_slice(text, s->key_start, s->key_end));
    if (key == "modifier") {
      // A modifier could change the weight, so its presence rules out a certain zero whatever the
      // other values are.
      modifier = true;
      continue;
    }
    std::optional<double>* slot = key == "add" ? &add : key == "base" ? &base : key == "factor" ? &factor : nullptr;
    if (!slot) return false;
    const std::optional<double> number = value_as_f64(s->value, text);
    if (!number) return false;
    *slot = number;
  }
  // A zero must be written out, and "add" must not lift it: { factor = 0 } and { base = 5 factor =
  // 0 } are zero, while { base = 0 add = 5 } and an empty block are not.
  return !modifier && (!add || *add == 0) && ((factor && *factor == 0) || (base && *base == 0));
}

// Lower-cased text of a path with "/" separators and no leading "/".
std::string comparison_form(std::string_view path) {
  // Invalid UTF-8 is replaced before lower-casing, so a path with odd bytes still gets a form that
  // can be compared.
  std::string form = to_lower_full(utf8_lossy(path));
  for (char& c : form)
    if (c == '\\') c = '/';
  // A path made of separators alone becomes the empty string.
  const std::size_t start = form.find_first_not_of('/');
  return start == std::string::npos ? std::string() : form.substr(start);
}

// `prefix` (comparison form) starts `path` and ends at a component boundary.
bool path_starts_with(std::string_view path, std::string_view prefix) {
  const std::string form = comparison_form(path);
  if (!std::string_view(form).starts_with(prefix)) return false;
  // The boundary test keeps sibling folders apart: prefix "games/base" matches
  // "games/base/events/a.txt" but not "games/base2/events/a.txt", where the character after the
  // prefix is "2". An empty prefix matches every path.
  return form.size() == prefix.size() || prefix.empty() || prefix.back() == '/' || form[prefix.size()] == '/';
}

std::optional<std::string> lower_file_name(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // A path ending in a separator or a name that is not valid UTF-8 has no result, and the caller
  // then skips the load order comparison.
  if (name.empty() || !is_valid_utf8(name)) return std::nullopt;
  return to_lower_full(name);
}

// A key with a text, or one the game's localisation check is told to pass over.
bool localised(const RuleContext& context, const std::string& key) {
  return context.localisation_keys.contains(key) || context.ignored_localisation_keys.contains(key);
}

// Holds the five keys of is_event_type_key plus "add_namespace". The two lists must stay in step,
// because interest() registers this one while enter() and exit() test the other.
constexpr std::string_view kEventRuleKeys[] = {"add_namespace",     "news_event",           "state_event",
                                              "country_event",     "unit_leader_event",    "operative_leader_event"};

}  // namespace

bool is_event_type_key(std::string_view key) {
  return key == "news_event" || key == "state_event" || key == "country_event" || key == "unit_leader_event" ||
         key == "operative_leader_event";
}

std::optional<EventIdParts> event_id_namespace(std::string_view id) {
  // Later dots stay in the suffix: "a.b.3" splits into "a" and "b.3", which then fails as a
  // number.
  const std::size_t dot = id.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return EventIdParts{id.substr(0, dot), id.substr(dot + 1)};
}

std::optional<std::uint64_t> event_id_number(std::string_view suffix) {
  // One plus sign is dropped by hand because from_chars does not accept it. "+7" gives 7, while
  // "++7" and "-7" give nothing.
  if (suffix.starts_with('+')) suffix.remove_prefix(1);
  if (suffix.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(suffix.data(), suffix.data() + suffix.size(), value);
  // Both tests are needed: the error code catches overflow and a missing digit, and the end
  // pointer catches trailing text such as the "x" in "79x".
  if (error != std::errc() || end != suffix.data() + suffix.size()) return std::nullopt;
  return value;
}

std::optional<EventIdFault> event_id_fault(std::string_view id, const KindMap<DefinitionRecord>& namespaces,
                                           const absl::flat_hash_set<std::string>& declared_here) {
  const std::optional<EventIdParts> parts = event_id_namespace(id);
  // An id such as "mine", "mine." or ".5" has no fault here, so callers must not read an empty
  // result as proof of a well-formed id.
  if (!parts || parts->namespace_part.empty() || parts->suffix.empty()) return std::nullopt;
  // The suffix is judged first, so an id with both faults is reported for its suffix alone.
  if (!event_id_number(parts->suffix)) return EventIdFault::SuffixNotInteger;
  const std::string_view ns = parts->namespace_part;
  if (ns.find_first_not_of("0123456789") == std::string_view::npos) return std::nullopt;
  const std::string lower_ns = ascii_lower(ns);
  if (declared_here.contains(lower_ns) || namespaces.contains(ns) || namespaces.contains(lower_ns)) return std::nullopt;
  return EventIdFault::NamespaceUndeclared;
}

std::string event_id_key(std::string_view id) {
  const std::optional<EventIdParts> parts = event_id_namespace(id);
  const std::optional<std::uint64_t> number = parts ? event_id_number(parts->suffix) : std::nullopt;
  // Without a numeric suffix there is nothing to normalise, so "Mine.79X" becomes "mine.79x". With
  // one, sign and leading zeros vanish: "Mine.+07" becomes "mine.7".
  if (!number) return ascii_lower(id);
  return ascii_lower(parts->namespace_part) + '.' + std::to_string(*number);
}

bool same_event_id(std::string_view a, std::string_view b) { return a == b || event_id_key(a) == event_id_key(b); }

namespace {

using EventIdSpellings = absl::flat_hash_map<std::string, std::vector<SharedStr>>;  // key -> ids, byte order

// Groups the indexed ids by normalised key, so "Mine.01" and "mine.1" land in one list. Sorting
// each list makes its order independent of how the map is iterated.
EventIdSpellings spellings_by_key(const KindMap<EventRecord>& events) {
  EventIdSpellings out;
  for (std::size_t shard = 0; shard < events.shard_count(); ++shard)
    events.for_each_in_shard(shard, [&](const SharedStr& id, const auto&) {
      out[event_id_key(id.view())].push_back(id);
    });
  const auto by_text = [](const SharedStr& a, const SharedStr& b) { return a.view() < b.view(); };
  for (auto& [key, ids] : out) std::sort(ids.begin(), ids.end(), by_text);
  return out;
}

std::shared_ptr<const EventIdSpellings> spellings_table(const KindMap<EventRecord>& events) {
  // The cache is static and so shared by all callers in the process. Callers hold the table
  // through a shared pointer while they read it.
  static DerivedCache<KindMap<EventRecord>, EventIdSpellings> cache;
  return cache.get(events, spellings_by_key);
}

}  // namespace

std::vector<SharedStr> event_id_spellings(const KindMap<EventRecord>& events, std::string_view id) {
  const auto table = spellings_table(events);
  const auto it = table->find(event_id_key(id));
  if (it == table->end()) return {};
  // The list is copied out, so the result does not depend on how long the shared table lives.
  return it->second;
}

bool event_id_defined(const KindMap<EventRecord>& events, std::string_view id) {
  // An exact match answers at once and avoids the table of normalised keys; just a different
  // spelling such as "mine.01" for "mine.1" needs it.
  if (events.contains(id)) return true;
  return spellings_table(events)->contains(event_id_key(id));
}

// Reports problems of the id itself, then passes it on to the load order check. An id lacking a
// namespace or a suffix is left alone. A bad suffix ends the check, but a number that is too large
// does not, so one id can receive both that report and one about its namespace.
void EventRule::check_id(std::string_view id, const LineColRange& range, const RuleContext& context,
                         std::vector<Diagnostic>& diagnostics) const {
  const std::optional<EventIdParts> parts = event_id_namespace(id);
  if (!parts || parts->namespace_part.empty() || parts->suffix.empty()) return;
  const std::optional<EventIdFault> fault = event_id_fault(id, context.event_namespaces, declared_namespaces_);
  if (fault == EventIdFault::SuffixNotInteger) {
    report(diagnostics, context, range, DiagnosticCode::QMK3009, "Event ID '" + std::string(id) + "' has non-integer suffix '" + std::string(parts->suffix) +
                  "'. Event IDs must be in the format <namespace>.<integer> (e.g. 'my_event.123'). Non-integer IDs "
                  "cause duplicate internal event IDs (all become ID 0).");
    return;
  }
  // The suffix is known to be a number at this point, so the fallback of 0 is not reached.
  const std::uint64_t number = event_id_number(parts->suffix).value_or(0);
  // "mine.99999" passes and "mine.100000" is reported.
  if (number > 99999) {
    report(diagnostics, context, range, DiagnosticCode::QMK3010, "Event ID '" + std::string(id) + "' uses numeric ID " + std::to_string(number) +
                  ", which is >= 100000. This encroaches on other namespace's internal ID range and may cause "
                  "duplicate ID conflicts.");
  }
  check_namespace_order(id, parts->namespace_part, fault != EventIdFault::NamespaceUndeclared, range, context,
                        diagnostics);
}

// Decides whether the namespace is registered by the time the game reads this event. The tests go
// from certain to less certain: undeclared, declared above in this document, declared on the other
// side of the base game and mod divide, and last the order of file names.
void EventRule::check_namespace_order(std::string_view id, std::string_view ns, bool declared,
                                      const LineColRange& range, const RuleContext& context,
                                      std::vector<Diagnostic>& diagnostics) const {
  const std::string id_text(id);
  const std::string ns_text(ns);
  if (!declared) {
    report(diagnostics, context, range, DiagnosticCode::QMK3008, "Event ID '" + id_text + "' uses namespace '" + ns_text +
                  "' which has not been declared. The event will not be registered by the game (log error: "
                  "'Malformed token: " +
                  id_text + "'). Add 'add_namespace = " + ns_text + "' before any events using this namespace.");
    return;
  }
  // A namespace of digits alone needs no declaration, so its load order is not examined either.
  if (ns.find_first_not_of("0123456789") == std::string_view::npos) return;
  const std::string lower_ns = ascii_lower(ns);
  // The set holds just the declarations met so far in the walk, so a hit means that the
  // declaration stands above this event.
  if (declared_namespaces_.contains(lower_ns)) return;
  std::optional<DefinitionRecord> entry = context.event_namespaces.current(ns);
  if (!entry) entry = context.event_namespaces.current(lower_ns);
  // The file name order below is applied only to documents in the events folder.
  if (!entry || !in_events_folder(context)) return;
  const std::optional<std::string>& document_path = context.document.file_key;
  if (!document_path) return;
  const std::optional<std::string> document_name = lower_file_name(*document_path);
  const std::string_view defining_file = entry->file.view();
  const std::optional<std::string> defining_name = lower_file_name(defining_file);

  if (context.game_path) {
    const std::string game = comparison_form(*context.game_path);
    const bool declared_in_game = path_starts_with(defining_file, game);
    const bool in_game = path_starts_with(*document_path, game);
    // Base game files load before mod files, so a mod may use such a namespace whatever the two
    // files are called.
    if (declared_in_game && !in_game) return;
    if (in_game && !declared_in_game) {
      report(diagnostics, context, range, DiagnosticCode::QMK3008, "Event ID '" + id_text + "' uses namespace '" + ns_text + "' declared in mod file '" +
                    defining_name.value_or("other file") +
                    "', but this file is from the base game. Vanilla/DLC files load BEFORE mod files, so this "
                    "namespace is not available here. Use a namespace already declared in the base game instead.");
      return;
    }
  }
  if (!document_name || !defining_name) return;
  // Two files on the same side are compared by lower-cased name. Equal names are taken as this
  // very file, and since no declaration has been met so far, it must follow. Otherwise a greater
  // name loads later: from "b.txt", a declaration in "c.txt" is reported and one in "a.txt" is
  // not.
  if (*document_name == *defining_name) {
    report(diagnostics, context, range, DiagnosticCode::QMK3008, "Event ID '" + id_text + "' uses namespace '" + ns_text +
                  "' which is declared LATER in this file. Move 'add_namespace = " + ns_text +
                  "' BEFORE this event definition. The game registers namespaces sequentially as it reads the file.");
  } else if (*defining_name > *document_name) {
    report(diagnostics, context, range, DiagnosticCode::QMK3008, "Event ID '" + id_text + "' uses namespace '" + ns_text + "' which is declared in '" + *defining_name +
                  "'. That file loads AFTER this one (ASCII filename order), so the namespace is not yet registered. "
                  "Either move the 'add_namespace' declaration to a file that loads before this one, or add a "
                  "declaration here before the event.");
  }
}

RuleInterest EventRule::interest(const RuleContext&) const { return RuleInterest::on_keys(kEventRuleKeys); }

bool EventRule::in_events_folder(const RuleContext& context) const {
  // The member is mutable so that const checks can store the answer on first use.
  if (!in_events_folder_) in_events_folder_ = context.document.in_folder("events", false);
  return *in_events_folder_;
}

void EventRule::enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                           std::vector<Diagnostic>& diagnostics) {
  // The stack size before the call shows whether this node opened an event. A new event's own
  // block must not raise its depth, or its direct children would no longer be seen at depth 0. The
  // increase also has to come after enter(), which judges the node by the depth of its parent.
  const std::size_t open_before = events_.size();
  enter(node, context, diagnostics);
  // A block inside the current event (not a new event) goes one level down.
  if (node.value.children() && !events_.empty() && events_.size() == open_before) ++events_.back().depth;
  // interest() names just the event and namespace keys, yet fields such as "title" and "option"
  // matter inside an event. The flag is therefore set while a frame is open and cleared once both
  // stacks are empty.
  follow_every_node(!events_.empty() || !options_.empty());
}

void EventRule::exit_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                          std::vector<Diagnostic>& diagnostics) {
  // Depth 0 is the event's own block, which `exit` closes.
  if (node.value.children() && !events_.empty() && events_.back().depth > 0) --events_.back().depth;
  // The depth is lowered first, mirroring enter_node: leaving "immediate" takes the event from 1
  // back to 0, and then leaving the event at 0 pops its frame.
  exit(node, context, diagnostics);
  follow_every_node(!events_.empty() || !options_.empty());
}

// Handles a node in a fixed order: record a namespace, check a reference, open an event frame, and
// otherwise store the node in the open event or option. An event key inside an option can take two
// of these steps, being checked as a reference and then opening a frame.
void EventRule::enter(const AstStatement& node, const RuleContext& context, std::vector<Diagnostic>& diagnostics) {
  const std::string_view key = rule_key(context, node);
  if (key == "add_namespace") {
    if (auto ns = value_text(node.value, context.text)) declared_namespaces_.insert(ascii_lower(*ns));
  }
  const bool event_key = is_event_type_key(key);
  // Inside an option an event key fires an event rather than defining one, so its target must
  // exist. A key without a readable target is passed over.
  if (!options_.empty() && event_key) {
    const auto target = event_target(node.value, context.text);
    if (target && !event_id_defined(context.events, *target)) {
      report(diagnostics, context, node.key_range(), DiagnosticCode::QMK3022, "Event reference '" + std::string(*target) +
                    "' does not match any defined event in the workspace.");
    }
  }
  if (event_key && is_plain_block(node.value)) {
    EventFrame frame;
    frame.key_range = node.key_range();
    if (!events_.empty()) {
      // An event key within another event is a call, so its id skips check_id and its frame skips
      // finish_event.
      frame.not_definition = true;
    } else {
      // The id is read ahead from the block, so it is judged against the namespaces declared above
      // the event.
      if (auto id = block_id(node.value, context.text)) check_id(*id, node.value_range, context, diagnostics);
      frame.not_definition = !in_events_folder(context);
    }
    events_.push_back(std::move(frame));
    ++open_events_;
    return;
  }
  if (events_.empty()) return;
  const LowerKey folded_lower(key);
  // This is a view into folded_lower, which must stay alive as long as the view is used.
  const std::string_view lower = folded_lower.view();
  // While an option is open, nodes go to the option instead of the event, so an event block inside
  // an option leaves its own frame unfilled.
  if (options_.empty()) {
    EventFrame& event = events_.back();
    // The event's own fields are its direct children: an "id" or "picture"
    // inside an effect of its immediate block belongs to that effect.
    const bool own_field = event.depth == 0;
    if (own_field && lower == "id") {
      if (auto id = value_text(node.value, context.text)) {
        event.id = std::string(*id);
        event.id_range = node.value_range;
      }
    } else if (own_field && (lower == "desc" || lower == "title")) {
      const bool is_title = lower == "title";
      (is_title ? event.has_title : event.has_desc) = true;
      (is_title ? event.title_key_range : event.desc_key_range) = node.key_range();
      // A title or desc given as a block counts as present but stores no key, so it satisfies the
      // test for a missing text and skips the localisation lookup.
      if (const AstScalar* scalar = node.value.scalar())
        (is_title ? event.title : event.desc) = std::string(checked_slice(context.text, scalar->start, scalar->end));
    } else if (own_field && lower == "hidden") {
      if (const AstBool* b = node.value.boolean())
        event.hidden = b->value;
      else
        event.hidden = value_text(node.value, context.text) == std::optional<std::string_view>("yes");
    } else if (own_field && lower == "picture") {
      event.picture_key_range = node.key_range();
      const auto picture = value_text(node.value, context.text);
      // Just names starting with "GFX_" are kept for the sprite lookup; other values are not
      // checked.
      if (picture && picture->size() >= 4 && picture->starts_with("GFX_")) event.picture = std::string(*picture);
    }
    if (lower == "option" && is_plain_block(node.value)) {
      // Unlike the fields above, an option is accepted at any depth below the event.
      ++event.options;
      bool human_only = false;
      // The first "trigger" child decides, and the loop stops there whether or not it excludes the
      // AI.
      for (const AstNode& child : node.value.block()->children) {
        const AstStatement* s = child.statement();
        if (!s || !equals_ignore_ascii_case(rule_key(context, *s), "trigger")) continue;
        human_only = s->value.block() &&
                     block_excludes_ai(items_of(s->value.block()->children), context.text, &context.scripted_triggers);
        break;
      }
      options_.push_back(OptionFrame{.range = node.key_range(), .human_only = human_only});
    }
    return;
  }
  OptionFrame& option = options_.back();
  if (lower == "name") {
    option.has_name = true;
  } else if (lower == "ai_chance" && is_plain_block(node.value)) {
    // Kept apart from the zero flag because an option without the block and one with a nonzero
    // weight are counted differently on exit.
    option.has_ai_chance = true;
    option.ai_chance_zero = ai_chance_is_zero(node.value.block()->children, context.text);
  }
}

void EventRule::exit(const AstStatement& node, const RuleContext& context, std::vector<Diagnostic>& diagnostics) {
  const std::string_view key = rule_key(context, node);
  if (!options_.empty() && is_plain_block(node.value) && equals_ignore_ascii_case(key, "option")) {
    const OptionFrame option = options_.back();
    options_.pop_back();
    // The AI never takes a human-only option, so its weight does not matter.
    if (!events_.empty() && !option.human_only) {
      EventFrame& event = events_.back();
      // An option is left out only when its weight is surely zero. One without "ai_chance" stays
      // choosable and is also counted as unweighted.
      if (!(option.has_ai_chance && option.ai_chance_zero)) ++event.choosable_options;
      if (!option.has_ai_chance) {
        ++event.unweighted_options;
        event.last_unweighted_option = option.range;
      }
    }
    // A hidden event shows no options; `hidden` may follow them, so the
    // finding waits for the event's end.
    if (!option.has_name && !events_.empty()) events_.back().unnamed_options.push_back(option.range);
    return;
  }
  if (events_.empty() || !is_event_type_key(key) || !is_plain_block(node.value)) return;
  // The frame is moved out before the pop, since a reference into the stack would dangle.
  const EventFrame event = std::move(events_.back());
  events_.pop_back();
  --open_events_;
  if (shown_to_player(event)) {
    for (const LineColRange& range : event.unnamed_options)
      report(diagnostics, context, range, DiagnosticCode::QMK3013,
             "Event option is missing a 'name' field. Players will not see a descriptive label for this option.");
  }
  // Nested calls and events outside the events folder stop here, so their fields and ids are not
  // checked and do not enter the duplicate table.
  if (!event.not_definition) finish_event(event, context, diagnostics);
}

void EventRule::finish_event(const EventFrame& event, const RuleContext& context,
                             std::vector<Diagnostic>& diagnostics) {
  if (shown_to_player(event) && !event.has_title && !event.has_desc) {
    report(diagnostics, context, event.key_range, DiagnosticCode::QMK3016, "Event is missing both 'title' and 'desc'. A non-hidden event requires at least one of them to display "
              "anything to the player.");
  }
  // An empty set of localisation keys would make titles and descriptions look missing, so the
  // lookups are skipped then.
  if (shown_to_player(event) && !no_localisation_keys_(context.localisation_keys)) {
    if (event.title && !localised(context, *event.title)) {
      report(diagnostics, context, event.title_key_range.value_or(event.key_range), DiagnosticCode::QMK3018, "Event title localization key '" + *event.title + "' not found in any localization file.");
    }
    if (event.desc && !localised(context, *event.desc)) {
      report(diagnostics, context, event.desc_key_range.value_or(event.key_range), DiagnosticCode::QMK3019, "Event description localization key '" + *event.desc + "' not found in any localization file.");
    }
  }
  // This check also covers hidden events, unlike the text checks above.
  if (event.picture && !context.sprites.contains(*event.picture)) {
    report(diagnostics, context, event.picture_key_range.value_or(event.key_range), DiagnosticCode::QMK3020, "Event picture sprite '" + *event.picture + "' not found. Define it in an interface/*.gfx file.");
  }
  // Weights matter only if the AI has a real choice. With options of factor 0, no "ai_chance" and
  // factor 5, two are choosable and one is unweighted, which reports "1 of 3". With factor 0 and
  // no "ai_chance" alone, one is choosable and nothing is reported.
  if (event.choosable_options >= 2 && event.options >= 2 && event.unweighted_options >= 1) {
    report(diagnostics, context, event.last_unweighted_option.value_or(event.key_range), DiagnosticCode::QMK3017, std::to_string(event.unweighted_options) + " of " + std::to_string(event.options) +
                  " option(s) are missing an 'ai_chance' block. The AI may not choose optimally without explicit "
                  "weights.");
  }
  if (event.id) {
    // The normalised key makes "Mine.01" and "mine.1" collide. The first definition keeps its
    // entry, so each later one is reported at its own id.
    const auto [it, inserted] = seen_ids_.try_emplace(event_id_key(*event.id), event.key_range);
    if (!inserted) {
      report(diagnostics, context, event.id_range.value_or(event.key_range), DiagnosticCode::QMK3011, "Duplicate event ID '" + *event.id +
                    "' defined more than once in this file. HOI4 loads only one event per ID; the other definition "
                    "will never fire. Rename one of them.");
    }
  }
}

std::unique_ptr<StatefulRule> make_event_rule(const RuleSetup&) { return std::make_unique<EventRule>(); }

}  // namespace qmk
