/*
 * Collects sprite records from an interface file and reports the syntax errors that cost content.
 * Parsing a file builds the tree, runs the sprite search over it, and then turns the findings that
 * pass the filter into message lines. Extraction does not wait for a clean parse, so sprites found
 * in a file with errors are stored as well.
 */
#include "extract/sprites.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <utility>

#include "extract/block_search.h"
#include "parser/parser.h"
#include "protocol/diagnostic_codes.h"

namespace qmk {
namespace {

constexpr std::string_view kSpriteSuffix = "spritetype";

// The key of a sprite statement: ends in "spritetype", A-Z folded.
bool is_sprite_key(std::string_view key) {
  // The length test must come first: the subtraction below is unsigned and would wrap for a key
  // shorter than the suffix. For the 22 characters of "corneredTileSpriteType" it gives 22 - 10 =
  // 12, and the text from there on matches.
  return key.size() >= kSpriteSuffix.size() &&
         equals_ignore_ascii_case(key.substr(key.size() - kSpriteSuffix.size()), kSpriteSuffix);
}

void read_sprite(const AstNode::Statement& sprite, std::string_view text, FileRef& file,
                 ExtractorOutput<SpriteRecord>& out) {
  // Views into `text`, copied into strings only once both fields have been found.
  std::optional<std::string_view> name;
  std::optional<std::string_view> texture;
  // The statement must hold a plain block, as the pointer from block_items is dereferenced without
  // a check.
  for_each_statement(items_of(*block_items(sprite.value)), text,
                     [&](const AstNode::Statement& s, std::string_view key) {
                       if (key_is_ci(key, "name")) {
                         if (auto t = text_value(s.value, text)) name = t;
                       } else if (key_is_ci(key, "texturefile")) {
                         if (auto t = text_value(s.value, text)) texture = t;
                       }
                     });
  if (!name || !texture) return;
  insert_replacing(out, std::string(*name),
                   SpriteRecord{std::string(*name), std::string(*texture), file.get(), sprite.key_range()});
}

// A block left open at the end, or a closing brace too many: the file is
// still read whole.
bool is_recovered_without_loss(const ParseError& error) {
  // The kind of finding is recognised by the code its message starts with, so this test depends on
  // messages keeping that prefix.
  const std::string_view message = error.message.view();
  return message.starts_with(code_text(DiagnosticCode::QMK6000)) ||
         message.starts_with(code_text(DiagnosticCode::QMK6001));
}

}  // namespace

void extract_sprite_types(Items items, std::string_view text, std::string_view path,
                          ExtractorOutput<SpriteRecord>& out) {
  FileRef file(path);
  search_blocks(items, text, is_sprite_key,
                [&](const AstNode::Statement& s, std::string_view) { read_sprite(s, text, file, out); });
}

std::string gfx_parse_failure_line(std::string_view path, const ParseError& error) {
  return fmt::format("Failed to parse GFX file {} at {}:{}: {}", path, error.range.start_line,
                     error.range.start_col, error.message.view());
}

std::vector<std::string> parse_sprite_file(std::string_view path, std::string text,
                                           ExtractorOutput<SpriteRecord>& out) {
  std::vector<std::string> lines;
  {
    const ParsedFile parsed = parse_script(std::make_shared<const std::string>(std::move(text)));
    extract_sprite_types(items_of(parsed.items), parsed.text_view(), path, out);
    // An upper bound, since the filter below may drop findings.
    lines.reserve(parsed.errors.size());
    for (const ParseError& error : parsed.errors)
      if (syntax_finding_applies(error, path) && !is_recovered_without_loss(error))
        lines.push_back(gfx_parse_failure_line(path, error));
  }
  return lines;
}

}  // namespace qmk
