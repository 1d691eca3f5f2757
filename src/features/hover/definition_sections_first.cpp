/*
 * Writes the first part of the definition hover as Markdown. Each section function looks up the
 * hovered word, or a numeric id taken from it or its value, and appends text only on a match, so
 * one word can collect several sections. States, provinces and strategic regions share the same id
 * numbers, so their sections also check the word and its enclosing key before claiming a number.
 * append_definition_sections runs this group and the other two in turn.
 */
#include <algorithm>

#include <fmt/format.h>

#include "data/game_lookups.h"
#include "data/keywords.h"
#include "features/hover/definition_chain.h"
#include "features/hover/hover_sections.h"
#include "utils/ascii_case.h"
#include "utils/numbers.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

// The format is parsed at run time, so the compiler does not check it: a label must hold one "{}"
// for the joined items, and a malformed one throws. An empty list leaves out the whole line, label
// included.
void append_joined(std::string& out, std::string_view label_format, const std::vector<std::string>& items) {
  if (items.empty()) return;
  out += fmt::format(fmt::runtime(label_format), fmt::join(items, ", "));
}

void achievement_section(std::string& hover, const HoverContext& ctx, std::string_view word) {
  const auto record = ctx.index.achievements.current(word);
  if (!record) return;
  std::string out = record->is_ribbon != 0 ? fmt::format("### \U0001F380 Ribbon: `{}`\n", word)
                                           : fmt::format("### \U0001F3C6 Achievement: `{}`\n", word);
  // The localisation keys are derived from the achievement's name: "win_war" looks for
  // "win_war_NAME" and "win_war_DESC". A missing one is reported in the hover, so the reader
  // learns which key to add.
  const std::string name_key = fmt::format("{}_NAME", word);
  if (auto preview = loc_key_preview(ctx, name_key))
    out += fmt::format("\n**Name (`{}`):** {}\n", name_key, *preview);
  else
    out += fmt::format("\n**Name:** *Missing `{}`*\n", name_key);
  const std::string desc_key = fmt::format("{}_DESC", word);
  if (auto preview = loc_key_preview(ctx, desc_key))
    out += fmt::format("\n**Description (`{}`):** {}\n", desc_key, *preview);
  else
    out += fmt::format("\n**Description:** *Missing `{}`*\n", desc_key);
  out += fmt::format("\n---\nDefined in: {}", file_link(record->file));
  append_hover_section(hover, out);
}

void technology_section(std::string& hover, const HoverContext& ctx, std::string_view word) {
  const auto record = ctx.index.technologies.current(word);
  if (!record) return;
  std::string out = fmt::format("### \U0001F52C Technology: `{}`\n", word);
  // Unlike for achievements, a name without localisation is left out without a notice, as are the
  // optional fields below.
  if (auto preview = loc_key_preview(ctx, word)) out += fmt::format("\n**Name:** {}", *preview);
  if (record->start_year) out += fmt::format("\n**Start year:** {}", *record->start_year);
  if (record->research_cost) out += fmt::format("\n**Research cost:** {}", format_f64(*record->research_cost));
  append_joined(out, "\n**Categories:** {}", record->categories);
  if (record->folder) out += fmt::format("\n**Folder:** `{}`", *record->folder);
  append_joined(out, "\n**Leads to:** {}", record->path);
  append_joined(out, "\n**Dependencies:** {}", record->dependencies);
  append_joined(out, "\n**Mutually exclusive with:** {}", record->xor_);
  append_joined(out, "\n**Enables subunits:** {}", record->enable_subunits);
  append_joined(out, "\n**Enables equipment:** {}", record->enable_equipments);
  // The record names only what this technology leads to and depends on, so the reverse direction
  // comes from the link index. Sorting makes the text independent of the order in which the links
  // are returned.
  auto prerequisite_of = ctx.index.technology_links.incoming(word);
  std::sort(prerequisite_of.begin(), prerequisite_of.end());
  append_joined(out, "\n\n**Prerequisites of:** {}", prerequisite_of);
  out += fmt::format("\n\n---\nDefined in: {}", file_link(record->file));
  append_hover_section(hover, out);
}

void technology_tag_section(std::string& hover, const HoverContext& ctx, std::string_view word) {
  const auto record = ctx.index.technology_categories.current(word);
  if (!record) return;
  // Folders and categories share one index, and the record's flag picks the title.
  std::string out = fmt::format("### \U0001F5C2\uFE0F {}: `{}`\n",
                                record->is_folder != 0 ? "Technology Folder" : "Technology Category", word);
  if (record->ledger) out += fmt::format("\n**Ledger:** {}", *record->ledger);
  if (record->doctrine) out += "\n**Doctrine folder:** yes";
  out += fmt::format("\n\n---\nDefined in: {}", file_link(record->file));
  append_hover_section(hover, out);
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The enclosing key is already lower-case, so the part looked for must be too. Without an
// enclosing key the answer is no.
bool enclosing_contains(const ChainInputs& in, std::string_view part) {
  return in.enclosing_lower && contains(*in.enclosing_lower, part);
}

bool enclosing_is(const ChainInputs& in, std::string_view key) {
  return in.enclosing_lower && *in.enclosing_lower == key;
}

void state_section(std::string& hover, const HoverContext& ctx, const ChainInputs& in, std::uint32_t id,
                   bool word_parses) {
  const auto record = ctx.index.states.get(id);
  if (!record) return;
  const std::string word = ascii_lower(in.node.word);
  // A matching id is not enough, since any number might be a state's. The word itself must speak
  // of a state or capital or be one of the two claim and core keys, "id" must stand directly in a
  // "state" block, or a bare number must stand under a key containing "state", as 42 does in
  // "states = { 42 }".
  const bool guard = contains(word, "state") || contains(word, "capital") || word == "add_claim_by" ||
                     word == "add_core_of" || (word == "id" && enclosing_is(in, "state")) ||
                     (word_parses && enclosing_contains(in, "state"));
  if (!guard) return;
  // Falls back to the name as stored in the record when it has no localisation.
  const std::string name = loc_key_preview(ctx, record->name).value_or(record->name);
  append_hover_section(hover, fmt::format("### \U0001F5FA\uFE0F State: {}\n\nID: `{}`\n\nDefined in: {}", name, id,
                                          file_link(record->file)));
}

void province_section(std::string& hover, const HoverContext& ctx, const ChainInputs& in, std::uint32_t id,
                      bool word_parses) {
  const auto record = ctx.index.provinces.get(id);
  if (!record) return;
  const std::string word = ascii_lower(in.node.word);
  // A bare number counts when its enclosing key passes is_province_key, as 3838 does in "provinces
  // = { 3838 }". There is no rule for "id" here, unlike for states and regions.
  const bool guard =
      contains(word, "province") || word == "victory_points" || (word_parses && is_province_key(in.enclosing_lower));
  if (!guard) return;
  std::string out = fmt::format("### \U0001F4CD Province: {}\n\n", id);
  out += fmt::format("**Terrain:** `{}`\n**Type:** `{}`\n", record->terrain, record->province_type);
  out += fmt::format("**Coastal:** {}\n", record->coastal ? "Yes" : "No");
  out += fmt::format("**Continent:** `{}`\n", record->continent);
  out += fmt::format("**Color (RGB):** `{}, {}, {}`\n", record->red, record->green, record->blue);
  out += fmt::format("\nDefined in: {}", file_link(record->file));
  append_hover_section(hover, out);
}

void strategic_region_section(std::string& hover, const HoverContext& ctx, const ChainInputs& in, std::uint32_t id,
                              bool word_parses) {
  const auto record = ctx.index.strategic_regions.get(id);
  if (!record) return;
  const std::string word = ascii_lower(in.node.word);
  // The word "id" needs an enclosing key that is exactly "strategic_region", while a bare number
  // accepts any enclosing key that contains it.
  const bool guard = contains(word, "strategic_region") || (word == "id" && enclosing_is(in, "strategic_region")) ||
                     (word_parses && enclosing_contains(in, "strategic_region"));
  if (!guard) return;
  // Shows the localisation entry's text as stored, not the preview that state_section uses;
  // without an entry the record's own name stays.
  std::string name = record->name;
  if (auto entry = ctx.index.localisation_keys.current(record->name)) name = std::move(entry->text);
  std::string out = fmt::format("### \U0001F5FA\uFE0F Strategic Region: {}\n\nID: `{}`\n\n", name, id);
  if (record->weather) out += fmt::format("**Weather:** `{}`\n", *record->weather);
  if (record->naval_terrain) out += fmt::format("**Naval Terrain:** `{}`\n", *record->naval_terrain);
  // Gives the number of provinces, not their ids.
  out += fmt::format("**Provinces:** `{}`\n", record->provinces.size());
  out += fmt::format("\nDefined in: {}", file_link(record->file));
  append_hover_section(hover, out);
}

// The first match ends the search, so a name that is both a trigger and an effect is shown as a
// trigger only.
void game_database_section(std::string& hover, std::string_view word) {
  const std::string key(word);
  if (auto it = GAME_TRIGGERS->find(key); it != GAME_TRIGGERS->end()) {
    append_hover_section(hover,
                         fmt::format("### \U0001F50D Trigger: {}\n\n{}", it->second.name, it->second.description));
    return;
  }
  if (auto it = GAME_EFFECTS->find(key); it != GAME_EFFECTS->end()) {
    append_hover_section(hover, fmt::format("### \u26A1 Effect: {}\n\n{}", it->second.name, it->second.description));
    return;
  }
  // Scope keywords are compared in upper case, so they are found however the word is typed, and
  // the heading shows the upper-case form. The localisation commands below need the exact
  // spelling.
  const std::string upper = to_upper_full(word);
  if (std::find(SCOPE_KEYWORDS.begin(), SCOPE_KEYWORDS.end(), upper) != SCOPE_KEYWORDS.end()) {
    append_hover_section(hover, fmt::format("### \U0001F3AF Scope: {}\n\nStandard Paradox scope.", upper));
    return;
  }
  if (std::find(LOC_SCRIPTED_FUNCTIONS.begin(), LOC_SCRIPTED_FUNCTIONS.end(), word) != LOC_SCRIPTED_FUNCTIONS.end())
    append_hover_section(
        hover, fmt::format("### \U0001F6E0\uFE0F Localization Command: {}\n\nStandard localization command.", word));
}

// At most one section is written: a localisation key hides a scripted trigger of the same name,
// which hides a scripted effect, which hides a scripted localisation.
void localisation_group_section(std::string& hover, const HoverContext& ctx, std::string_view word) {
  if (auto entry = ctx.index.localisation_keys.current(word)) {
    std::string out = fmt::format("### \U0001F310 Localization: {}\n\n**Raw:** `{}`\n\n**Preview:**\n\n",
                                  entry->key.view(), entry->text);
    // The renderer is optional; without one the preview repeats the raw text.
    out += ctx.render_preview ? ctx.render_preview(entry->text) : entry->text;
    append_hover_section(hover, out);
    return;
  }
  if (auto record = ctx.index.scripted_triggers.current(word)) {
    append_hover_section(hover, fmt::format("### \U0001F4DC Scripted Trigger: {}\n\nDefined in: {}", word,
                                            file_link(record->file)));
    return;
  }
  if (auto record = ctx.index.scripted_effects.current(word)) {
    append_hover_section(hover, fmt::format("### \U0001F6E0\uFE0F Scripted Effect: {}\n\nDefined in: {}", word,
                                            file_link(record->file)));
    return;
  }
  if (auto record = ctx.index.scripted_localisation.current(word))
    append_hover_section(hover, fmt::format("### \U0001F4DD Scripted Localisation: {}\n\nDefined in: {}", word,
                                            file_link(record->file)));
}

}  // namespace

// A number value takes precedence over the word: "capital" with the value 42.7 gives 42, and a
// negative value saturates to 0. Without a number value the word is read instead, so "+7" gives 7
// and "capital" gives none.
std::optional<std::uint32_t> hover_numeric_id(const std::optional<AstValue>& value, std::string_view word) {
  if (value)
    if (const auto* number = value->number()) return saturating_f64_to_u32(number->value);
  return parse_u32(word);
}

bool is_province_key(const std::optional<std::string>& key) {
  // The comparison is case-sensitive and relies on the caller passing a lower-cased key.
  // "victory_points" must match whole, while "province" may be any part, as in "provinces".
  return key && (contains(*key, "province") || *key == "victory_points");
}

void append_first_definition_group(std::string& hover, const HoverContext& ctx, const ChainInputs& in) {
  const std::string_view word = in.node.word;
  achievement_section(hover, ctx, word);
  technology_section(hover, ctx, word);
  technology_tag_section(hover, ctx, word);
  if (const auto id = hover_numeric_id(in.node.node_value, word)) {
    // The id may come from the value while the word is a key, so this tells the two apart. For
    // "capital = 42", hovering the key gives id 42 with the flag false, and the guards then judge
    // by the word; hovering a bare 42 sets the flag, and they judge by the enclosing key.
    const bool word_parses = parse_u32(word).has_value();
    state_section(hover, ctx, in, *id, word_parses);
    province_section(hover, ctx, in, *id, word_parses);
    strategic_region_section(hover, ctx, in, *id, word_parses);
  }
  game_database_section(hover, word);
  localisation_group_section(hover, ctx, word);
}

void append_definition_sections(std::string& hover, const HoverContext& ctx, const ChainInputs& in) {
  // Every group appends to the same text, so the order of these calls is the order in which the
  // reader sees the sections.
  append_first_definition_group(hover, ctx, in);
  append_second_definition_group(hover, ctx, in);
  append_third_definition_group(hover, ctx, in);
}

}  // namespace qmk
