/*
 * Reads the adjacency data of the map folder, choosing by file name between a script of named
 * rules and a column table. Table rows are appended to a vector, so repeated rows all stay, while
 * rules go into a map where the name is the key.
 */
#include "extract/adjacencies.h"

#include "extract/line_fields.h"
#include "parser/parser.h"
#include "utils/numbers.h"
#include "utils/unicode.h"

namespace qmk {

void read_adjacency_table(std::string_view text, const SharedStr& file, std::vector<AdjacencyRecord>& out) {
  for_each_numbered_line(text, [&](std::string_view line, std::uint32_t index) {
    const std::string_view trimmed = trim_white_space(line);
    if (trimmed.empty() || trimmed.front() == '#') return;
    const auto c = split_columns(trimmed);
    // Column 8 is the highest one read below, so shorter rows are dropped before any indexing.
    if (c.size() < 9) return;
    const auto from = parse_u32(c[0]);
    const auto to = parse_u32(c[1]);
    // This also drops a heading row, whose first two columns are words.
    if (!from || !to) return;
    AdjacencyRecord record;
    record.adjacency_type = std::string(c[2]);
    record.rule = std::string(c[8]);
    record.file = file;
    record.from = *from;
    record.to = *to;
    // An empty or unreadable column becomes -1, the same as a written -1; the row is still kept.
    record.through = parse_i32(c[3]).value_or(-1);
    record.line = index;
    out.push_back(std::move(record));
  });
}

void extract_adjacency_rules(Items items, std::string_view text, std::string_view path,
                             ExtractorOutput<AdjacencyRuleRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& rule, std::string_view key) {
    if (!key_is_ci(key, "adjacency_rule")) return;
    const NodeList* body = block_items(rule.value);
    if (!body) return;
    std::optional<std::string> name;
    AdjacencyRuleRecord record;
    for_each_statement(items_of(*body), text, [&](const AstNode::Statement& entry, std::string_view entry_key) {
      if (key_is_ci(entry_key, "required_provinces")) {
        const NodeList* provinces = block_items(entry.value);
        if (!provinces) return;
        // Several `required_provinces` blocks add up; entries that are no numbers are skipped.
        for (const AstNode& item : *provinces) {
          const auto* bare = item.bare_value();
          if (!bare) continue;
          if (const auto number = number_as_u32(bare->value)) record.required_provinces.push_back(*number);
        }
      } else if (key_is_ci(entry_key, "icon")) {
        if (const auto icon = number_as_u32(entry.value)) record.icon = icon;
      } else if (key_is_ci(entry_key, "name")) {
        // Just unquoted words and quoted strings can name a rule; any other value leaves an
        // earlier name in place.
        if (entry.value.scalar() || entry.value.quoted()) name = owned_text(entry.value, text);
      }
    });
    if (!name) return;
    // Copied here because the insert below moves `name` into the key.
    record.name = *name;
    record.file = file.get();
    record.range = rule.key_range();
    insert_replacing(out, std::move(*name), std::move(record));
  });
}

void extract_adjacency_file(std::string_view file_name, std::string_view text, std::string_view path_text,
                            ExtractorOutput<AdjacencyRuleRecord>& rules, std::vector<AdjacencyRecord>& adjacencies) {
  if (key_is_ci(file_name, "adjacency_rules.txt")) {
    const ParsedFile parsed = parse_script(text);
    // Names are cut from the text that belongs to the parsed nodes, not from the `text` argument.
    extract_adjacency_rules(items_of(parsed.items), parsed.text_view(), path_text, rules);
  } else if (file_name.ends_with(".csv")) {
    read_adjacency_table(text, SharedStr(path_text), adjacencies);
  }
}

}  // namespace qmk
