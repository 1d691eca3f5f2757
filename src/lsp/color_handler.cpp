/*
 * Serves the two colour requests of the editor: the colours found in a document, and the texts
 * that could replace one of them with a picked colour. The JSON handlers read the parameters and
 * build the answers, while the compute functions work on typed values and can be called without
 * JSON. Overloads without a SentState take the current one and forward to those that have it, so
 * one request sees a single state of the texts. Range numbers are checked before they are narrowed
 * to 32 bits.
 */
#include "lsp/color_handler.h"

#include <cstdint>
#include <optional>
#include <string>

#include "lsp/backend.h"
#include "lsp/document_store.h"
#include "utils/text_lines.h"

namespace qmk {
namespace {

Json color_json(const RgbaColor& c) {
  return Json{{"red", c.red}, {"green", c.green}, {"blue", c.blue}, {"alpha", c.alpha}};
}

// A colour component of the request: a number, else 0.
float component(const Json& color, const char* name) {
  // A missing alpha also becomes 0, not 1, so a colour sent without it is taken as fully
  // transparent.
  const auto it = color.find(name);
  return it != color.end() && it->is_number() ? it->get<float>() : 0.0F;
}

// A position whose line and character are whole numbers from 0 to the 32-bit limit.
std::optional<Position> whole_position(const Json& at) {
  if (!at.is_object()) return std::nullopt;
  const auto line = at.find("line");
  const auto character = at.find("character");
  // The unsigned test turns away negative numbers as well as fractions such as 1.5.
  if (line == at.end() || character == at.end() || !line->is_number_unsigned() || !character->is_number_unsigned())
    return std::nullopt;
  // Read as 64 bits first, so that the limit is tested on the real value: 4294967295 passes, while
  // 4294967296 is refused instead of wrapping to 0.
  const auto l = line->get<std::uint64_t>();
  const auto c = character->get<std::uint64_t>();
  if (l > UINT32_MAX || c > UINT32_MAX) return std::nullopt;
  return Position{static_cast<std::uint32_t>(l), static_cast<std::uint32_t>(c)};
}

// The request's range; none when a number is not a whole number in range or
// the end comes before the start.
std::optional<Range> valid_range(const Json& range) {
  if (!range.is_object() || !range.contains("start") || !range.contains("end")) return std::nullopt;
  const auto start = whole_position(range.at("start"));
  const auto end = whole_position(range.at("end"));
  if (!start || !end) return std::nullopt;
  // Characters are compared only on the same line: 3:5 to 4:0 is valid, 3:5 to 3:4 is not. Equal
  // ends pass, so an empty range is accepted.
  if (end->line < start->line || (end->line == start->line && end->character < start->character)) return std::nullopt;
  return Range{*start, *end};
}

}  // namespace

std::vector<ColorInformation> compute_document_colors(Backend& backend, std::string_view uri) {
  return compute_document_colors(backend, *take_sent_state(backend), uri);
}

std::vector<ColorInformation> compute_document_colors(Backend& backend, const SentState& sent, std::string_view uri) {
  // The same stored text feeds the parse and the byte-order-mark test, so the shift given to
  // document_colors belongs to the text that was parsed.
  const DocumentText stored = sent.text(uri);
  const auto parse = parse_of_text(backend, uri, stored);
  if (!parse || !parse->first) return {};
  // The parse dropped a leading byte-order mark, one unit of the first line.
  return document_colors(*parse->first, stored && has_bom(*stored) ? 1 : 0);
}

std::vector<ColorPresentation> compute_color_presentations(Backend& backend, std::string_view uri,
                                                           const RgbaColor& color, const Range& range) {
  return compute_color_presentations(backend, *take_sent_state(backend), uri, color, range);
}

std::vector<ColorPresentation> compute_color_presentations(Backend& backend, const SentState& sent,
                                                           std::string_view uri, const RgbaColor& color,
                                                           const Range& range) {
  const DocumentText text = sent.text(uri);
  // A plain search over the whole text: one "color_ui" anywhere, even in a comment, switches the
  // interface modifiers on for every colour of the document. Without a stored text they stay off.
  const bool use_ui = text && text->find("color_ui") != std::string::npos;
  // Loaded once into a local, so the modifiers are all read from one snapshot even if the index
  // gets a new one meanwhile. Without a snapshot the default modifiers apply.
  const auto defines = backend.symbol_index->defines_snapshot.load();
  const CountryColorModifiers modifiers = defines ? read_country_color_modifiers(*defines) : CountryColorModifiers{};
  return color_presentations(color, range, use_ui, modifiers);
}

Json document_color(Backend& backend, const Json& params) {
  return document_color(backend, *take_sent_state(backend), params);
}

Json document_color(Backend& backend, const SentState& sent, const Json& params) {
  PendingTask counted(backend);
  // A missing member or a URI that is not a string throws here, so the caller must turn the
  // exception into an error answer.
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  Json out = Json::array();
  for (const ColorInformation& info : compute_document_colors(backend, sent, uri))
    out.push_back(Json{{"range", info.range}, {"color", color_json(info.color)}});
  return out;
}

HandlerResult color_presentation(Backend& backend, const Json& params) {
  return color_presentation(backend, *take_sent_state(backend), params);
}

HandlerResult color_presentation(Backend& backend, const SentState& sent, const Json& params) {
  PendingTask counted(backend);
  const std::string uri = params.at("textDocument").at("uri").get<std::string>();
  const Json& color = params.at("color");
  const RgbaColor picked{component(color, "red"), component(color, "green"), component(color, "blue"),
                         component(color, "alpha")};
  // Checked before any colour is computed, since the accepted range goes back unchanged into the
  // text edits the editor will apply.
  const std::optional<Range> range = valid_range(params.at("range"));
  if (!range)
    return ResponseError{error_code::InvalidParams, "Invalid params: the range is not a range of the document",
                         std::nullopt};
  Json out = Json::array();
  for (const ColorPresentation& p : compute_color_presentations(backend, sent, uri, picked, *range))
    out.push_back(Json{{"label", p.label}, {"textEdit", Json{{"range", p.range}, {"newText", p.new_text}}}});
  return out;
}

}  // namespace qmk
