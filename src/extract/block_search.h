#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "extract/extractor_kernel.h"

namespace qmk {

// Finds, at any depth and in file order, the statements whose key `is_target`
// accepts and whose value is a plain block, and calls `on_target(statement,
// key)` for each. The search never enters a target's block. Other statements
// with a plain block value, and bare values holding a block or a tagged
// block, are searched; everything else is passed over.
template <class Match, class Found>
void search_blocks(Items items, std::string_view text, Match&& is_target, Found&& on_target) {
  struct Frame {
    const AstNode* next;
    const AstNode* end;
  };
  std::vector<Frame> stack;
  stack.push_back({items.data(), items.data() + items.size()});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.end) {
      stack.pop_back();
      continue;
    }
    const AstNode& node = *top.next++;
    const NodeList* inner = nullptr;
    if (const auto* s = node.statement()) {
      const std::string_view key = key_text(*s, text);
      const NodeList* block = block_items(s->value);
      if (is_target(key)) {
        if (block) on_target(*s, key);
        continue;
      }
      inner = block;
    } else if (const auto* b = node.bare_value()) {
      inner = any_block_items(b->value);
    }
    if (inner && !inner->empty()) {
      const Items children = inner->vec();
      stack.push_back({children.data(), children.data() + children.size()});  // `top` is invalid now
    }
  }
}

}  // namespace qmk
