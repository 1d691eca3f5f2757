#include "lsp/references_handler.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "data/variable_reference.h"
#include "features/rename/loc_variable_rename.h"
#include "lsp/backend.h"
#include "index/scope_resolution.h"
#include "index/script_context.h"
#include "lsp/document_store.h"
#include "parser/grammar.h"
#include "scanner/file_walk.h"
#include "utils/ascii_case.h"
#include "utils/file_text.h"
#include "utils/line_index.h"
#include "utils/text_lines.h"
#include "utils/unicode.h"
#include "utils/uri.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kReferenceExtensions[] = {"txt", "yml", "gfx", "gui", "asset"};

bool word_char_before(std::string_view line, std::size_t pos) {
  return pos > 0 && grammar::is_word_char(decode_utf8_before(line, pos).code_point);
}

bool word_char_at(std::string_view line, std::size_t pos) {
  return pos < line.size() && grammar::is_word_char(decode_utf8(line, pos).code_point);
}

// Whether the text of the token before a variable's name at `pos` lets the
// name stand as that variable: "var:", a scope and a dot ("ROOT.", "GER.",
// "global.", "var:x."), or both ("var:ROOT."). The tail of a dotted key
// ("my_event.1.x") does not.
bool variable_prefix_fits(std::string_view line, std::size_t pos) {
  std::size_t start = pos;
  while (word_char_before(line, start)) start -= decode_utf8_before(line, start).length;
  const std::string_view prefix = line.substr(start, pos - start);
  if (prefix == "var:") return true;
  return prefix.ends_with('.') && is_scope_prefix(prefix.substr(0, prefix.size() - 1));
}

bool is_localisation_path(const fs::path& file) {
  return equals_ignore_ascii_case(file_extension(file.filename().string()), "yml");
}

std::optional<std::string> uri_of(const fs::path& file) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(file, ec);
  return path_to_uri(ec ? file.generic_string() : canonical.generic_string());
}

// Files are read and searched by this many blocking tasks at once.
constexpr std::size_t kSearchTasks = 8;

// The occurrences in `files`, in their order.
std::vector<Location> search_files(std::span<const fs::path> files, const std::string& word, bool variable,
                                   std::stop_token stop) {
  std::vector<Location> out;
  for (const fs::path& file : files) {
    if (stop.stop_requested()) break;
    const auto text = read_disk_text(file);
    if (!text || text->find(word) == std::string::npos) continue;
    const auto ranges = find_word_occurrences(*text, word, variable, variable && is_localisation_path(file));
    if (ranges.empty()) continue;
    const auto uri = uri_of(file);
    if (!uri) continue;
    for (const Range& range : ranges) out.push_back(Location{*uri, range});
  }
  return out;
}

std::optional<ScriptContext> word_under_cursor(Backend& backend, std::string_view uri, Position position) {
  const auto parse = get_or_parse_document(backend, uri);
  if (!parse) return std::nullopt;
  const SymbolIndex& index = *backend.symbol_index;
  ScopeStack stack{ScopeFrame{false, root_scope_for_path(uri)}};
  const EntryScopeContext ctx{uri, &index.event_targets, &index.characters, &index.achievements, false, false};
  auto hit = script_context_at(*parse->first, position.line, position.character, stack, ctx);
  return hit;
}

}  // namespace

std::vector<Range> find_word_occurrences(std::string_view text, std::string_view word, bool variable,
                                         bool localisation) {
  std::vector<Range> out;
  if (word.empty()) return out;
  if (variable && localisation) return localisation_variable_ranges(text, word);
  ProtocolLineReader reader(text);
  std::uint32_t number = 0;
  for (std::string_view line; reader.next(line); ++number) {
    std::optional<std::vector<std::uint32_t>> utf16;
    for (std::size_t pos = line.find(word); pos != std::string_view::npos; pos = line.find(word, pos + word.size())) {
      const std::size_t end = pos + word.size();
      const bool scoped_before = variable && word_char_before(line, pos) && variable_prefix_fits(line, pos);
      const bool suffix_after =
          variable && end < line.size() && std::string_view("@^?").find(line[end]) != std::string_view::npos;
      if ((word_char_before(line, pos) && !scoped_before) || (word_char_at(line, end) && !suffix_after)) continue;
      if (!utf16) utf16 = utf16_offsets(line);
      const std::uint32_t start = (*utf16)[pos];
      out.push_back(Range{Position{number, start}, Position{number, (*utf16)[end]}});
    }
  }
  return out;
}

Json references(Backend& backend, std::string_view uri, Position position, std::stop_token stop) {
  PendingTask counted(backend);
  const auto hit = word_under_cursor(backend, uri, position);
  if (!hit || hit->word.empty()) return Json(nullptr);
  const std::string* word = &hit->word;
  const bool variable = hit->variable;

  // The workspace folder named in the handshake (never the process's working
  // folder), then the game folder.
  std::vector<fs::path> roots;
  if (auto workspace = backend.config->workspace_root()) roots.emplace_back(*workspace);
  if (auto game = backend.config->game_path()) {
    std::error_code ec;
    fs::path canonical = fs::canonical(*game, ec);
    roots.push_back(ec ? fs::path(*game) : std::move(canonical));
  }

  // Listing, reading and searching run on the blocking pool: one listing
  // task per root, then the files in consecutive slices, answered in order.
  BlockingPool& pool = backend.run_time->blocking;
  const IgnorePatterns patterns = backend.config->ignore_files();
  std::vector<BlockingTask<std::vector<fs::path>>> listings;
  for (const fs::path& root : roots)
    listings.push_back(pool.spawn(
        [root, patterns, stop] { return collect_files(root, kReferenceExtensions, patterns, false, stop); }));
  auto files = std::make_shared<std::vector<fs::path>>();
  for (auto& listing : listings) {
    auto outcome = listing.join();
    if (outcome.status != TaskStatus::Finished || !outcome.value) continue;
    files->insert(files->end(), std::make_move_iterator(outcome.value->begin()),
                  std::make_move_iterator(outcome.value->end()));
  }
  if (stop.stop_requested()) return Json(nullptr);

  std::vector<BlockingTask<std::vector<Location>>> searches;
  const std::size_t slice = (files->size() + kSearchTasks - 1) / kSearchTasks;
  for (std::size_t begin = 0; begin < files->size(); begin += slice) {
    const std::size_t count = std::min(slice, files->size() - begin);
    searches.push_back(pool.spawn([files, begin, count, w = *word, variable, stop] {
      return search_files(std::span<const fs::path>(files->data() + begin, count), w, variable, stop);
    }));
  }
  Json answer = Json::array();
  for (auto& search : searches) {
    auto outcome = search.join();
    if (outcome.status != TaskStatus::Finished || !outcome.value) continue;
    for (Location& location : *outcome.value) answer.push_back(std::move(location));
  }
  // A cancelled search is incomplete: no partial list is given.
  if (answer.empty() || stop.stop_requested()) return Json(nullptr);
  return answer;
}

}  // namespace qmk
