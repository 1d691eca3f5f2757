#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "parser/ast.h"
#include "parser/parser.h"
#include "parser_dump.h"

namespace qmk {
namespace {

std::string repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

std::string nested(int depth, std::string_view inner) {
  return repeat("a = { ", depth) + std::string(inner) + repeat(" }", depth);
}

const std::string kLong = "\"a quoted text far longer than any small-string buffer\"";

struct TreeCase {
  const char* name;
  std::string text;
};

std::vector<TreeCase> tree_cases() {
  return {
      {"flat", "a = 1 b = yes c = \"x\" # note\nd = e"},
      {"long quoted texts in nested blocks", "k = " + kLong + " b = { c = { d = " + kLong + " e = { " + kLong + " } } }"},
      {"long quoted text in a block that fails", "x = { y = { z = " + kLong + " } w = " + kLong + " ) }\nv = " + kLong},
      {"repeated assignment over long texts", "a = " + kLong + " = " + kLong + " = { " + kLong + " }"},
      {"unclosed blocks", "a = { b = { c = " + kLong},
      {"nesting at the limit", nested(256, "x = " + kLong)},
      {"nesting past the limit", nested(300, "x = 1")},
      {"many siblings", "top = { " + repeat("k = v ", 30000) + "}\n" + repeat("t = { u = w } ", 20000)},
      {"tagged blocks", "c = rgb { 1 2 3 } d = hsv # c\n { " + kLong + " }"},
  };
}

// The tree of a parse, and of the same file after moves and copies, must read the same.
TEST(ParserStorage, TreesSurviveMovesAndCopies) {
  for (const auto& c : tree_cases()) {
    SCOPED_TRACE(c.name);
    ParsedFile parsed = parse_script(c.text);
    const std::string want = test::dump(parsed);
    const auto errors = parsed.errors;

    // Moved into shared ownership; the parser that built it is long gone.
    auto shared = std::make_shared<const ParsedFile>(std::move(parsed));
    EXPECT_EQ(test::dump(*shared), want);
    EXPECT_EQ(shared->errors, errors);

    // A copy owns its nodes and outlives the original.
    ParsedFile copy = *shared;
    shared.reset();
    EXPECT_EQ(test::dump(copy), want);

    // Copy and move assignment over a file that holds a tree of its own.
    ParsedFile target = parse_script("old = { tree = " + kLong + " }");
    target = copy;
    EXPECT_EQ(test::dump(target), want);
    ParsedFile moved = parse_script("other = " + kLong);
    moved = std::move(target);
    EXPECT_EQ(test::dump(moved), want);
    const ParsedFile& alias = moved;
    moved = alias;  // self-assignment keeps the tree
    EXPECT_EQ(test::dump(moved), want);
  }
}

// Items of one block, each kind in turn, as text and as the dump it must read back as.
struct Items {
  std::string text;
  std::string dump;
};
Items items(int n, std::string_view prefix) {
  Items out;
  for (int i = 0; i < n; ++i) {
    const std::string key = std::string(prefix) + std::to_string(i);
    std::string text;
    std::string dump;
    switch (i % 3) {
      case 0:
        text = key + " = \"long quoted text number " + std::to_string(i) + " of a block\"";
        dump = key + "=\"long quoted text number " + std::to_string(i) + " of a block\"";
        break;
      case 1:
        text = key + " = w" + std::to_string(i);
        dump = key + "=w" + std::to_string(i);
        break;
      default:
        text = key + " = { x = \"" + key + " inner quoted text, long\" }";
        dump = key + "={x=\"" + key + " inner quoted text, long\"}";
    }
    out.text += (i == 0 ? "" : " ") + text;
    out.dump += (i == 0 ? "" : " ") + dump;
  }
  return out;
}

// Long runs of items outgrow the room of their depth while earlier blocks of that depth stay put.
TEST(ParserStorage, LongRunsKeepTheirItemsAndTheirNeighbours) {
  struct Case {
    const char* name;
    std::string text;
    std::string dump;
  };
  std::vector<Case> cases;
  {
    const Items b = items(200, "b");
    cases.push_back({"a long block after a short one", "a = { x = y } b = { " + b.text + " }",
                     "a={x=y} b={" + b.dump + "}"});
  }
  {
    const Items top = items(2000, "t");
    cases.push_back({"a long top level", top.text, top.dump});
  }
  {
    Case c{"siblings that each straddle a chunk end", "", ""};
    for (int i = 0; i < 20; ++i) {
      const Items b = items(37, "s" + std::to_string(i) + "_");
      c.text += "b" + std::to_string(i) + " = { " + b.text + " } ";
      c.dump += (i == 0 ? "" : " ") + ("b" + std::to_string(i) + "={" + b.dump + "}");
    }
    cases.push_back(c);
  }
  {
    const Items deep = items(300, "d");
    cases.push_back({"a long block inside an open one", "o = { p = 1 q = { " + deep.text + " } r = 2 }",
                     "o={p=N1 q={" + deep.dump + "} r=N2}"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedFile f = parse_script(c.text);
    EXPECT_TRUE(f.errors.empty());
    EXPECT_EQ(test::dump(f), c.dump);
  }
}

TEST(ParserStorage, ChildrenOfABlockAreContiguous) {
  const ParsedFile f = parse_script("a = { b = { x = 1 } c = 2 d = { y = 3 z = 4 } e = 5 }");
  ASSERT_EQ(f.items.size(), 1u);
  const NodeList& kids = *f.items[0].value()->children();
  ASSERT_EQ(kids.size(), 4u);
  const auto span = kids.vec();
  EXPECT_EQ(span.data(), &kids[0]);
  for (std::size_t i = 0; i < kids.size(); ++i) EXPECT_EQ(&span[i], &kids[i]);
  EXPECT_EQ(&kids.back(), &kids[3]);
  EXPECT_EQ(f.key(*kids[3].statement()), "e");
}

TEST(ParserStorage, EditingAParsedListLeavesTheFileAlone) {
  ParsedFile f = parse_script("a = { b = 1 c = " + kLong + " }");
  const std::string before = test::dump(f);
  NodeList list = f.items[0].value()->children()[0];  // copy: owns its nodes
  list.emplace_back(list[1]);  // a full list, growing from a node of its own
  list.push_back(AstNode(list[0]));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(std::get<AstValue::Quoted>(list[2].statement()->value.data).text, kLong.substr(1, kLong.size() - 2));
  EXPECT_EQ(f.key(*list[3].statement()), "b");

  // Growing the top-level list, which views the file's nodes, copies them first.
  f.items.emplace_back(f.items[0]);
  ASSERT_EQ(f.items.size(), 2u);
  EXPECT_EQ(test::dump(f), before + " " + before);
  ParsedFile copy = f;
  f = ParsedFile();
  EXPECT_EQ(test::dump(copy), before + " " + before);
}

TEST(ParserStorage, DeepNestingAtTheLimitIsReadAndFreed) {
  const ParsedFile f = parse_script(nested(static_cast<int>(kMaxBlockDepth), "leaf = " + kLong));
  EXPECT_TRUE(f.errors.empty());
  const NodeList* level = &f.items;
  std::uint32_t depth = 0;
  while (true) {
    ASSERT_EQ(level->size(), 1u);
    const NodeList* next = level->front().value()->children();
    if (next == nullptr) break;
    level = next;
    ++depth;
  }
  EXPECT_EQ(depth, kMaxBlockDepth);
  EXPECT_EQ(f.key(*level->front().statement()), "leaf");
}

}  // namespace
}  // namespace qmk
