/*
 * Finds calls in a parsed script by walking its statement tree recursively, in two directions.
 * Given a name, find_event_calls and find_scripted_calls walk the whole file and append a span for
 * each statement that refers to it. Given a range, collect_calls_in_range follows only the
 * statements that touch it and groups their spans by callee name. Names are compared as text, with
 * no lookup in the index, so telling real callables from other names is left to the caller.
 */
#include "features/call_hierarchy/call_sites.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <array>
#include <optional>

namespace qmk {
namespace {

// At the top level a block under one of these keys defines an event; deeper down it fires one. The
// last two are not in kBlockCallKeys, so for their blocks find_event_calls reports the id line
// alone.
constexpr std::array<std::string_view, 5> kEventCallKeys{"news_event", "state_event", "country_event",
                                                         "unit_leader_event", "operative_leader_event"};
// The keys whose block form also counts as a whole call site.
constexpr std::array<std::string_view, 3> kBlockCallKeys{"country_event", "state_event", "news_event"};

LineColRange statement_span(const AstStatement& s) {
  return {s.key_range().start_line, s.key_range().start_col, s.value_range.end_line, s.value_range.end_col};
}

bool before_or_equal(std::uint32_t line_a, std::uint32_t col_a, std::uint32_t line_b, std::uint32_t col_b) {
  return line_a < line_b || (line_a == line_b && col_a <= col_b);
}

// Both ends included.
bool overlaps(const LineColRange& span, const LineColRange& range) {
  // Two ranges meet unless one ends before the other starts. A span from 3:0 to 3:8 therefore
  // overlaps a range that starts at 3:8.
  return before_or_equal(range.start_line, range.start_col, span.end_line, span.end_col) &&
         before_or_equal(span.start_line, span.start_col, range.end_line, range.end_col);
}

bool fires_event(std::string_view key) {
  return std::find(kEventCallKeys.begin(), kEventCallKeys.end(), key) != kEventCallKeys.end();
}

bool is_block_call_key(std::string_view key) {
  return std::find(kBlockCallKeys.begin(), kBlockCallKeys.end(), key) != kBlockCallKeys.end();
}

// The text of an unquoted or quoted value.
std::optional<std::string_view> text_of(const AstValue& value, std::string_view text) {
  if (value.scalar() || value.quoted()) return value_text(value, text);
  return std::nullopt;
}

struct EventCallWalk {
  const ParsedFile& file;
  std::string_view text;
  std::string_view target;
  std::vector<LineColRange>& out;

  bool is_id_of_target(const AstNode& child) const {
    const auto* s = child.statement();
    return s && file.key(*s) == "id" && text_of(s->value, text) == target;
  }

  // `top`: the top-level items, where a block under an event key defines that
  // event. `definition_body`: the body of such a definition, whose own id
  // lines are no calls.
  void walk(const NodeList& items, bool top, bool definition_body) {
    for (const AstNode& node : items) {
      const auto* s = node.statement();
      if (!s) continue;
      const std::string_view key = file.key(*s);
      const AstBlock* block = s->value.block();
      if (definition_body && key == "id") continue;
      // At the top level, country_event = { id = a.1 } gives no span for a.1. The same block
      // nested in another gives two: the whole statement from the loop below, then its id line
      // once the recursion reaches it.
      const bool definition = top && block && fires_event(key);
      if (block && !definition && is_block_call_key(key))
        for (const AstNode& child : block->children)
          if (is_id_of_target(child)) out.push_back(statement_span(*s));
      if (text_of(s->value, text) == target) out.push_back(statement_span(*s));
      if (block) walk(block->children, false, definition);
    }
  }
};

void walk_scripted(const ParsedFile& file, const NodeList& items, std::string_view name,
                   std::vector<LineColRange>& out) {
  for (const AstNode& node : items) {
    const auto* s = node.statement();
    if (!s) continue;
    if (const auto* flag = s->value.boolean(); flag && flag->value && file.key(*s) == name)
      out.push_back(statement_span(*s));
    if (const auto* block = s->value.block()) walk_scripted(file, block->children, name, out);
  }
}

class CalleeCollector {
 public:
  CalleeCollector(const ParsedFile& file, const LineColRange& range) : file_(file), range_(range) {}

  void walk(const NodeList& items) {
    for (const AstNode& node : items) {
      const auto* s = node.statement();
      if (!s) continue;
      const LineColRange span = statement_span(*s);
      // Skipping a statement also skips its whole subtree, which lies within its span. A
      // definition that fills the range passes this test itself, so an event's own id is collected
      // too and the caller has to drop it.
      if (!overlaps(span, range_)) continue;
      const std::string_view key = file_.key(*s);
      const AstBlock* block = s->value.block();
      if (fires_event(key)) {
        if (s->value.scalar()) {
          add(*value_text(s->value, file_.text_view()), span);
        } else if (block) {
          for (const AstNode& child : block->children) {
            const auto* c = child.statement();
            if (!c || file_.key(*c) != "id") continue;
            if (auto id = text_of(c->value, file_.text_view())) add(*id, span);
          }
        }
      } else if (const auto* flag = s->value.boolean(); flag && flag->value) {
        // Any other key set to yes lands here, whether or not a script of that name exists.
        add(key, span);
      }
      if (block) walk(block->children);
    }
  }

  // Moves the result out, so call it once, after the walk.
  std::vector<CalleeSites> take() { return std::move(callees_); }

 private:
  void add(std::string_view name, const LineColRange& span) {
    // The map stores indexes, not pointers, because callees_ may reallocate as it grows. For calls
    // a, b, a it holds a at 0 and b at 1, and the third call adds a second site to entry 0.
    auto [it, inserted] = positions_.try_emplace(std::string(name), callees_.size());
    if (inserted) callees_.push_back(CalleeSites{std::string(name), {}});
    callees_[it->second].sites.push_back(span);
  }

  const ParsedFile& file_;
  LineColRange range_;
  absl::flat_hash_map<std::string, std::size_t> positions_;
  std::vector<CalleeSites> callees_;
};

}  // namespace

std::vector<LineColRange> find_event_calls(const ParsedFile& file, std::string_view target) {
  std::vector<LineColRange> out;
  EventCallWalk{file, file.text_view(), target, out}.walk(file.items, true, false);
  return out;
}

std::vector<LineColRange> find_scripted_calls(const ParsedFile& file, std::string_view name) {
  std::vector<LineColRange> out;
  walk_scripted(file, file.items, name, out);
  return out;
}

std::vector<CalleeSites> collect_calls_in_range(const ParsedFile& file, const LineColRange& range) {
  CalleeCollector collector(file, range);
  collector.walk(file.items);
  return collector.take();
}

}  // namespace qmk
