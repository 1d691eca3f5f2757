/*
 * Builds records of AI areas and AI strategy plans from the top-level blocks of a file. Statements
 * without a block value are passed over, and a later block of the same name replaces the earlier
 * record. An area keeps the contents of its lists, whereas a plan keeps only which sections it
 * has.
 */
#include "extract/ai_definitions.h"

#include <string>

namespace qmk {
namespace {

// `area` must have a block value: the result of `block_items` is dereferenced without a test, so
// each caller checks it first.
void read_area(const AstNode::Statement& area, std::string_view name, std::string_view text, FileRef& file,
               ExtractorOutput<AiAreaRecord>& out) {
  AiAreaRecord record;
  record.name = std::string(name);
  for_each_statement(items_of(*block_items(area.value)), text, [&](const AstNode::Statement& s, std::string_view key) {
    const NodeList* list = block_items(s.value);
    if (!list) return;
    if (key_is(key, "continents")) {
      for (const AstNode& entry : *list) {
        const auto* bare = entry.bare_value();
        if (!bare) continue;
        // Repeated lists append to the same vector, and entries without text are skipped.
        if (auto t = owned_text(bare->value, text)) record.continents.push_back(std::move(*t));
      }
    } else if (key_is(key, "strategic_regions")) {
      for (const AstNode& entry : *list) {
        const auto* bare = entry.bare_value();
        if (!bare) continue;
        if (auto n = number_as_u32(bare->value)) record.strategic_regions.push_back(*n);
      }
    }
  });
  record.file = file.get();
  record.range = area.key_range();
  insert_replacing(out, std::string(name), std::move(record));
}

}  // namespace

void extract_ai_areas(Items items, std::string_view text, std::string_view path, ExtractorOutput<AiAreaRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& s, std::string_view key) {
    const NodeList* block = block_items(s.value);
    if (!block) return;
    // A block under another key is an area itself, while `areas = { x = { } y = { } }` gives `x`
    // and `y` and no record named `areas`.
    if (!key_is(key, "areas")) {
      read_area(s, key, text, file, out);
      return;
    }
    for_each_statement(items_of(*block), text, [&](const AstNode::Statement& area, std::string_view name) {
      if (block_items(area.value)) read_area(area, name, text, file, out);
    });
  });
}

void extract_ai_strategy_plans(Items items, std::string_view text, std::string_view path,
                               ExtractorOutput<AiStrategyPlanRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& plan, std::string_view name) {
    const NodeList* block = block_items(plan.value);
    if (!block) return;
    AiStrategyPlanRecord record;
    record.name = std::string(name);
    record.file = file.get();
    record.range = plan.key_range();
    struct Flag {
      std::string_view key;
      bool AiStrategyPlanRecord::*field;
    };
    // Each row ties a section's key to the record field it sets, so a further section needs a row
    // here and a bool in the record.
    static constexpr Flag kFlags[] = {
        {"ai_national_focuses", &AiStrategyPlanRecord::has_ai_national_focuses},
        {"research", &AiStrategyPlanRecord::has_research},
        {"ideas", &AiStrategyPlanRecord::has_ideas},
        {"traits", &AiStrategyPlanRecord::has_traits},
        {"ai_strategy", &AiStrategyPlanRecord::has_ai_strategy},
        {"focus_factors", &AiStrategyPlanRecord::has_focus_factors},
        {"weight", &AiStrategyPlanRecord::has_weight},
    };
    for_each_statement(items_of(*block), text, [&](const AstNode::Statement&, std::string_view key) {
      for (const Flag& flag : kFlags) {
        // Flags are only ever set, so order and repetition do not matter; the section's value is
        // not read, and `ideas = { }` counts as present.
        if (key_is_ci(key, flag.key)) record.*flag.field = true;
      }
    });
    // A plan block with none of these sections is still recorded, with its flags left at their
    // defaults.
    insert_replacing(out, std::string(name), std::move(record));
  });
}

}  // namespace qmk
