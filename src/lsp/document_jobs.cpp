/*
 * Holds the parsing and file-reading work of documents as free functions that share no state, so
 * each job depends only on its arguments and the disk. Localisation text and script text go to
 * different parsers and come back in one variant.
 */
#include "lsp/document_jobs.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "parser/parser.h"
#include "utils/file_text.h"
#include "utils/uri.h"

namespace qmk {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

}  // namespace

ScriptParse empty_script_parse() {
  ParsedFile file;
  // The text is an empty string and not a null pointer, so code that dereferences it still works.
  file.text = std::make_shared<const std::string>();
  return {std::make_shared<const ParsedFile>(std::move(file)), {}};
}

LocFile empty_loc_parse() { return LocFile{}; }

ScriptParse parse_script_job(const DocumentText& text) {
  ParsedFile file = parse_script(text);
  // The errors are copied before the file is moved into its shared, constant form; the parse and
  // the caller each have their own list.
  std::vector<ParseError> errors = file.errors;
  return {std::make_shared<const ParsedFile>(std::move(file)), std::move(errors)};
}

DocumentParse parse_document_job(const DocumentText& text, const std::optional<std::string>& path, bool localisation) {
  if (localisation) return parse_localisation(*text, path ? std::string_view(*path) : std::string_view());
  return parse_script_job(text);
}

ScriptParse parse_script_job(std::string_view text) {
  ParsedFile file = parse_script(text);
  std::vector<ParseError> errors = file.errors;
  return {std::make_shared<const ParsedFile>(std::move(file)), std::move(errors)};
}

DocumentParse parse_document_job(std::string_view text, const std::optional<std::string>& path, bool localisation) {
  if (localisation) return parse_localisation(text, path ? std::string_view(*path) : std::string_view());
  return parse_script_job(text);
}

bool has_bad_bom(const std::string& path) {
  // Two marks at most are looked at: the rest of the file is not read.
  const auto bytes = read_file_head(path, 2 * kBom.size());
  if (!bytes) return false;
  const std::string_view b(*bytes);
  // A file shorter than a mark, even an empty one, counts as bad.
  if (b.size() < 3 || !b.starts_with(kBom)) return true;
  // Six bytes are needed to see a second mark: EF BB BF EF BB BF is bad, EF BB BF followed by text
  // is not.
  return b.size() > 5 && b.substr(3, 3) == kBom;
}

std::optional<WorkspaceFileText> read_file_job(const std::string& path) {
  auto text = read_disk_text(path);
  if (!text) return std::nullopt;
  std::error_code ec;
  // The error-code overload reports a file that vanished since the read as a failure instead of
  // throwing.
  const auto canonical = std::filesystem::canonical(path, ec);
  if (ec) return std::nullopt;
  auto uri = path_to_uri(canonical.string());
  if (!uri) return std::nullopt;
  return WorkspaceFileText{std::move(*text), std::move(*uri)};
}

}  // namespace qmk
