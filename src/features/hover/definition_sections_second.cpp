/*
 * Looks the hovered word up in a run of index tables and appends a Markdown section to the hover
 * for each table that has a current record of it. append_second_definition_group is the entry
 * point: it hands one hover string through the section functions in turn, and a function whose
 * lookup fails returns without touching that string. The lookups are independent, so a word that
 * names both an idea and an event gets two sections. Nothing is kept between calls, and the index
 * is only read through the context.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "features/hover/definition_chain.h"
#include "features/hover/hover_sections.h"
#include "features/hover/texture_search.h"
#include "features/links/document_links.h"

namespace qmk {
namespace {

// An empty list has to give a word, since joining nothing would leave a bare label in the hover.
// {"a.1", "a.2"} becomes "a.1, a.2".
std::string joined_or_none(const std::vector<std::string>& names) {
  if (names.empty()) return "None";
  return fmt::format("{}", fmt::join(names, ", "));
}

void ideology_section(std::string& hover, const HoverContext& ctx, std::string_view word) {
  const auto record = ctx.index.ideologies.current(word);
  if (!record) return;
  append_hover_section(hover, fmt::format("### \U0001F5F3\uFE0F Ideology: {}\n\nDefined in: {}\n\nSub-ideologies: {}",
                                          record->name, file_link(record->file),
                                          fmt::join(record->sub_ideologies, ", ")));
}

void sub_ideology_section(std::string& hover, const HoverContext& ctx, std::string_view word) {
  const auto record = ctx.index.sub_ideologies.current(word);
  if (!record) return;
  append_hover_section(hover,
                       fmt::format("### \U0001F5F3\uFE0F Sub-Ideology: {}\n\nParent Ideology: `{}`\n\nDefined in: {}",
                                   word, record->parent.view(), file_link(record->file)));
}

void trait_section(std::string& hover, const HoverContext& ctx, std::string_view word) {
  const auto record = ctx.index.traits.current(word);
  if (!record) return;
  append_hover_section(hover, fmt::format("### \U0001F396\uFE0F Trait: {}\n\nType: `{}`\n\nDefined in: {}",
                                          record->name, record->label, file_link(record->file)));
}

void sprite_section(std::string& hover, const HoverContext& ctx, std::string_view word) {
  const auto record = ctx.index.sprites.current(word);
  if (!record) return;
  // The path as written in the definition stays as plain text when no texture file is found, so
  // the section still tells what the sprite refers to.
  std::string texture = record->texture_file;
  if (auto found = resolve_texture_file(record->texture_file, record->file.view(), {"interface", "common"}))
    texture = markdown_file_link(*found);
  append_hover_section(hover, fmt::format("### \U0001F5BC\uFE0F Sprite: {}\n\nTexture: {}\n\nDefined in: {}",
                                          record->name, texture, file_link(record->file)));
}

void event_section(std::string& hover, const HoverContext& ctx, std::string_view word) {
  const auto record = ctx.index.events.current(word);
  if (!record) return;
  auto callers = ctx.index.event_calls.incoming(record->name);
  // Sorting keeps the list independent of the order in which the index returns callers. It does
  // not remove duplicates.
  std::sort(callers.begin(), callers.end());
  append_hover_section(
      hover, fmt::format("### \U0001F4C5 Event: {}\n\nType: `{}`\n\nDefined in: {}\n\nTriggers: {}\n\nCalled by: {}",
                         record->name, record->event_type, file_link(record->file),
                         joined_or_none(record->triggered_events), joined_or_none(callers)));
}

void idea_section(std::string& hover, const HoverContext& ctx, std::string_view word) {
  const auto record = ctx.index.ideas.current(word);
  if (!record) return;
  append_hover_section(hover, fmt::format("### \U0001F4A1 Idea: {}\n\nCategory: `{}`\n\nDefined in: {}",
                                          record->name, record->category, file_link(record->file)));
}

// A portrait value: a sprite's texture or a "gfx/" path, linked when its file is found.
std::string portrait_display(const HoverContext& ctx, const std::string& value, std::string_view character_file) {
  std::optional<std::string> found;
  // A sprite name wins over a path. If the sprite is known but its texture is not found, the
  // "gfx/" branch is not tried and the plain value is returned.
  if (auto sprite = ctx.index.sprites.current(value))
    found = resolve_texture_file(sprite->texture_file, sprite->file.view(), {"interface", "common"});
  else if (value.starts_with("gfx/"))
    found = resolve_texture_file(value, character_file, {"common"});
  if (!found) return value;
  return fmt::format("[{}]({})", value, file_link_url(*found));
}

// Appends straight to the caller's text and ends with a newline, so the next role starts on a line
// of its own.
void role_lines(std::string& out, const CharacterRole& role) {
  out += fmt::format("- `{}`", role.role);
  out += role.ideology ? fmt::format(" (Ideology: `{}`)\n", *role.ideology) : std::string("\n");
  std::vector<std::string> skills;
  // Pointers to the optionals let one loop handle the skills and fix their order in the output.
  // They point into `role`, which outlives the loop.
  const std::pair<const char*, const std::optional<std::int32_t>*> fields[] = {
      {"Skill", &role.skill},
      {"Attack", &role.attack_skill},
      {"Defense", &role.defense_skill},
      {"Planning", &role.planning_skill},
      {"Logistics", &role.logistics_skill},
      {"Maneuvering", &role.maneuvering_skill},
      {"Coordination", &role.coordination_skill},
  };
  // The test is for presence, not for a non-zero number: a skill set to 0 is still listed, an
  // unset one is left out. With only skill 3 and attack 2 set, the text becomes " [Skill: 3,
  // Attack: 2]".
  for (const auto& [label, value] : fields)
    if (*value) skills.push_back(fmt::format("{}: {}", label, **value));
  if (!skills.empty()) out += fmt::format(" [{}]", fmt::join(skills, ", "));
  if (!role.traits.empty()) out += fmt::format("\n  - Traits: `{}`", fmt::join(role.traits, ", "));
  out += '\n';
}

// Collects the text in `out` and appends it once at the end, so append_hover_section puts a rule
// before the character as a whole and not between its parts.
void character_section(std::string& hover, const HoverContext& ctx, std::string_view word) {
  const auto record = ctx.index.characters.current(word);
  if (!record) return;
  std::string out = fmt::format("### \U0001F464 Character: `{}`\n", word);
  if (record->name_key) {
    // A record without a name key gets no name line at all. A key that has no localisation entry
    // is printed as missing, so that the gap shows in the hover.
    if (auto preview = loc_key_preview(ctx, *record->name_key))
      out += fmt::format("\n**Name:** {}\n", *preview);
    else
      out += fmt::format("\n**Name:** *Missing `{}`*\n", *record->name_key);
  }
  if (record->gender) out += fmt::format("**Gender:** {}\n", *record->gender);
  if (record->desc_key) {
    if (auto preview = loc_key_preview(ctx, *record->desc_key))
      out += fmt::format("**Description:** {}\n", *preview);
    else
      out += fmt::format("**Description:** *Missing `{}`*\n", *record->desc_key);
  }
  if (!record->portraits.empty()) {
    // Copied so that the pairs can be sorted without changing the record. Pairs compare by slot
    // first and by value second, which gives the list a fixed order.
    std::vector<std::pair<std::string, std::string>> portraits(record->portraits.begin(), record->portraits.end());
    std::sort(portraits.begin(), portraits.end());
    out += "\n**Portraits:**\n";
    for (const auto& [slot, value] : portraits)
      out += fmt::format("- {}: {}\n", slot, portrait_display(ctx, value, record->file.view()));
  }
  if (!record->roles.empty()) {
    out += "\n**Roles:**\n";
    for (const CharacterRole& role : record->roles) role_lines(out, role);
  }
  out += fmt::format("\n---\nDefined in: {}", file_link(record->file));
  append_hover_section(hover, out);
}

}  // namespace

// The order of the calls is the order of the sections in the hover. Text that `hover` already
// holds counts as an earlier section, so it must be in place before this runs.
void append_second_definition_group(std::string& hover, const HoverContext& ctx, const ChainInputs& in) {
  const std::string_view word = in.node.word;
  ideology_section(hover, ctx, word);
  sub_ideology_section(hover, ctx, word);
  trait_section(hover, ctx, word);
  sprite_section(hover, ctx, word);
  event_section(hover, ctx, word);
  idea_section(hover, ctx, word);
  character_section(hover, ctx, word);
}

}  // namespace qmk
