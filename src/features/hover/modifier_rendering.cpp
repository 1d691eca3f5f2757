/*
 * Turns the statements of a modifier block into Markdown in two steps. Collecting sorts the
 * statements into sections and judges each number good or bad from its name and sign; rendering
 * prints a heading per section and one line per entry. The lookup tables are read only while
 * rendering, so collected sections do not depend on them. The text given to collecting must be the
 * one the syntax tree's spans index, because keys and scalar numbers are cut out of it.
 */
#include "features/hover/modifier_rendering.h"

#include <array>
#include <cmath>
#include <type_traits>

#include <fmt/format.h>

#include "utils/ascii_case.h"
#include "utils/numbers.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

// Names holding one of these words are better when negative.
constexpr std::array<std::string_view, 11> kLowerIsBetter = {
    "cost",       "attrition", "damage",    "loss",       "penalty",    "consumption",
    "tension",    "threat",    "resistance", "surrender", "casualties",
};

// How a value is printed: scaled by 100 or not, "%" or not, and the decimals.
struct ValueStyle {
  bool times_hundred = false;
  bool percent_sign = false;
  int decimals = 1;
};

// Reads the style from a format text. "%%" marks a value that already is a percentage, while a
// single "%" marks a fraction to scale: "%%.0" prints 5 as "+5%", and "%.1" prints 0.05 as
// "+5.0%".
ValueStyle style_of_format(std::string_view format) {
  ValueStyle style;
  // Tested first, because a text with "%%" would also pass the search for a single "%".
  if (format.find("%%") != std::string_view::npos) {
    style.percent_sign = true;
  } else if (format.find('%') != std::string_view::npos) {
    style.times_hundred = true;
    style.percent_sign = true;
  }
  // Scans from the end, so the last digit of the text gives the decimals; without a digit the
  // default of one decimal stays.
  for (auto it = format.rbegin(); it != format.rend(); ++it) {
    if (*it >= '0' && *it <= '9') {
      style.decimals = *it - '0';
      break;
    }
  }
  return style;
}

// With `percent` set, 0.5 prints as "+50.0%", otherwise as "+0.5".
ValueStyle percent_style(bool percent) { return ValueStyle{percent, percent, 1}; }

std::string styled_value(double value, const ValueStyle& style) {
  if (style.times_hundred) value *= 100;
  const char* unit = style.percent_sign ? "%" : "";
  // NaN and the infinities are handled before the sign test: NaN compares false with everything
  // and would fall through to the negative case.
  if (std::isnan(value)) return fmt::format("NaN{}", unit);
  if (std::isinf(value)) return fmt::format("{}inf{}", value > 0 ? "+" : "-", unit);
  // Zero and above carry a "+"; -0.0 counts as zero.
  if (value >= 0) return fmt::format("+{:.{}f}{}", std::fabs(value), style.decimals, unit);
  // Only negative values get here, and the formatter writes their minus sign itself.
  return fmt::format("{:.{}f}{}", value, style.decimals, unit);
}

// A statement's number: a number value, or a scalar that reads whole as one.
std::optional<double> numeric_entry_value(const AstValue& value, std::string_view text) {
  if (const auto* n = value.number()) return n->value;
  if (const auto* s = value.scalar()) return parse_f64(text.substr(s->start, s->end - s->start));
  return std::nullopt;
}

std::string_view key_text(const AstStatement& st, std::string_view text) {
  return text.substr(st.key_start, st.key_end - st.key_start);
}

// None when the value is no number, for example a block or a word, which is how callers filter out
// other statements.
std::optional<ModifierEntry> numeric_entry(const AstStatement& st, std::string_view text) {
  const auto value = numeric_entry_value(st.value, text);
  if (!value) return std::nullopt;
  std::string name(key_text(st, text));
  // Must run before the name is moved into the entry on the next line.
  const bool good = is_good_modifier_value(name, *value);
  return ModifierEntry{std::move(name), *value, good};
}

// Looks at direct children only: bare values, nested blocks and non-numeric statements are
// skipped.
std::vector<ModifierEntry> numeric_entries(const NodeList& items, std::string_view text) {
  std::vector<ModifierEntry> out;
  for (const AstNode& item : items)
    if (const auto* st = item.statement())
      if (auto entry = numeric_entry(*st, text)) out.push_back(std::move(*entry));
  return out;
}

// Returns the first inner block that holds at least one number, named after its key. Empty blocks
// are passed over: in { a = { } b = { x = 0.1 } } the section is for "b".
std::optional<ModifierSection> equipment_bonus(const NodeList& items, std::string_view text) {
  for (const AstNode& item : items) {
    const auto* st = item.statement();
    if (!st || !st->value.block()) continue;
    auto entries = numeric_entries(st->value.block()->children, text);
    if (!entries.empty()) return ModifierBonus{std::string(key_text(*st, text)), std::move(entries)};
  }
  return std::nullopt;
}

// The "tag" may stand before or after the numbers, since the section is built only after the loop;
// with several tags the last one wins. A section needs both a target and at least one number.
std::optional<ModifierSection> targeted_modifier(const NodeList& items, std::string_view text) {
  std::string target;
  std::vector<ModifierEntry> entries;
  for (const AstNode& item : items) {
    const auto* st = item.statement();
    if (!st) continue;
    if (ascii_lower(key_text(*st, text)) == "tag") {
      if (auto tag = value_text(st->value, text)) target = std::string(*tag);
      // A tag is never tried as a modifier entry, even when its value reads as a number.
      continue;
    }
    if (auto entry = numeric_entry(*st, text)) entries.push_back(std::move(*entry));
  }
  if (target.empty() || entries.empty()) return std::nullopt;
  return ModifierAgainst{std::move(target), std::move(entries)};
}

// Null for a custom tooltip, whose text is already part of its heading. Otherwise the pointer
// refers into `section` and is valid only as long as that is alive and unchanged.
const std::vector<ModifierEntry>* entries_of(const ModifierSection& section) {
  return std::visit(
      [](const auto& s) -> const std::vector<ModifierEntry>* {
        if constexpr (std::is_same_v<std::decay_t<decltype(s)>, ModifierCustomTooltip>)
          return nullptr;
        else
          return &s.entries;
      },
      section);
}

// Each alternative of the variant needs an overload in this visitor; adding an alternative without
// one stops the build.
std::string section_heading(const ModifierSection& section) {
  struct Heading {
    std::string operator()(const ModifierEffects&) const { return "**Modifier Effects:**"; }
    std::string operator()(const ModifierAgainst& s) const { return fmt::format("**Against {}:**", s.target); }
    std::string operator()(const ModifierBonus& s) const {
      return fmt::format("**{} Bonus:**", humanize_modifier_key(s.equipment));
    }
    std::string operator()(const ModifierHidden&) const { return "**Hidden Modifier:**"; }
    std::string operator()(const ModifierCustomTooltip& s) const {
      return fmt::format("**Custom Tooltip:**\n{}", s.text);
    }
  };
  return std::visit(Heading{}, section);
}

}  // namespace

// The words match anywhere in the name and in either case: "production_cost_factor" holds "cost",
// so -0.1 is good and 0.1 is not. Zero is never good.
bool is_good_modifier_value(std::string_view name, double value) {
  const std::string lowered = ascii_lower(name);
  for (std::string_view word : kLowerIsBetter)
    if (lowered.find(word) != std::string::npos) return value < 0;
  return value > 0;
}

// Each plain numeric statement becomes a section with a single entry instead of joining its
// neighbour, so sections stay in key order and each gets its own heading. Special keys that yield
// no numbers add no section.
std::vector<ModifierSection> collect_block_modifiers(const AstValue& value, std::string_view text) {
  std::vector<ModifierSection> out;
  const auto* block = value.block();
  if (!block) return out;
  for (const AstNode& item : block->children) {
    const auto* st = item.statement();
    if (!st) continue;
    // Lower-cased for comparing only; entries keep the key as written, which is also what the
    // table lookups use later.
    const std::string key = ascii_lower(key_text(*st, text));
    const auto* inner = st->value.block();
    if (key == "hidden_modifier") {
      // A special key without a block is dropped here and does not reach the numeric branch:
      // "hidden_modifier = 1" shows nothing.
      if (!inner) continue;
      auto entries = numeric_entries(inner->children, text);
      if (!entries.empty()) out.emplace_back(ModifierHidden{std::move(entries)});
    } else if (key == "equipment_bonus") {
      if (!inner) continue;
      if (auto section = equipment_bonus(inner->children, text)) out.push_back(std::move(*section));
    } else if (key == "targeted_modifier") {
      if (!inner) continue;
      if (auto section = targeted_modifier(inner->children, text)) out.push_back(std::move(*section));
    } else if (key == "custom_effect_tooltip" || key == "custom_modifier_tooltip") {
      if (auto tooltip = value_text(st->value, text)) out.emplace_back(ModifierCustomTooltip{std::string(*tooltip)});
    } else if (auto entry = numeric_entry(*st, text)) {
      out.emplace_back(ModifierEffects{{std::move(*entry)}});
    }
  }
  return out;
}

std::string render_modifier_sections(const ModifierTables& tables, const std::vector<ModifierSection>& sections) {
  std::string out;
  for (const ModifierSection& section : sections) {
    // Testing `out` is enough to find the first section, as every rendered section has at least
    // its heading.
    if (!out.empty()) out += "\n\n";
    out += render_modifier_block(tables, section);
  }
  return out;
}

std::string render_modifier_block(const ModifierTables& tables, const ModifierSection& section) {
  std::string out = section_heading(section);
  if (const auto* entries = entries_of(section))
    for (const ModifierEntry& entry : *entries) {
      out += '\n';
      out += format_modifier_line(tables, entry);
    }
  return out;
}

// Picks name and style together. A name without a mapping is humanized and styled by its suffix:
// "army_speed_factor" at 0.1 gives "Army Speed Factor" and "+10.0%". The formats table is
// consulted only for mapped names.
std::string format_modifier_line(const ModifierTables& tables, const ModifierEntry& entry) {
  std::string display;
  ValueStyle style = percent_style(entry.name.size() >= 7 && entry.name.ends_with("_factor"));
  // A mapped name shows its localised text, or the localisation key itself when there is no text
  // for it.
  if (auto loc_key = tables.mappings.get(entry.name)) {
    if (auto loc = tables.localisation.current(*loc_key))
      display = std::move(loc->text);
    else
      display = std::move(*loc_key);
    // A format text replaces the suffix-based style entirely, decimals included.
    if (auto format = tables.formats.get(entry.name)) style = style_of_format(*format);
  } else {
    display = humanize_modifier_key(entry.name);
  }
  // The escaped bytes are the UTF-8 check mark and cross.
  return fmt::format("  {} **{}**: {}", entry.good ? "\xE2\x9C\x93" : "\xE2\x9C\x97", display,
                     styled_value(entry.value, style));
}

// A given format wins over the name. The suffix tested here has no underscore, so it matches more
// names than the one in `format_modifier_line`.
std::string format_modifier_value(std::string_view name, double value, std::optional<std::string_view> format) {
  if (format) return styled_value(value, style_of_format(*format));
  return styled_value(value, percent_style(name.size() >= 6 && name.ends_with("factor")));
}

// Every "_" becomes one space, even next to another: "a__b" gives "A", two spaces and "B". An
// empty key gives an empty text.
std::string humanize_modifier_key(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  std::size_t start = 0;
  while (true) {
    // Without a further "_" the search returns npos, which the minimum turns into the end of the
    // key.
    const std::size_t end = std::min(key.find('_', start), key.size());
    const std::string_view piece = key.substr(start, end - start);
    if (start != 0) out += ' ';
    if (!piece.empty()) {
      // Cuts after the first character, not the first byte, so a multi-byte letter is not split.
      const std::size_t first = prefix_bytes(piece, 1);
      out += to_upper_full(piece.substr(0, first));
      out += piece.substr(first);
    }
    // Leaving here, after the piece is written, lets a trailing "_" yield one last empty piece;
    // `start` then equals the key's size, which `substr` accepts.
    if (end == key.size()) break;
    start = end + 1;
  }
  return out;
}

}  // namespace qmk
