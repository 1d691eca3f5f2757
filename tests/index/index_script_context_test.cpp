/*
 * Checks what a position lookup reports for a zero-based line and character: the word there, the
 * name that owns it as a parameter, the parsed value and the chain of scopes. Most tests go
 * through probe, which parses a text, starts a stack with one root frame, runs script_context_at
 * and records whether that stack came back unchanged. Tables then compare one part of the result
 * per test. The last two tests call the lookups directly, with a hand-built deep tree and with an
 * empty stack.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/script_context.h"
#include "parser/parser.h"
#include "support/game_data_fixture.h"

namespace qmk {
namespace {

// An empty ctx means the lookup found nothing at the position.
struct Probe {
  std::optional<ScriptContext> ctx;
  bool stack_restored = false;
};

// The location does double duty: its path picks the scope of the root frame, and the same string
// goes to the lookup as entry context. The default path gives Global, with which the expected
// chains below begin.
Probe probe(const AllDataV2& data, std::string_view text, std::uint32_t line, std::uint32_t character,
            std::string_view location = "file:///m/events/a.txt") {
  const ParsedFile file = parse_script(text);
  ScopeStack stack{ScopeFrame{false, root_scope_for_path(location)}};
  // Copied before the call, because the lookup works on the caller's own stack.
  const ScopeStack before = stack;
  Probe p;
  p.ctx = script_context_at(data, file, line, character, stack, EntryScopeContext{location});
  p.stack_restored = stack == before;
  return p;
}

Probe probe(std::string_view text, std::uint32_t line, std::uint32_t character) {
  return probe(test::mini_game_data(), text, line, character);
}

using Chain = std::vector<Scope>;

TEST(ScriptContextAt, Words) {
  const struct {
    const char* name;
    const char* text;
    std::uint32_t line, character;
    // No word means that no context is expected at all; the owner is then not compared.
    std::optional<std::string> word;
    std::optional<std::string> owner;
  } cases[] = {
      {"key of a block", "country_event = { id = x }", 0, 3, "country_event", std::nullopt},
      {"just after the key", "country_event = { id = x }", 0, 13, "country_event", std::nullopt},
      {"boolean value gives its key", "trigger = { is_ai = yes }", 0, 21, "is_ai", "is_ai"},
      {"bare yes", "a = { yes }", 0, 7, "yes", "a"},
      {"unquoted value", "tag = GER", 0, 7, "GER", "tag"},
      {"number value gives its key", "days = 30", 0, 8, "days", "days"},
      {"bare number", "a = { 30 }", 0, 6, "30", "a"},
      {"bare fraction", "a = { -2.25 }", 0, 7, "-2.25", "a"},
      {"quoted value", "name = \"Some \\\"text\\\"\"", 0, 9, "Some \"text\"", "name"},
      {"bracket segment", "x = [ROOT.GetName]", 0, 11, "GetName", "x"},
      {"bracket first segment", "x = [ROOT.GetName]", 0, 6, "ROOT", "x"},
      {"dot between segments", "x = [ROOT.GetName]", 0, 9, "ROOT.GetName", "x"},
      {"closing bracket", "x = [ROOT.GetName]", 0, 17, "ROOT.GetName", "x"},
      {"opening bracket", "x = [ROOT.GetName]", 0, 4, "[ROOT.GetName]", "x"},
      {"second bracket", "x = a[b.c]d[e.f]", 0, 14, "f", "x"},
      {"inside empty braces", "a = {   }", 0, 6, std::nullopt, std::nullopt},
      {"on a comment", "# note\na = 1", 0, 3, std::nullopt, std::nullopt},
      {"past the end", "a = 1", 3, 0, std::nullopt, std::nullopt},
      {"empty file", "", 0, 0, std::nullopt, std::nullopt},
      {"second line", "a = 1\nbb = { c = d }", 1, 11, "d", "c"},
  };
  // The end of a key is inclusive: country_event covers characters 0 to 12, and 13 still hits it.
  // In [ROOT.GetName] at character 4, the dot (9) and the closing bracket (17) give the inner
  // path, a letter gives its segment, and the opening bracket gives the text with both brackets.
  for (const auto& c : cases) {
    const Probe p = probe(c.text, c.line, c.character);
    // Checked before the early continue, so a miss has to restore the stack as well.
    EXPECT_TRUE(p.stack_restored) << c.name;
    if (!c.word) {
      EXPECT_FALSE(p.ctx.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(p.ctx.has_value()) << c.name;
    EXPECT_EQ(p.ctx->word, *c.word) << c.name;
    EXPECT_EQ(p.ctx->parameter_owner, c.owner) << c.name;
  }
}

TEST(ScriptContextAt, NodeValues) {
  {
    const Probe p = probe("country_event = { id = x }", 0, 3);
    ASSERT_TRUE(p.ctx);
    ASSERT_TRUE(p.ctx->node_value && p.ctx->node_value->block());
    EXPECT_EQ(p.ctx->node_value->block()->children.size(), 1u);
    // The cursor is on the key, which lies outside its own block, so the block adds no scope.
    EXPECT_EQ(p.ctx->scope_chain, Chain{Scope::Global});
  }
  {
    const Probe p = probe("trigger = { is_ai = yes }", 0, 21);
    ASSERT_TRUE(p.ctx && p.ctx->node_value && p.ctx->node_value->boolean());
    EXPECT_TRUE(p.ctx->node_value->boolean()->value);
  }
  {
    const Probe p = probe("days = 30", 0, 8);
    ASSERT_TRUE(p.ctx && p.ctx->node_value && p.ctx->node_value->number());
    EXPECT_EQ(p.ctx->node_value->number()->value, 30);
  }
  {
    const Probe p = probe("tag = GER", 0, 7);
    ASSERT_TRUE(p.ctx);
    // A text value is reported through the word alone, unlike the boolean and the number above.
    EXPECT_FALSE(p.ctx->node_value.has_value());
  }
}

TEST(ScriptContextAt, ScopeChains) {
  const struct {
    const char* name;
    const char* text;
    std::uint32_t line, character;
    Chain chain;
  } cases[] = {
      {"limit below every_country", "every_country = { limit = { tag = GER } }", 0, 29,
       Chain{Scope::Global, Scope::Country, Scope::Country}},
      {"database push", "every_state = { x = y }", 0, 16, Chain{Scope::Global, Scope::State}},
      {"unknown plain key pushes nothing", "my_block = { a = 1 }", 0, 13, Chain{Scope::Global}},
      {"unknown key with a colon pushes Unknown", "var:my_block = { a = 1 }", 0, 17,
       Chain{Scope::Global, Scope::Unknown}},
      {"unknown key with a dot pushes Unknown", "x.y = { a = 1 }", 0, 8, Chain{Scope::Global, Scope::Unknown}},
      {"siblings do not leak frames", "every_state = { }\na = 1", 1, 0, Chain{Scope::Global}},
      {"chain target", "every_state = { owner = { a = b } }", 0, 26,
       Chain{Scope::Global, Scope::State, Scope::Country}},
  };
  // Chains run from the root inwards, with one entry per frame. A limit block repeats the current
  // scope, hence Country twice in the first row, while an unknown key adds a frame only if it
  // contains a colon or a dot.
  for (const auto& c : cases) {
    const Probe p = probe(c.text, c.line, c.character);
    EXPECT_TRUE(p.stack_restored) << c.name;
    ASSERT_TRUE(p.ctx) << c.name;
    EXPECT_EQ(p.ctx->scope_chain, c.chain) << c.name;
  }
}

// Both effects declare k, so the expected owner depends on nesting and on param_container, which
// is set for my_container alone.
AllDataV2 db_with_container() {
  AllDataV2 data = test::mini_game_data();
  HOI4Entity e;
  e.name = "my_container";
  e.param_container = true;
  e.parameters["k"] = ParameterDef{};
  data.effects["my_container"] = e;
  HOI4Entity inner;
  inner.name = "inner_effect";
  inner.parameters["k"] = ParameterDef{};
  data.effects["inner_effect"] = inner;
  return data;
}

TEST(ScriptContextAt, ParameterContainers) {
  const AllDataV2 data = db_with_container();
  const struct {
    const char* name;
    const char* text;
    std::uint32_t line, character;
    std::optional<std::string> owner;
  } cases[] = {
      {"two levels down", "my_container = { x = { k = 1 } }", 0, 23, "my_container"},
      {"one level down", "my_container = { k = 1 }", 0, 17, "my_container"},
      {"three levels down loses the container", "my_container = { x = { y = { k = 1 } } }", 0, 29, "y"},
      {"the owner's own parameter wins", "my_container = { inner_effect = { k = 1 } }", 0, 34, "inner_effect"},
      {"no container", "x = { y = { k = 1 } }", 0, 12, "y"},
      {"text value keeps its own key as owner", "my_container = { x = { k = abc } }", 0, 28, "k"},
  };
  // The container is found from one or two levels below it; at the third level the direct parent y
  // is the owner again. A parent that declares k itself goes before the container. On the text
  // value abc the owner is the key k, whatever surrounds it.
  for (const auto& c : cases) {
    const Probe p = probe(data, c.text, c.line, c.character);
    ASSERT_TRUE(p.ctx) << c.name;
    EXPECT_EQ(p.ctx->parameter_owner, c.owner) << c.name << " word " << p.ctx->word;
  }
}

// A chain of `depth` nested blocks "a = { a = { ... } }", one key per line.
ParsedFile deep_file(std::size_t depth) {
  ParsedFile file;
  // All keys share this one letter through offsets 0 to 1; only their line ranges tell them apart.
  file.text = std::make_shared<const std::string>("a");
  // Each block closes below the innermost line, as a parsed one would.
  const auto last = static_cast<std::uint32_t>(depth);
  auto statement = [last](std::uint32_t line, AstValue value) {
    AstNode::Statement st;
    st.key_start = 0;
    st.key_end = 1;
    st.set_key_range(LineColRange{line, 0, line, 1});
    // Ending on line depth + 1 makes each value range enclose all the deeper keys, so a search by
    // position can descend through it.
    st.value_range = LineColRange{line, 4, last + 1, 1};
    st.value = std::move(value);
    AstNode node;
    node.data = std::move(st);
    return node;
  };
  AstValue leaf;
  leaf.data = AstValue::Number{1};
  AstNode node = statement(static_cast<std::uint32_t>(depth), std::move(leaf));
  // Built from the inside out in a loop, so the helper itself needs no recursion. The test before
  // the decrement makes i run from depth - 1 down to 0 without wrapping.
  for (std::size_t i = depth; i-- > 0;) {
    AstValue block;
    AstValue::Block b;
    b.children.push_back(std::move(node));
    block.data = std::move(b);
    node = statement(static_cast<std::uint32_t>(i), std::move(block));
  }
  file.items.push_back(std::move(node));
  return file;
}

TEST(ScriptContextAt, DeepNestingNeedsNoCallDepth) {
  constexpr std::size_t kDepth = 100000;
  const ParsedFile file = deep_file(kDepth);
  ScopeStack stack{ScopeFrame{false, Scope::Global}};
  // Line kDepth holds the innermost key, below 100000 blocks. One call per level could exhaust the
  // call stack here.
  auto hit = script_context_at(test::mini_game_data(), file, kDepth, 0, stack, EntryScopeContext{"file:///a.txt"});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->word, "a");
  EXPECT_EQ(stack.size(), 1u);
  // The ranges end on line kDepth + 1, so this position lies below the whole tree.
  auto miss =
      script_context_at(test::mini_game_data(), file, kDepth + 5, 0, stack, EntryScopeContext{"file:///a.txt"});
  EXPECT_FALSE(miss);
  EXPECT_EQ(stack.size(), 1u);
}

TEST(NodeAtPosition, LeavesEmptyStackEmpty) {
  const ParsedFile file = parse_script("every_state = { a = b }");
  ScopeStack stack;
  // Without a root frame the chain holds just what every_state pushes. The text is passed along
  // because nodes store their keys as offsets into it.
  auto hit = node_at_position(test::mini_game_data(), file.items[0], 0, 16, stack, EntryScopeContext{}, std::nullopt,
                              std::nullopt, file.text_view());
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->scope_chain, Chain{Scope::State});
  EXPECT_TRUE(stack.empty());
}

}  // namespace
}  // namespace qmk
