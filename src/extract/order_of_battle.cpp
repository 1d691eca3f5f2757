/*
 * Reads division templates and fleets out of script blocks. The first entry point looks at fixed
 * places only: templates at top level and fleets directly inside "units". The second searches all
 * depths for templates and marks them as created. Both share one template reader, so the two
 * sources give records of the same form, and a later name replaces an earlier one.
 */
#include "extract/order_of_battle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "extract/block_search.h"

namespace qmk {
namespace {

// Appends the key of every statement of a regiments or support block.
void append_statement_keys(const NodeList& block, std::string_view text, std::vector<std::string>& out) {
  // Only the keys matter, and repeats are kept: `infantry = { x = 0 } infantry = { x = 1 }` adds
  // "infantry" twice.
  for_each_statement(items_of(block), text,
                     [&](const AstNode::Statement&, std::string_view key) { out.emplace_back(key); });
}

// `created` is stored in the record unchanged; it tells templates found by the deep search from
// those of an order of battle.
void read_template(const AstNode::Statement& statement, const NodeList& body, std::string_view text,
                   FileRef& file, bool created, ExtractorOutput<DivisionTemplateRecord>& out) {
  std::string name;
  std::vector<std::string> regiments;
  std::vector<std::string> support;
  for_each_statement(items_of(body), text, [&](const AstNode::Statement& s, std::string_view key) {
    if (key_is_ci(key, "name")) {
      if (auto t = text_value(s.value, text)) name.assign(*t);
    } else if (key_is_ci(key, "regiments")) {
      // Several blocks of one kind add to the same list, whereas a repeated name replaces the one
      // before.
      if (const auto* block = block_items(s.value)) append_statement_keys(*block, text, regiments);
    } else if (key_is_ci(key, "support")) {
      if (const auto* block = block_items(s.value)) append_statement_keys(*block, text, support);
    }
  });
  // An empty quoted name is treated like a missing one.
  if (name.empty()) return;
  // The name is copied into the record here, which leaves the local string free to be moved in as
  // the map key.
  DivisionTemplateRecord record{name,        std::move(regiments),  std::move(support),
                                file.get(), statement.key_range(), created};
  insert_replacing(out, std::move(name), std::move(record));
}

void read_fleet(const AstNode::Statement& statement, const NodeList& body, std::string_view text, FileRef& file,
                ExtractorOutput<FleetRecord>& out) {
  std::string name;
  std::optional<std::uint32_t> naval_base;
  for_each_statement(items_of(body), text, [&](const AstNode::Statement& s, std::string_view key) {
    if (key_is_ci(key, "name")) {
      if (auto t = text_value(s.value, text)) name.assign(*t);
    } else if (key_is_ci(key, "naval_base")) {
      // A value that is not a number leaves an earlier one in place, and with none at all the
      // record has no naval base.
      if (auto n = number_as_u32(s.value)) naval_base = n;
    }
  });
  if (name.empty()) return;
  FleetRecord record{name, naval_base, file.get(), statement.key_range()};
  insert_replacing(out, std::move(name), std::move(record));
}

}  // namespace

void extract_oob_definitions(Items items, std::string_view text, std::string_view path,
                             ExtractorOutput<DivisionTemplateRecord>& templates,
                             ExtractorOutput<FleetRecord>& fleets) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& s, std::string_view key) {
    const NodeList* body = block_items(s.value);
    if (!body) return;
    if (key_is_ci(key, "division_template")) {
      read_template(s, *body, text, file, false, templates);
    } else if (key_is_ci(key, "units")) {
      for_each_statement(items_of(*body), text, [&](const AstNode::Statement& unit, std::string_view unit_key) {
        const NodeList* fleet = block_items(unit.value);
        // An empty fleet block could have no name, so it is passed over early.
        if (fleet && !fleet->empty() && key_is_ci(unit_key, "fleet")) read_fleet(unit, *fleet, text, file, fleets);
      });
    }
  });
}

void extract_created_division_templates(Items items, std::string_view text, std::string_view path,
                                        ExtractorOutput<DivisionTemplateRecord>& templates) {
  FileRef file(path);
  search_blocks(
      items, text, [](std::string_view key) { return key_is_ci(key, "division_template"); },
      [&](const AstNode::Statement& s, std::string_view) {
        // The dereference relies on search_blocks reporting only statements with a plain block
        // value.
        read_template(s, *block_items(s.value), text, file, true, templates);
      });
}

}  // namespace qmk
