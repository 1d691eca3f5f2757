// game_findings [--top N] [--list CODE]... [--mod DIR]: the Errors and
// Warnings given on the reference game's own files, counted by code (syntax
// findings of lower severity in check mode counted apart).
//   server: the game indexed by the full scan as the workspace and the game
//           path, then every .txt, .gui, .gfx, .yml and .csv file validated
//           as an open document with the server's default settings;
//   check:  check mode over every .txt of common/, events/ and history/.
// Prints the count of each code with its most frequent messages (--top, 3 by
// default); --list CODE prints every finding of that code as file:line.
// With --mod DIR, a mod instead: the game as the game path and DIR as the
// workspace, every file of DIR validated as an open document (links to
// folders followed, as an editor opens them); then the findings that the
// game's file at the same path (or, for "zz_<name>", at <name>) does not
// get (code and line compared), before and after a save of every file.
// Nothing is counted when the game folder is absent.
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/reference_index.h"
#include "index/document_maps.h"
#include "index/scan_roots.h"
#include "lsp/check_mode.h"
#include "scanner/incremental_update.h"
#include "utils/file_text.h"
#include "utils/paths.h"
#include "utils/uri.h"
#include "utils/utf8.h"
#include "validation/pipeline.h"

namespace {

namespace fs = std::filesystem;

struct Finding {
  std::string code;
  std::string message;
  std::string where;  // path below the game folder and line
};

// Findings of one pass by code; codes in name order.
class Tally {
 public:
  void add(Finding f) { by_code_[f.code].push_back(std::move(f)); }

  // The findings of this tally that `other` lacks, each of its findings
  // (code, path and line) matching one here.
  Tally without(const Tally& other) const {
    std::map<std::pair<std::string_view, std::string_view>, std::size_t> given;
    for (const auto& [code, findings] : other.by_code_)
      for (const Finding& f : findings) ++given[{code, f.where}];
    Tally out;
    for (const auto& [code, findings] : by_code_)
      for (const Finding& f : findings) {
        auto it = given.find({code, f.where});
        if (it != given.end() && it->second > 0) --it->second;
        else out.add(f);
      }
    return out;
  }

  void print(const char* title, std::size_t top, const std::set<std::string>& listed) const {
    std::size_t total = 0;
    for (const auto& [code, findings] : by_code_) total += findings.size();
    std::printf("%s: %zu findings\n", title, total);
    for (const auto& [code, findings] : by_code_) {
      std::printf("  %-32s %7zu\n", code.c_str(), findings.size());
      std::map<std::string_view, std::size_t> messages;
      for (const Finding& f : findings) ++messages[f.message];
      std::vector<std::pair<std::size_t, std::string_view>> ranked;
      for (const auto& [message, count] : messages) ranked.emplace_back(count, message);
      std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      for (std::size_t i = 0; i < ranked.size() && i < top; ++i)
        std::printf("      %7zu  %.*s\n", ranked[i].first, static_cast<int>(std::min<std::size_t>(
                                                                         ranked[i].second.size(), 160)),
                    ranked[i].second.data());
      if (!listed.contains(code)) continue;
      for (const Finding& f : findings) std::printf("    %s: %s\n", f.where.c_str(), f.message.c_str());
    }
  }

 private:
  std::map<std::string, std::vector<Finding>> by_code_;
};

// --all counts Information and Hints too.
bool g_all_severities = false;

bool is_error_or_warning(const qmk::Diagnostic& d) {
  return g_all_severities || d.severity == qmk::DiagnosticSeverity::Error ||
         d.severity == qmk::DiagnosticSeverity::Warning;
}

// The code of a finding; a finding without one is grouped by its message up
// to the first quote ("Texture file not found:").
std::string group_of(const qmk::Diagnostic& d) {
  if (d.code) return *d.code;
  const std::string_view message = d.message;
  const auto quote = message.find('\'');
  std::string_view head = message.substr(0, quote == std::string_view::npos ? 40 : quote);
  while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
  return "(none) " + std::string(head);
}

const std::vector<std::string_view> kValidated = {".txt", ".gui", ".gfx", ".yml", ".csv"};

std::vector<fs::path> files_below(const fs::path& folder, const std::vector<std::string_view>& extensions,
                                  fs::directory_options options = fs::directory_options::none) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, options, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string extension = it->path().extension().string();
    for (std::string_view e : extensions)
      if (extension == e) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The path below `root` as written, links kept.
std::string below(const fs::path& path, const fs::path& root) { return path.lexically_relative(root).generic_string(); }

// Each of `files` validated as an open document below `roots` (the last is
// the workspace); findings named by `names[i]`, or by their path below
// `shown` when `names` is empty.
Tally validate_files(const std::vector<fs::path>& files, const fs::path& shown, const std::string& game_root,
                     const std::vector<std::string>& roots, const std::shared_ptr<qmk::SymbolIndex>& index,
                     const std::vector<std::string>& names = {}) {
  qmk::ValidationSettings settings;
  settings.styling_enabled = true;
  settings.game_path = game_root;
  const qmk::ValidationContext context{index,
                                       std::make_shared<qmk::DocumentMap>(),
                                       std::make_shared<qmk::ParsedScriptMap>(),
                                       std::make_shared<qmk::ParsedLocMap>(),
                                       settings,
                                       std::make_shared<const std::vector<std::string>>(roots)};
  std::vector<std::vector<Finding>> found(files.size());
  tbb::task_arena arena(4);
  arena.execute([&] {
    tbb::parallel_for(std::size_t{0}, files.size(), [&](std::size_t i) {
      auto text = qmk::read_file_bytes(files[i]);
      const auto uri = qmk::path_to_uri(files[i].string());
      if (!text || !uri) return;
      qmk::make_valid_utf8(*text);
      for (const qmk::Diagnostic& d : qmk::validate_content(context, *uri, *text)) {
        if (!is_error_or_warning(d)) continue;
        found[i].push_back({group_of(d), d.message,
                            (names.empty() ? below(files[i], shown) : names[i]) + ":" +
                                std::to_string(d.range.start.line + 1)});
      }
    });
  });
  Tally tally;
  for (auto& list : found)
    for (Finding& f : list) tally.add(std::move(f));
  return tally;
}

// The server pass: each file validated as an open document.
Tally server_findings(const fs::path& game, const std::shared_ptr<qmk::SymbolIndex>& index) {
  const std::string root = qmk::canonical_root(game.string());
  const std::vector<fs::path> files = files_below(fs::path(root), kValidated);
  Tally tally = validate_files(files, root, root, {root}, index);
  std::printf("server: %zu files validated\n", files.size());
  return tally;
}

// The mod pass: the game's findings on the game files at the mod's paths,
// then the mod's own findings with the game as the game path.
int mod_findings(const fs::path& game, const fs::path& mod_dir, std::size_t top, const std::set<std::string>& listed) {
  const std::string game_root = qmk::canonical_root(game.string());
  const fs::path mod = fs::absolute(mod_dir).lexically_normal();
  const std::vector<fs::path> files = files_below(mod, kValidated, fs::directory_options::follow_directory_symlink);
  Tally baseline;
  {
    auto index = std::make_shared<qmk::SymbolIndex>();
    if (!qmk::bench::index_reference_game(*index)) {
      std::puts("no game files");
      return 0;
    }
    // The game file at the mod file's path, or, for a copy under a new
    // name, at its path without the "zz_" the trial mods put before it.
    std::vector<fs::path> same_path;
    std::vector<std::string> names;
    for (const fs::path& f : files) {
      const fs::path rel = f.lexically_relative(mod);
      fs::path g = fs::path(game_root) / rel;
      if (const std::string name = rel.filename().string(); !fs::is_regular_file(g) && name.starts_with("zz_"))
        g = fs::path(game_root) / rel.parent_path() / name.substr(3);
      if (!fs::is_regular_file(g)) continue;
      same_path.push_back(g);
      names.push_back(rel.generic_string());
    }
    baseline = validate_files(same_path, game_root, game_root, {game_root}, index, names);
    std::printf("game: %zu files at the mod's paths validated\n", same_path.size());
  }
  auto index = std::make_shared<qmk::SymbolIndex>();
  qmk::ScanRootSettings settings;
  settings.game_path = game_root;
  settings.workspace_root = qmk::canonical_root(mod.string());
  qmk::bench::QuietSink sink;
  const qmk::ScanRootList list = qmk::build_scan_roots(settings, sink);
  const std::vector<std::string>& roots = list.roots;
  qmk::set_scan_roots(roots, list.replace_paths);
  const qmk::ScanFileMap scanned = qmk::collect_scan_files(roots, qmk::SCAN_EXTENSIONS, {}, list.replace_paths);
  {
    qmk::ThreadScanExecutor executor(3);
    const std::vector<fs::path> assets{fs::path(QMK_SOURCE_DIR)};
    qmk::run_full_scan(*index, qmk::FullScanInput{roots, list.first_is_game, &scanned, {}, assets}, executor, sink);
  }
  qmk::rebuild_file_index(*index);
  Tally found = validate_files(files, mod, game_root, roots, index);
  std::printf("mod: %zu files validated, %zu scan roots\n", files.size(), roots.size());
  baseline.print("game files at the mod's paths, Errors and Warnings", top, listed);
  found.print("mod, Errors and Warnings", top, listed);
  found.without(baseline).print("mod, not given on the game's file", top, listed);
  // Every file saved unchanged, as after an edit: each re-indexed alone.
  for (const fs::path& f : files) {
    const std::string key = qmk::file_key_of_path(f.string());
    auto text = qmk::read_file_bytes(f);
    if (!text) continue;
    qmk::make_valid_utf8(*text);
    qmk::update_index_for_document(*index, key, *text, nullptr);
  }
  validate_files(files, mod, game_root, roots, index)
      .without(baseline)
      .print("mod after a save of every file, not given on the game's file", top, listed);
  return 0;
}

// One line of check mode's output: "<path>:<line>:<col>: <message> [<code>]",
// or "PARSE <path>:<line>: <message>". A syntax finding that the server gives
// as Information or a hint goes to `quiet` under its code.
void add_check_line(std::string_view line, std::string_view path, const std::string& where_file, Tally& tally,
                    Tally& quiet) {
  if (line.starts_with("PARSE ")) {
    // "PARSE <path>:<line>: <message>"
    std::string_view rest = line.substr(std::min(line.size(), 6 + path.size() + 1));
    const auto colon = rest.find(": ");
    if (colon == std::string_view::npos) return;
    const std::string_view message = rest.substr(colon + 2);
    const qmk::CodedSeverity code = qmk::syntax_finding_code(message);
    Finding finding{"PARSE", std::string(message), where_file + ":" + std::string(rest.substr(0, colon))};
    if (code.severity == qmk::DiagnosticSeverity::Error || code.severity == qmk::DiagnosticSeverity::Warning) {
      tally.add(std::move(finding));
    } else {
      finding.code = "PARSE " + std::string(qmk::code_text(code.code));
      quiet.add(std::move(finding));
    }
    return;
  }
  if (!line.starts_with(path) || line.size() <= path.size() || line[path.size()] != ':') return;
  std::string_view rest = line.substr(path.size() + 1);
  const auto line_end = rest.find(':');
  const auto column_end = line_end == std::string_view::npos ? line_end : rest.find(": ", line_end + 1);
  if (column_end == std::string_view::npos) return;
  const std::string where = where_file + ":" + std::string(rest.substr(0, line_end));
  rest = rest.substr(column_end + 2);
  std::string code = "?";
  if (rest.ends_with(']')) {
    if (const auto open = rest.rfind(" ["); open != std::string_view::npos) {
      code = std::string(rest.substr(open + 2, rest.size() - open - 3));
      rest = rest.substr(0, open);
    }
  }
  tally.add({std::move(code), std::string(rest), where});
}

// The check-mode pass over common/, events/ and history/: its Errors and
// Warnings, and its syntax findings of lower severity apart.
std::pair<Tally, Tally> check_findings(const fs::path& game) {
  std::vector<fs::path> files;
  for (const char* folder : {"common", "events", "history"})
    for (fs::path& p : files_below(game / folder, {".txt"})) files.push_back(std::move(p));
  std::vector<std::string> outputs(files.size());
  tbb::task_arena arena(4);
  arena.execute([&] {
    tbb::parallel_for(std::size_t{0}, files.size(), [&](std::size_t i) {
      char* buffer = nullptr;
      std::size_t size = 0;
      std::FILE* out = open_memstream(&buffer, &size);
      if (!out) return;
      qmk::run_cli_check(files[i].string(), out, out);
      std::fclose(out);
      outputs[i].assign(buffer, size);
      std::free(buffer);
    });
  });
  std::printf("check: %zu files checked\n", files.size());
  Tally tally;
  Tally quiet;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string path = files[i].string();
    const std::string where = below(files[i], game);
    std::string_view rest = outputs[i];
    while (!rest.empty()) {
      const auto end = rest.find('\n');
      add_check_line(rest.substr(0, end), path, where, tally, quiet);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  }
  return {std::move(tally), std::move(quiet)};
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t top = 3;
  std::set<std::string> listed;
  std::optional<fs::path> mod;
  for (int a = 1; a < argc; ++a) {
    const std::string_view arg = argv[a];
    if (arg == "--top" && a + 1 < argc) {
      top = static_cast<std::size_t>(std::strtoul(argv[++a], nullptr, 10));
    } else if (arg == "--list" && a + 1 < argc) {
      listed.insert(argv[++a]);
    } else if (arg == "--all") {
      g_all_severities = true;
    } else if (arg == "--mod" && a + 1 < argc) {
      mod = fs::path(argv[++a]);
    } else {
      std::fprintf(stderr, "usage: game_findings [--top N] [--list CODE]... [--all] [--mod DIR]\n");
      return 2;
    }
  }
  const fs::path game = fs::path(QMK_REFERENCE_DIR) / "game";
  if (mod) return mod_findings(game, *mod, top, listed);
  auto index = std::make_shared<qmk::SymbolIndex>();
  if (!qmk::bench::index_reference_game(*index)) {
    std::puts("no game files");
    return 0;
  }
  server_findings(game, index).print("server, Errors and Warnings", top, listed);
  const auto [check, quiet] = check_findings(game);
  check.print("check mode, Errors and Warnings", top, listed);
  quiet.print("check mode, syntax findings below Warning", top, listed);
  return 0;
}
