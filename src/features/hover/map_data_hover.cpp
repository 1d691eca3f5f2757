/*
 * Builds the Markdown hover for a line of a semicolon-separated map data document. Two cases have
 * a fixed text; the others take the hovered line, split it into fields, convert the cursor's
 * UTF-16 column to a byte column and find the field that holds it. The output starts with the
 * heading and legend of the layout, and append_column then picks the LineText method that
 * describes the field. Names and details come from the symbol index, and an ID it does not hold is
 * still shown, without details.
 */
#include "features/hover/map_data_hover.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "utils/numbers.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

constexpr std::string_view kSupplyNodeText = "### \xF0\x9F\x93\xA6 Supply Node Definition\n\n`Level (integer) Province ID (integer)`";
constexpr std::string_view kRailwayText =
    "### \xF0\x9F\x9A\x82 Railway Definition\n\n`Level (integer) Amount of provinces (integer) List of provinces "
    "(space-separated integers)`";

struct Layout {
  std::string_view heading;
  std::string_view legend;
  // A line with fewer fields than this gets the heading and legend but no description of the
  // hovered field.
  std::size_t minimum_fields;
};

Layout layout_of(MapDataCase which) {
  switch (which) {
    case MapDataCase::Buildings:
      return {"### \xF0\x9F\x8F\x97\xEF\xB8\x8F Map Building Definition\n\n",
              "`State ID (integer); building ID (string); X position; Y position; Z position; Rotation; Adjacent sea "
              "province (integer)`\n\n---\n\n",
              7};
    case MapDataCase::UnitStacks:
      return {"### \xF0\x9F\xAA\x96 Unit Stack Definition\n\n",
              "`Province ID (integer); Type (integer); X position; Y position; Z position; Rotation; Offset`\n\n---\n\n",
              7};
    case MapDataCase::WeatherPositions:
      return {"### \xE2\x98\x81\xEF\xB8\x8F Weather Position Definition\n\n",
              "`Strategic Region ID (integer); X position; Y position; Z position; Size (string: small or "
              "large)`\n\n---\n\n",
              5};
    case MapDataCase::Adjacencies:
      return {"### \xF0\x9F\x9A\xA2 Adjacency Definition\n\n",
              "`Start province ID; End province ID; Adjacency type; Through province ID; Starting X; Starting Y; "
              "Ending X; Ending Y; Adjacency rule; Comment`\n\n---\n\n",
              2};
    // Also serves any value without a case of its own; map_data_hover answers supply nodes and
    // railways before it asks for a layout.
    case MapDataCase::ProvinceDefinitions:
    default:
      return {"### \xF0\x9F\x97\xBA\xEF\xB8\x8F Province Definition\n\n",
              "`Province ID; R; G; B; Province type; Coastal status; Terrain; Continent`\n\n---\n\n", 8};
  }
}

constexpr std::string_view kMapEmoji = "\xF0\x9F\x97\xBA\xEF\xB8\x8F";  // 🗺️

// Line `number` without its line end; none past the last line (a final line
// feed opens none).
std::optional<std::string_view> hovered_line(std::string_view text, const LineIndex& lines, std::uint32_t number) {
  // `lines` must have been built over this same `text`, because its offsets are used to cut it.
  const auto& starts = lines.line_starts();
  if (number >= starts.size()) return std::nullopt;
  const std::size_t start = starts[number];
  if (start >= text.size()) return std::nullopt;
  std::size_t end = number + 1 < starts.size() ? starts[number + 1] - 1 : text.size();
  if (end > start && text[end - 1] == '\r') --end;
  return text.substr(start, end - start);
}

// Byte column of a UTF-16 column within a line; a column past the line's end
// stays past it by the same amount, a column inside a surrogate pair gives
// the start of its character.
std::size_t byte_column(std::string_view line, std::uint32_t character) {
  std::uint32_t units = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    const DecodedChar d = decode_utf8(line, i);
    // Code points above 0xFFFF take two UTF-16 units. In "é;x" character 2 gives byte 3, as "é" is
    // one unit but two bytes.
    const std::uint32_t width = d.code_point > 0xFFFF ? 2 : 1;
    if (units + width > character) return i;
    units += width;
    i += d.length;
  }
  // Keeping the excess lets hovered_column reject the position: in "ab" character 5 gives column
  // 5, past the last field's end at 2. A cursor exactly at the line's end still belongs to the
  // last field.
  return line.size() + (character - units);
}

// Keeps empty fields, so "a;;b" gives three, and an empty line gives one empty field. Nothing is
// trimmed: hovered_column adds up the field sizes to find their places in the line. The views
// point into the document text.
std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semi = line.find(';', start);
    if (semi == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, semi - start));
    start = semi + 1;
  }
}

// The field whose extent holds the column, both ends inclusive.
std::optional<std::size_t> hovered_column(const std::vector<std::string_view>& fields, std::size_t column) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // With both ends inclusive, the column of a semicolon belongs to the field on its left. In
    // "12;infantry" column 2 gives field 0 and column 3 gives field 1; an empty field still holds
    // one column.
    const std::size_t end = start + fields[i].size();
    if (start <= column && column <= end) return i;
    start = end + 1;
  }
  return std::nullopt;
}

// The localised name of a name key: its text as stored, else the key itself.
std::string display_name(const SymbolIndex& index, const std::string& name_key) {
  if (auto entry = index.localisation_keys.current(name_key)) return std::move(entry->text);
  return name_key;
}

// Describes one field by appending to the caller's string, which must outlive the object, as must
// the index and the field's text. Copies write to the same string. The methods that take an ID
// parse the field first and append nothing when that fails, so the hover then keeps just its
// heading and legend.
class LineText {
 public:
  LineText(const SymbolIndex& index, std::string& out, std::string_view field) : index_(index), out_(out), field_(field) {}

  // The field unchanged after its label, with an optional note after it.
  void plain(std::string_view label, std::string_view note = {}) {
    // The note follows the closing backtick directly, so it has to bring its own leading space.
    out_ += fmt::format("**Hovered:** {} `{}`{}\n", label, field_, note);
  }

  void state() {
    const auto id = parse_u32(field_);
    if (!id) return;
    // The state's name is itself a localisation key, so it takes a second lookup to show readable
    // text.
    if (auto state = index_.states.get(*id))
      out_ += fmt::format("**Hovered:** State ID `{}` ({} {})\n", *id, kMapEmoji, display_name(index_, state->name));
    else
      out_ += fmt::format("**Hovered:** State ID `{}`\n", *id);
  }

  void region() {
    const auto id = parse_u32(field_);
    if (!id) return;
    if (auto region = index_.strategic_regions.get(*id))
      out_ += fmt::format("**Hovered:** Strategic Region ID `{}` ({} {})\n", *id, kMapEmoji,
                          display_name(index_, region->name));
    else
      out_ += fmt::format("**Hovered:** Strategic Region ID `{}`\n", *id);
  }

  // "(Coastal: c, Terrain: t)" details.
  void coastal_province(std::string_view label) {
    const auto id = parse_u32(field_);
    if (!id) return;
    // Shows the parsed number and not the field as typed; the details need the province to be in
    // the index.
    if (auto p = index_.provinces.get(*id))
      out_ += fmt::format("**Hovered:** {} `{}` (Coastal: {}, Terrain: {})\n", label, *id, p->coastal, p->terrain);
    else
      out_ += fmt::format("**Hovered:** {} `{}`\n", label, *id);
  }

  // "(Terrain: t, Type: y)" details.
  void typed_province(std::string_view label) {
    const auto id = parse_u32(field_);
    if (!id) return;
    if (auto p = index_.provinces.get(*id))
      out_ += fmt::format("**Hovered:** {} `{}` (Terrain: {}, Type: {})\n", label, *id, p->terrain, p->province_type);
    else
      out_ += fmt::format("**Hovered:** {} `{}`\n", label, *id);
  }

  void adjacency_rule() {
    // Trimmed before the lookup, so blanks around the name do not hide the rule, and a field of
    // blanks alone counts as no rule.
    const std::string_view name = trim_white_space(field_);
    if (name.empty()) {
      out_ += "**Hovered:** Adjacency Rule (None)\n";
      return;
    }
    out_ += fmt::format("**Hovered:** Adjacency Rule `{}`\n", name);
    const auto rule = index_.adjacency_rules.current(name);
    // The name has already been written, so an unknown rule still shows it; the list lines below
    // need the rule's data.
    if (!rule) return;
    if (!rule->required_provinces.empty())
      out_ += fmt::format("- Required Provinces: `[{}]`\n", fmt::join(rule->required_provinces, ", "));
    if (rule->icon) out_ += fmt::format("- Icon ID: `{}`\n", *rule->icon);
  }

 private:
  const SymbolIndex& index_;
  std::string& out_;
  std::string_view field_;
};

// Maps a column number to its description. Each label table is indexed by the column itself, with
// an empty string where another method handles the column, and the bound in the last test must
// equal the table's length to keep the access in range. Columns past the known ones add nothing.
void append_column(MapDataCase which, std::size_t column, LineText line) {
  switch (which) {
    case MapDataCase::Buildings: {
      static constexpr std::string_view kLabels[] = {"", "Building ID", "X Position", "Y Position", "Z Position",
                                                     "Rotation"};
      if (column == 0) line.state();
      else if (column == 6) line.coastal_province("Adjacent Sea Province");
      else if (column < 6) line.plain(kLabels[column]);
      return;
    }
    case MapDataCase::UnitStacks: {
      static constexpr std::string_view kLabels[] = {"", "Stack Type", "X Position", "Y Position",
                                                     "Z Position", "Rotation", "Offset"};
      if (column == 0) line.coastal_province("Province ID");
      else if (column < 7) line.plain(kLabels[column]);
      return;
    }
    case MapDataCase::WeatherPositions: {
      static constexpr std::string_view kLabels[] = {"", "X Position", "Y Position", "Z Position", "Size"};
      if (column == 0) line.region();
      else if (column < 5) line.plain(kLabels[column]);
      return;
    }
    case MapDataCase::Adjacencies: {
      static constexpr std::string_view kLabels[] = {"Start Province ID", "End Province ID", "Adjacency Type",
                                                     "Through Province ID", "Starting X", "Starting Y",
                                                     "Ending X", "Ending Y", "", "Comment"};
      // The three province columns get their terrain and type from the index; their labels still
      // come from the table.
      if (column == 0 || column == 1 || column == 3) line.typed_province(kLabels[column]);
      else if (column == 8) line.adjacency_rule();
      else if (column < 10) line.plain(kLabels[column]);
      return;
    }
    case MapDataCase::ProvinceDefinitions: {
      static constexpr std::string_view kLabels[] = {"Province ID", "Red", "Green", "Blue",
                                                     "Province Type", "Coastal Status", "Terrain", "Continent ID"};
      // These two columns have a fixed set of values, which the note lists after the field's own
      // text.
      if (column == 4) line.plain(kLabels[column], " (land, sea, or lake)");
      else if (column == 5) line.plain(kLabels[column], " (true or false)");
      else if (column < 8) line.plain(kLabels[column]);
      return;
    }
    default:
      return;
  }
}

}  // namespace

std::optional<std::string> map_data_hover(MapDataCase which, std::string_view document_text, const LineIndex& lines,
                                          Position position, const SymbolIndex& index) {
  // Returned before the position is looked at, so these two cases answer anywhere in the document,
  // even where there is no line.
  if (which == MapDataCase::SupplyNodes) return std::string(kSupplyNodeText);
  if (which == MapDataCase::Railways) return std::string(kRailwayText);

  const auto line = hovered_line(document_text, lines, position.line);
  if (!line) return std::nullopt;
  const Layout layout = layout_of(which);
  std::string out;
  out += layout.heading;
  out += layout.legend;
  const auto fields = split_fields(*line);
  // The heading and legend are still worth showing on an incomplete line, so this returns them
  // instead of no hover.
  if (fields.size() < layout.minimum_fields) return out;
  const auto column = hovered_column(fields, byte_column(*line, position.character));
  // A cursor past the line's end has no field and leaves the output at heading and legend.
  // LineText writes straight into `out`, which is then returned.
  if (column) append_column(which, *column, LineText(index, out, fields[*column]));
  return out;
}

}  // namespace qmk
