/*
 * Reads top-level blocks as achievements or ribbons, going over the children of a block up to
 * twice: first to decide whether it counts, then to find the name a custom block defines.
 */
#include "extract/achievements.h"

#include <string>

namespace qmk {

void extract_achievements(Items items, std::string_view text, std::string_view path,
                          ExtractorOutput<AchievementRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& top, std::string_view key) {
    const NodeList* children = block_items(top.value);
    if (!children || key_is_ci(key, "unique_id")) return;
    bool has_condition = false;
    std::uint8_t is_ribbon = 0;
    // All children are seen before anything is inserted, since the deciding key may come last.
    for_each_statement(items_of(*children), text, [&](const AstNode::Statement&, std::string_view child) {
      if (key_is_ci(child, "possible") || key_is_ci(child, "happened")) has_condition = true;
      if (key_is_ci(child, "ribbon")) is_ribbon = 1;
    });
    if (!has_condition && is_ribbon == 0) return;
    insert_replacing(out, std::string(key), AchievementRecord{std::string(key), file.get(), top.key_range(), is_ribbon});

    std::string_view name_key;
    if (key_is_ci(key, "custom_ribbon")) {
      name_key = "key";
    } else if (key_is_ci(key, "custom_achievement")) {
      name_key = "achievement";
    } else {
      return;
    }
    for_each_statement(items_of(*children), text, [&](const AstNode::Statement& child, std::string_view child_key) {
      if (!key_is_ci(child_key, name_key)) return;
      if (auto name = text_value(child.value, text)) {
        // Two `custom_ribbon` blocks with keys `r1` and `r2` leave records `r1` and `r2`, but just
        // one `custom_ribbon`, the later block's.
        insert_keeping_first(out, std::string(*name),
                             AchievementRecord{std::string(*name), file.get(), top.key_range(), is_ribbon});
      }
    });
  });
}

}  // namespace qmk
