/*
 * Turns a parsed script, or the lines of a plain text, into occurrence records listed under a
 * variable's or an event target's name. For a script, a walk of the tree first records the event
 * targets and gathers the name tokens of variable operations. The site rule then reports the
 * variable sites, and one that is not a read becomes an Operation if a gathered token holds it,
 * and a Name otherwise. These sites are held back and sorted, so that each name's list gains them
 * in position order. A text needs no such join: its sites are reads and are recorded as its lines
 * are met.
 */
#include "extract/variables.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "data/variable_reference.h"
#include "extract/lookup_key.h"
#include "extract/variable_site_rule.h"
#include "utils/file_extension.h"
#include "utils/text_lines.h"

namespace qmk {
namespace {

template <std::size_t N>
bool is_one_of(std::string_view key, const std::array<std::string_view, N>& keys) {
  return std::any_of(keys.begin(), keys.end(), [&](std::string_view k) { return key_is(key, k); });
}

// A name item the variables check counts: the variable's spelling and the
// token that names it.
struct CountedItem {
  VariableSpelling spelling;
  LineColRange range;
};

// A name whose spelling has an empty part is dropped, so `counted_at` has a part to compare for
// each item in the list.
void count(std::vector<CountedItem>& items, std::string_view written, const LineColRange& range) {
  if (const VariableSpelling spelling = variable_spelling(written); !spelling.part.empty())
    items.push_back({spelling, range});
}

// The names a variable key's value gives: a scalar value; in a block, its name
// keys, or else the key of its one statement (`set_variable = { x = 1 }`).
void count_operation(const AstNode::Statement& s, std::string_view text, std::vector<CountedItem>& items) {
  if (s.value.scalar()) {
    // The return below is taken even when no text is found, so a scalar never reaches the block
    // rules.
    if (const auto name = text_value(s.value, text)) count(items, *name, s.value_range);
    return;
  }
  const NodeList* block = block_items(s.value);
  if (!block) return;
  bool named = false;
  // Name keys do not shut each other out: `{ var = a name = b }` counts both a and b.
  for_each_statement(items_of(*block), text, [&](const AstNode::Statement& inner, std::string_view key) {
    if (!is_one_of(key, VARIABLE_NAME_KEYS)) return;
    if (const std::optional<std::string_view> name = text_value(inner.value, text)) {
      count(items, *name, inner.value_range);
      // Set once a name key gives a text, even if `count` drops that text, so the block's key is
      // not taken as a name instead.
      named = true;
    }
  });
  // The fallback needs exactly one node: `{ x = 1 }` counts x, while `{ x = 1 y = 2 }` counts
  // nothing.
  if (named || block->size() != 1) return;
  if (const auto* only = block->front().statement()) count(items, key_text(*only, text), only->key_range());
}

void push_event_target(const AstNode::Statement& s, bool is_global, std::string_view text, FileRef& file,
                       EventTargetOutput& targets) {
  const std::optional<std::string_view> name = text_value(s.value, text);
  if (!name) return;
  // Looking the name up first means an owned key is built only for a name not yet in the map.
  auto it = targets.find(lookup_key(*name));
  if (it == targets.end()) it = targets.try_emplace(std::string(*name)).first;
  // The walk keeps no track of scopes, so the record says Unknown.
  it->second.push_back(EventTargetRecord{std::string(*name), file.get(), s.value_range, is_global, Scope::Unknown});
}

// The counted name items and the event targets of the tree.
void walk(Items items, std::string_view text, FileRef& file, std::vector<CountedItem>& counted,
          EventTargetOutput& targets) {
  for (const AstNode& node : items) {
    if (const auto* bare = node.bare_value()) {
      // A block can stand as a value without a key, and the statements inside it are walked like
      // the others.
      if (const NodeList* children = any_block_items(bare->value))
        walk(items_of(*children), text, file, counted, targets);
      continue;
    }
    const auto* s = node.statement();
    if (!s) continue;
    const std::string_view key = key_text(*s, text);
    // The block of an operation is read by `count_operation` alone; only the last branch goes
    // deeper into the tree.
    if (is_one_of(key, VARIABLE_KEYS)) {
      count_operation(*s, text, counted);
    } else if (const bool global = key_is(key, "save_global_event_target_as");
               global || key_is(key, "save_event_target_as")) {
      push_event_target(*s, global, text, file, targets);
    } else if (const NodeList* children = any_block_items(s->value)) {
      walk(items_of(*children), text, file, counted, targets);
    }
  }
}

bool within(const LineColRange& inner, const LineColRange& outer) {
  // Equal positions count as before, so a site that shares its token's start or end is still
  // within it.
  auto before = [](std::uint32_t l1, std::uint32_t c1, std::uint32_t l2, std::uint32_t c2) {
    return l1 != l2 ? l1 < l2 : c1 <= c2;
  };
  return before(outer.start_line, outer.start_col, inner.start_line, inner.start_col) &&
         before(inner.end_line, inner.end_col, outer.end_line, outer.end_col);
}

// True when `range` starts strictly after the position. The sort of the counted items and the
// search in `counted_at` both use it, and the search works only while the two agree.
bool starts_after(std::uint32_t line, std::uint32_t col, const LineColRange& range) {
  return line != range.start_line ? line < range.start_line : col < range.start_col;
}

// Whether a counted item of the variable holds the site; `counted` is in
// order of the items' starts (a site lies on its token's first line). The
// items are tokens, so none holds another: only those that start where the
// last one before the site starts can hold it.
bool counted_at(const std::vector<CountedItem>& counted, const VariableSpelling& spelling, const LineColRange& range) {
  // Finds the first item that starts after the site, so the one before it is the last that could
  // hold it. With items at columns 4 and 20 of a line and a site at column 10, `it` is the item at
  // 20 and the candidate the one at 4.
  auto it = std::upper_bound(counted.begin(), counted.end(), range, [](const LineColRange& site, const CountedItem& item) {
    return starts_after(site.start_line, site.start_col, item.range);
  });
  if (it == counted.begin()) return false;
  const LineColRange last = std::prev(it)->range;
  if (last.start_line != range.start_line) return false;
  while (it != counted.begin() && std::prev(it)->range.start_line == last.start_line &&
         std::prev(it)->range.start_col == last.start_col) {
    --it;
    // Position alone is not enough: one token can hold sites of several parts, and only the part
    // that the operation names is counted.
    if (it->spelling.part == spelling.part && it->spelling.global == spelling.global && within(range, it->range))
      return true;
  }
  return false;
}

void push(VariableOutput& variables, const VariableSpelling& spelling, VariableRecord record) {
  // The part is the index name of a variable that is not global.
  auto it = spelling.global ? variables.end() : variables.find(lookup_key(spelling.part));
  // A global variable comes here directly, even when it is already known; `try_emplace` then
  // leaves its list as it is and the record is appended.
  if (it == variables.end()) it = variables.try_emplace(spelling.index_name()).first;
  it->second.push_back(std::move(record));
}

}  // namespace

void extract_variables_and_event_targets(const ParsedFile& file, std::string_view path, VariableOutput& variables,
                                         EventTargetOutput& event_targets) {
  FileRef ref(path);
  std::vector<CountedItem> counted;
  walk(items_of(file.items), file.text_view(), ref, counted, event_targets);
  // Must come before the visit below, whose callback searches this list.
  std::stable_sort(counted.begin(), counted.end(), [](const CountedItem& a, const CountedItem& b) {
    return starts_after(a.range.start_line, a.range.start_col, b.range);
  });
  struct Site {
    VariableSpelling spelling;
    LineColRange range;
    VariableRole role;
  };
  std::vector<Site> sites;
  // The empty name asks for every variable, and the missing line number for the texts of all
  // lines.
  visit_script_variable_sites(file, file.items.vec(), {}, std::nullopt,
                              [&](const VariableSpelling& spelling, const ScriptVariableSite& site) {
                                VariableRole role = VariableRole::Read;
                                // A read keeps its role even where a counted token holds it; only
                                // the other sites are looked up.
                                if (!site.read)
                                  role = counted_at(counted, spelling, site.range) ? VariableRole::Operation
                                                                                   : VariableRole::Name;
                                sites.push_back(Site{spelling, site.range, role});
                              });
  // The rule gives the tree's sites first, then those of the lines' texts.
  std::stable_sort(sites.begin(), sites.end(), [](const Site& a, const Site& b) {
    // Sites that start at the same place compare equal, and the stable sort leaves them in the
    // order the rule gave them.
    return a.range.start_line != b.range.start_line ? a.range.start_line < b.range.start_line
                                                    : a.range.start_col < b.range.start_col;
  });
  for (const Site& site : sites) push(variables, site.spelling, VariableRecord{ref.get(), site.range, site.role});
}

void extract_text_variables(std::string_view text, bool localisation, std::string_view path,
                            VariableOutput& variables) {
  FileRef ref(path);
  TextVariableLines texts(text, localisation);
  ProtocolLineReader reader(text);
  for (std::string_view line; reader.next(line);) {
    // Each line has to pass through `texts`, in order, because a string left open on one line
    // changes how the next is read.
    for (const TextVariablePart& part : texts.parts(line)) {
      // Part offsets count from the start of the reader's line, so its column is added to both
      // ends: at column 10, a part at 3 to 7 is recorded as 13 to 17.
      const std::uint32_t column = reader.feed_column();
      const LineColRange range{reader.feed_line(), column + static_cast<std::uint32_t>(part.start), reader.feed_line(),
                               column + static_cast<std::uint32_t>(part.end)};
      push(variables, part.spelling, VariableRecord{ref.get(), range, VariableRole::Read});
    }
  }
}

bool interface_texts_read_variables(std::string_view path) {
  // Without a slash, `npos + 1` wraps to 0 and the whole path is taken as the file name.
  return extension_is(path.substr(path.find_last_of('/') + 1), "gui");
}

}  // namespace qmk
