/*
 * Continues a hover with sections for a further set of definitions, and for modifiers, whose text
 * depends on the script around the word. append_third_definition_group runs the section functions
 * in order over one shared hover string, and those that find nothing leave it unchanged. Most need
 * just the word and the index; the two that render modifier values take the whole ChainInputs,
 * because they also read the syntax node's value and slice the document text by its offsets. A
 * word can match several tables and then gets several sections.
 */
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "features/hover/definition_chain.h"
#include "features/hover/hover_sections.h"
#include "features/hover/modifier_rendering.h"
#include "features/links/document_links.h"
#include "utils/ascii_case.h"
#include "utils/numbers.h"

namespace qmk {
namespace {

// "\n**Blocks:** a, b\n" of the flags that are set; nothing when none is.
std::string blocks_line(std::initializer_list<std::pair<const char*, bool>> blocks) {
  // Views are enough here because the names passed in are string literals. With research and
  // weight set and ideas not, the line reads "**Blocks:** research, weight".
  std::vector<std::string_view> names;
  for (const auto& [name, present] : blocks)
    if (present) names.emplace_back(name);
  if (names.empty()) return {};
  return fmt::format("\n**Blocks:** {}\n", fmt::join(names, ", "));
}

// Optional fields of the record add a line only when they are set, so a sparse definition gives a
// short section. The text is gathered in `out` and appended once, with the defining file last.
void leader_ability_section(std::string& hover, const HoverContext& ctx, std::string_view word) {
  const auto r = ctx.index.leader_abilities.current(word);
  if (!r) return;
  std::string out = fmt::format("### \u2694\uFE0F Leader Ability: `{}`\n", r->name);
  if (r->name_key) {
    if (auto preview = loc_key_preview(ctx, *r->name_key))
      out += fmt::format("\n**Name:** {}\n", *preview);
    else
      out += fmt::format("\n**Name:** *Missing `{}`*\n", *r->name_key);
  }
  // Unlike the name above, a description key without a localisation entry is dropped silently.
  if (r->desc_key)
    if (auto preview = loc_key_preview(ctx, *r->desc_key)) out += fmt::format("\n**Description:** {}\n", *preview);
  if (r->cost) out += fmt::format("\n**Cost:** {}\n", format_f64(*r->cost));
  if (r->duration) out += fmt::format("\n**Duration:** {} hours\n", *r->duration);
  if (r->cooldown) out += fmt::format("\n**Cooldown:** {} hours\n", *r->cooldown);
  if (r->type) out += fmt::format("\n**Type:** `{}`\n", *r->type);
  // Two tests on one field: the first asks whether the value was given, the second what it is. An
  // explicit false prints "No", an absent value prints nothing.
  if (r->cancelable) out += fmt::format("\n**Cancelable:** {}\n", *r->cancelable ? "Yes" : "No");
  if (r->sound_effect) out += fmt::format("\n**Sound Effect:** `{}`\n", *r->sound_effect);
  if (r->icon) out += fmt::format("\n**Icon:** `{}`\n", *r->icon);
  out += blocks_line({{"allowed", r->has_allowed},
                      {"unit_modifiers", r->has_unit_modifiers},
                      {"one_time_effect", r->has_one_time_effect},
                      {"ai_will_do", r->has_ai_will_do}});
  out += fmt::format("\n---\nDefined in: {}", file_link(r->file));
  append_hover_section(hover, out);
}

// Caps the sprite list so that a large portrait definition does not flood the hover.
constexpr std::size_t kListedPortraitSprites = 10;

void portrait_section(std::string& hover, const HoverContext& ctx, std::string_view word) {
  const auto r = ctx.index.portraits.current(word);
  if (!r) return;
  // The last branch is the fallback: a kind other than Default and Continent is shown as "Country
  // Tag".
  const char* kind = r->kind == PortraitKind::Default ? "Default"
                     : r->kind == PortraitKind::Continent ? "Continent"
                                                          : "Country Tag";
  std::string out = fmt::format("### \U0001F5BC\uFE0F Portrait Definition: `{}`\n\n**Type:** {}\n", r->name, kind);
  if (r->continent_name) out += fmt::format("**Continent:** `{}`\n", *r->continent_name);
  std::vector<std::string> categories;
  const std::pair<const char*, bool> flags[] = {{"male", r->has_male},   {"female", r->has_female},
                                                {"army", r->has_army},   {"navy", r->has_navy},
                                                {"operative", r->has_operative}, {"scientist", r->has_scientist}};
  for (const auto& [name, set] : flags)
    if (set) categories.emplace_back(name);
  // The political block carries its ideologies in brackets, as in "political [a, b]", so it cannot
  // go through the plain flag table and comes last.
  if (r->has_political) categories.push_back(fmt::format("political [{}]", fmt::join(r->political_ideologies, ", ")));
  if (!categories.empty()) out += fmt::format("\n**Blocks:** {}\n", fmt::join(categories, ", "));
  if (!r->sprites.empty()) {
    out += fmt::format("\n**GFX References:** {} sprite(s)\n", r->sprites.size());
    // The count above is the full number of sprites, while the loop stops at the cap. With 12
    // sprites the text says 12, lists 10 and ends with "... and 2 more"; with exactly 10 there is
    // no closing line.
    const std::size_t listed = std::min(r->sprites.size(), kListedPortraitSprites);
    for (std::size_t i = 0; i < listed; ++i) {
      const std::string& name = r->sprites[i];
      // A name without a current sprite record is still listed, just without the arrow and texture
      // path.
      if (auto sprite = ctx.index.sprites.current(name))
        out += fmt::format("\n- `{}` \u2192 `{}`", name, sprite->texture_file);
      else
        out += fmt::format("\n- `{}`", name);
    }
    if (r->sprites.size() > listed) out += fmt::format("\n- ... and {} more", r->sprites.size() - listed);
  }
  out += fmt::format("\n\n---\nDefined in: {}", file_link(r->file));
  append_hover_section(hover, out);
}

void ai_strategy_plan_section(std::string& hover, const HoverContext& ctx, std::string_view word) {
  const auto r = ctx.index.ai_strategy_plans.current(word);
  if (!r) return;
  std::string out = fmt::format("### AI Strategy Plan: `{}`\n", r->name);
  out += blocks_line({{"ai_national_focuses", r->has_ai_national_focuses},
                      {"research", r->has_research},
                      {"ideas", r->has_ideas},
                      {"traits", r->has_traits},
                      {"ai_strategy", r->has_ai_strategy},
                      {"focus_factors", r->has_focus_factors},
                      {"weight", r->has_weight}});
  out += fmt::format("\n---\nDefined in: {}", file_link(r->file));
  append_hover_section(hover, out);
}

// Describes the contents of a block rather than a definition: the hovered word is the key, and the
// node's value supplies the entries. The three modifier keys go through the shared modifier
// rendering, while one_time_effect only gets a list of its keys.
void modifier_block_section(std::string& hover, const HoverContext& ctx, const ChainInputs& in) {
  // Lowercased so that the key matches in whatever ASCII case the script uses: "Modifier" is
  // handled like "modifier".
  const std::string word = ascii_lower(in.node.word);
  if (word != "modifier" && word != "modifiers" && word != "unit_modifiers" && word != "one_time_effect") return;
  // A key without a value, or with a value that is not a block, has nothing to list. This test
  // must come before the dereference below.
  if (!in.node.node_value || !in.node.node_value->block()) return;
  const AstBlock& block = *in.node.node_value->block();
  if (word == "one_time_effect") {
    std::vector<std::string> lines;
    for (const AstNode& item : block.children) {
      // Children that are not statements have no key to show and are skipped.
      const auto* st = item.statement();
      if (!st) continue;
      // The key is cut from the document text by its offsets, so `in.text` must be the text the
      // tree was parsed from. A key_start of 40 and a key_end of 52 give the 12 bytes from 40 on.
      const std::string_view key = in.text.substr(st->key_start, st->key_end - st->key_start);
      // A nested block is shortened to "{ ... }"; for other statements only the key is shown, not
      // the value.
      lines.push_back(st->value.block() ? fmt::format("`{}` {{ ... }}", key) : fmt::format("`{}`", key));
    }
    if (!lines.empty())
      append_hover_section(hover, fmt::format("### \u26A1 One-Time Effects\n\n{}", fmt::join(lines, "\n")));
    // Returns even when no line was collected, so that an effect block never reaches the modifier
    // rendering below.
    return;
  }
  const auto sections = collect_block_modifiers(*in.node.node_value, in.text);
  // Without this test a block with no modifiers would leave a heading with nothing under it.
  if (sections.empty()) return;
  const ModifierTables tables{ctx.index.modifier_mappings, ctx.index.modifier_formats, ctx.index.localisation_keys};
  std::string out = word == "unit_modifiers" ? "### \U0001F4CA Unit Modifiers\n\n" : "### \U0001F4CA Modifier Block\n\n";
  out += render_modifier_sections(tables, sections);
  append_hover_section(hover, out);
}

void custom_modifier_section(std::string& hover, const HoverContext& ctx, std::string_view word) {
  const auto r = ctx.index.custom_modifiers.current(word);
  if (!r) return;
  append_hover_section(hover,
                       fmt::format("### \U0001F527 Custom Modifier: {}\n\nDefined in: {}", word, file_link(r->file)));
}

// Shows a modifier known to the mapping table in one of two forms: with its formatted value when
// the script gives a number, otherwise with the engine name of the modifier.
void single_modifier_section(std::string& hover, const HoverContext& ctx, const ChainInputs& in) {
  const std::string_view word = in.node.word;
  const auto loc_key = ctx.index.modifier_mappings.get(word);
  if (!loc_key) return;
  // If the mapped key has no localisation entry, the key itself serves as the heading.
  const std::string name = loc_key_preview(ctx, *loc_key).value_or(*loc_key);
  const auto format = ctx.index.modifier_formats.get(word);
  // Stays empty when the word has no value, or has one that is neither a number nor a scalar, such
  // as a block. That selects the second form below.
  std::optional<double> value;
  if (in.node.node_value) {
    // A number node already holds its parsed value. A scalar only has offsets, so its text is
    // taken from the document and parsed here.
    if (const auto* number = in.node.node_value->number())
      value = number->value;
    else if (const auto* scalar = in.node.node_value->scalar())
      value = parse_f64(in.text.substr(scalar->start, scalar->end - scalar->start));
  }
  if (value) {
    // A modifier without a format entry passes an empty optional on to the formatter, not an empty
    // string.
    std::optional<std::string_view> format_text;
    if (format) format_text = *format;
    append_hover_section(hover,
                         fmt::format("### \U0001F4C8 {}\n\n{}", name, format_modifier_value(word, *value, format_text)));
  } else {
    append_hover_section(hover, fmt::format("### \U0001F4C9 {}\n\nEngine Modifier: `{}`", name, word));
  }
}

void event_target_section(std::string& hover, const HoverContext& ctx, std::string_view word) {
  const auto occurrences = ctx.index.event_targets.get(word);
  if (!occurrences) return;
  append_hover_section(hover, fmt::format("### \U0001F3AF Event Target: {}\n\nSaved in:\n- {}", word,
                                          fmt::join(event_target_file_links(*occurrences), "\n- ")));
}

// The sound's file as a link when "<grandparent of its definition>/sound/<file>" exists.
std::string sound_file_text(const SoundRecord& r) {
  namespace fs = std::filesystem;
  // Only the path text is used up to the existence check. For "mod/sound/a.asset" the grandparent
  // is "mod", so the candidate for "b.wav" is "mod/sound/b.wav".
  const fs::path definition(r.file.view());
  const fs::path grandparent = definition.parent_path().parent_path();
  // A definition path such as "sound/a.asset" has a parent but no grandparent; the file name is
  // then returned unlinked.
  if (definition.parent_path().has_parent_path() && !grandparent.empty()) {
    const fs::path candidate = grandparent / "sound" / r.audio_file;
    // With an error code, fs::status reports failure without throwing, so a missing file ends in
    // the plain name below and does not abort the hover.
    std::error_code ec;
    if (fs::exists(fs::status(candidate, ec))) return markdown_file_link(candidate.string());
  }
  return r.audio_file;
}

// These are separate tests and not an else chain: a name used for both a sound and a sound effect
// gets both sections, in the order of the code.
void sound_sections(std::string& hover, const HoverContext& ctx, std::string_view word) {
  const SymbolIndex& ix = ctx.index;
  if (auto r = ix.music_assets.current(word))
    append_hover_section(hover, fmt::format("### \U0001F3B5 Music Asset: {}\n\nFile: `{}`\n\nDefined in: {}", r->name,
                                            r->audio_file, file_link(r->file)));
  if (auto r = ix.music_stations.current(word))
    append_hover_section(hover,
                         fmt::format("### \U0001F4FB Music Station: {}\n\nDefined in: {}", r->name, file_link(r->file)));
  if (auto r = ix.songs.current(word))
    append_hover_section(hover, fmt::format("### \U0001F3B6 Song: {}\n\nDefined in: {}", r->name, file_link(r->file)));
  if (auto r = ix.sounds.current(word))
    append_hover_section(hover, fmt::format("### \U0001F50A Sound: {}\n\nFile: {}\n\nDefined in: {}", r->name,
                                            sound_file_text(*r), file_link(r->file)));
  if (auto r = ix.sound_effects.current(word))
    append_hover_section(hover, fmt::format("### \U0001F509 Sound Effect: {}\n\nSounds: `{}`\n\nDefined in: {}",
                                            r->name, fmt::join(r->sounds, ", "), file_link(r->file)));
  if (auto r = ix.sound_falloffs.current(word))
    append_hover_section(hover,
                         fmt::format("### \U0001F4C9 Sound Falloff: {}\n\nDefined in: {}", r->name, file_link(r->file)));
  if (auto r = ix.sound_categories.current(word))
    append_hover_section(hover, fmt::format("### \U0001F4C2 Sound Category: {}\n\nEffects: `{}`\n\nDefined in: {}",
                                            r->name, fmt::join(r->effects, ", "), file_link(r->file)));
}

void unit_type_section(std::string& hover, const HoverContext& ctx, std::string_view word) {
  const auto r = ctx.index.unit_types.current(word);
  if (!r) return;
  // A unit without a group shows "unknown", so the line is never left blank.
  append_hover_section(
      hover, fmt::format("### \u2694\uFE0F Unit Type: {}\n\nGroup: {}\nCombat Width: {}\nSupport: {}\nCategories: "
                         "{}\n\nDefined in: {}",
                         r->name, r->group.value_or("unknown"), format_f64(r->combat_width),
                         r->is_support ? "true" : "false", fmt::join(r->categories, ", "), file_link(r->file)));
}

}  // namespace

// Stands outside the unnamed namespace, so unlike the section functions above it has external
// linkage and can be called from other source files.
void variable_section(std::string& hover, const HoverContext& ctx, std::string_view word) {
  // A name that is only read is no variable.
  const std::vector<VariableRecord> occurrences = ctx.index.variable_occurrences.known_occurrences(word);
  if (occurrences.empty()) return;
  std::vector<std::string> links;
  links.reserve(occurrences.size());
  // One link for each occurrence: two occurrences in the same file give two equal links, as
  // nothing is merged here.
  for (const VariableRecord& occurrence : occurrences) links.push_back(file_link(occurrence.file));
  append_hover_section(
      hover, fmt::format("### \U0001F522 Variable: {}\n\nUsed/Defined in:\n- {}", word, fmt::join(links, "\n- ")));
}

// The call order fixes the order of the sections. A word that is both a custom modifier and a
// mapped engine modifier shows the custom one first.
void append_third_definition_group(std::string& hover, const HoverContext& ctx, const ChainInputs& in) {
  const std::string_view word = in.node.word;
  leader_ability_section(hover, ctx, word);
  portrait_section(hover, ctx, word);
  ai_strategy_plan_section(hover, ctx, word);
  modifier_block_section(hover, ctx, in);
  custom_modifier_section(hover, ctx, word);
  single_modifier_section(hover, ctx, in);
  variable_section(hover, ctx, word);
  event_target_section(hover, ctx, word);
  sound_sections(hover, ctx, word);
  unit_type_section(hover, ctx, word);
}

}  // namespace qmk
