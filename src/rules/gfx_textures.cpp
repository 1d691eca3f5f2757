/*
 * Walks a parsed file for `texturefile` values, suggests cleaner separators and warns when the
 * path leads to no entry. texture_path_rule gathers the base folders, then one recursive pass
 * visits the nodes and asks the prober about each path under each base until one hits. The prober
 * first reduces a path to parts that stay inside a base, then tries the exact spelling before
 * matching letter case. Its folder listings are shared by all textures of the pass.
 */
#include "rules/gfx_textures.h"

#include <system_error>
#include <utility>

#include "utils/ascii_case.h"
#include "utils/line_index.h"
#include "utils/paths.h"
#include "utils/unicode.h"
#include "validation/diagnostics.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// The link itself is tested, not its target, so a symbolic link whose target is gone still counts
// as an entry. An error counts as absent.
bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec)) && !ec;
}

struct TexturePass {
  const RuleContext& context;
  std::vector<fs::path> bases;
  TextureProber prober;
  std::vector<Diagnostic>& diagnostics;

  void examine(const AstStatement& node, std::string_view path) {
    // This check is independent of the lookup below: one path can get both the separator
    // suggestion and the not-found warning, since the lookup normalises slashes itself.
    if (context.styling_enabled && (path.find("//") != std::string_view::npos || path.find('\\') != path.npos)) {
      std::string suggestion = texture_path_suggestion(path);
      Diagnostic d = make_diagnostic(context.line_index.to_lsp_range(node.value_range),
                                     DiagnosticCode::styling_path_separator,
                                     "Use single forward slashes in texture paths. Suggestion: '" + suggestion + "'.");
      // The suggestion may be moved only here, after the message above has copied it.
      d.data = Json(std::move(suggestion));
      push_diagnostic(diagnostics, std::move(d));
    }
    if (found(path)) return;
    push_diagnostic(diagnostics, make_uncoded_diagnostic(context.line_index.to_lsp_range(node.value_range),
                                                         DiagnosticSeverity::Warning,
                                                         "Texture file not found: '" + std::string(path) + "'"));
  }

  bool found(std::string_view path) {
    const auto parts = TextureProber::contained_parts(path);
    // A path that is absolute or leaves its base counts as not found, so it is reported without
    // touching the disk.
    if (!parts) return false;
    for (const fs::path& base : bases)
      if (prober.exists_under(base, *parts)) return true;
    return false;
  }

  void visit(const NodeList& items) {
    for (const AstNode& item : items) {
      const AstValue* value = item.value();
      if (!value) continue;
      if (const AstStatement* s = item.statement()) {
        // An empty path is the way to say "no texture".
        if (equals_ignore_ascii_case(rule_key(context, *s), "texturefile") && (value->scalar() || value->quoted())) {
          // Dereferencing the result relies on the scalar-or-quoted test just above; a block value
          // never gets here.
          if (const std::string_view path = *value_text(*value, context.text); !path.empty()) examine(*s, path);
        }
      }
      // Descends whatever the key is, so a `texturefile` is found at any nesting depth.
      if (const NodeList* children = value->children()) visit(*children);
    }
  }
};

}  // namespace

std::string texture_path_suggestion(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    // Converting before the duplicate test makes mixed runs collapse too: `gfx\/a\\b.dds` becomes
    // `gfx/a/b.dds`.
    if (c == '\\') c = '/';
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out.push_back(c);
  }
  return out;
}

std::optional<std::vector<std::string>> TextureProber::contained_parts(std::string_view path) {
  const std::string lookup = to_forward_slashes(path);
  if (lookup.empty() || is_absolute_path(lookup) || lookup.front() == '/') return std::nullopt;
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The `<=` lets a trailing slash give one last empty part, which is skipped; after the final
  // part `start` is size + 1 and the loop ends.
  while (start <= lookup.size()) {
    std::size_t end = lookup.find('/', start);
    if (end == std::string::npos) end = lookup.size();
    const std::string_view part = std::string_view(lookup).substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // `a/../b` gives just `b`, while `a/../../b` is refused because the second `..` finds
      // nothing left to drop.
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    // A drive or stream designator inside a part is not a plain name.
    if (part.find(':') != std::string_view::npos) return std::nullopt;
    parts.emplace_back(part);
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

std::optional<std::string> TextureProber::entry_ignoring_case(const fs::path& folder, const std::string& lower) {
  auto [it, inserted] = folders_.try_emplace(folder.string());
  // Only the first request for a folder reads the disk. If listing fails, the empty or partial
  // table stays and is not retried.
  if (inserted) {
    std::error_code ec;
    for (fs::directory_iterator dir(folder, ec), end; !ec && dir != end; dir.increment(ec)) {
      std::string name = dir->path().filename().string();
      // When two entries fold to the same name, the one listed first is kept.
      it->second.try_emplace(to_lower_full(name), std::move(name));
    }
  }
  auto hit = it->second.find(lower);
  if (hit == it->second.end()) return std::nullopt;
  return hit->second;
}

bool TextureProber::exists_under(const fs::path& base, const std::vector<std::string>& parts) {
  fs::path exact = base;
  for (const std::string& part : parts) exact /= part;
  // The exact spelling is tried first, so a correctly written path costs no folder listing.
  if (entry_exists(exact)) return true;
  fs::path current = base;
  for (const std::string& part : parts) {
    fs::path next = current / part;
    if (!entry_exists(next)) {
      auto name = entry_ignoring_case(current, to_lower_full(part));
      if (!name) return false;
      next = current / *name;
    }
    // `current` carries the spelling found on disk, so the next level is listed in the real
    // folder: `gfx/Flag.dds` can match `GFX/flag.dds` one part at a time.
    current = std::move(next);
  }
  return true;
}

void texture_path_rule(std::string_view document_path, const NodeList& items, const RuleContext& context,
                       std::vector<Diagnostic>& diagnostics) {
  TexturePass pass{context, {}, {}, diagnostics};
  if (context.game_path) pass.bases.emplace_back(*context.game_path);
  for (const std::string& root : context.roots) pass.bases.emplace_back(root);
  const fs::path folder = fs::path(document_path).parent_path();
  // A document path without a folder part adds no base; an empty one would make lookups relative
  // to the working directory.
  if (!folder.empty()) pass.bases.push_back(folder);
  pass.visit(items);
}

}  // namespace qmk
