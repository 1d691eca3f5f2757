#include "lsp/idea_rename_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "features/rename/idea_sprite_rename.h"
#include "features/rename/loc_key_rename.h"
#include "index/symbol_index.h"
#include "index/scan_roots.h"
#include "index/script_words.h"
#include "lsp/backend.h"
#include "lsp/document_keys.h"
#include "lsp/document_revisions.h"
#include "lsp/file_location.h"
#include "lsp/run_time.h"
#include "parser/loc_parser.h"
#include "scanner/file_shadowing.h"
#include "utils/file_extension.h"
#include "utils/file_text.h"
#include "utils/paths.h"
#include "utils/real_paths.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNoRoot = std::numeric_limits<std::size_t>::max();

// A file that defines a key, with its language ("l_german") and whether it
// lies in the workspace.
struct KeyPlace {
  std::size_t root = kNoRoot;
  std::string file;
  std::string language;
  bool inside = false;

  bool operator<(const KeyPlace& other) const { return std::tie(root, file) < std::tie(other.root, other.file); }
};

// The scan roots, and which files lie in the workspace.
struct Roots {
  std::vector<std::string> list;
  std::string real_root;
  RealPathCache reals;

  Roots(Backend& backend, std::string real) : real_root(std::move(real)) {
    if (const auto roots = backend.scan_roots.load()) list = *roots;
  }

  std::size_t root_of(std::string_view file) const { return root_index_of_path(list, file).value_or(kNoRoot); }

  bool inside(const std::string& file) {
    const auto real = reals.resolve(fs::path(file));
    return real && key_is_under(real_root, *real);
  }
};

// The workspace's open localisation documents, by file key, as sent.
std::map<std::string, DocumentText> open_texts(Backend& backend, const SentState& sent, Roots& roots) {
  std::map<std::string, DocumentText> out;
  for (const auto& [uri, document] : sent.documents) {
    const auto key = document_file_key(backend, uri);
    if (!document.text || !key || !is_localisation_path(*key) || !roots.inside(*key)) continue;
    out.emplace(*key, document.text);
  }
  return out;
}

// Every file of any language that defines an entry of each of `keys`, by
// root order, then path. The index gives the English entries and the files
// of other languages holding the words of a key, which are read to confirm
// it; the workspace's open documents count as sent; a file a later root
// replaces counts for nothing, as the game reads no text of it.
std::vector<std::vector<KeyPlace>> key_places(Backend& backend, const SentState& sent,
                                              std::span<const std::string> keys, Roots& roots) {
  const SymbolIndex& index = *backend.symbol_index;
  const std::map<std::string, DocumentText> open = open_texts(backend, sent, roots);
  std::vector<std::vector<KeyPlace>> out(keys.size());
  // Files of other languages to read, and the keys asked of each.
  std::map<std::string, std::vector<std::size_t>> to_read;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (const auto entries = index.localisation_keys.get(keys[k])) {
      for (const LocEntry& entry : entries->layers()) {
        std::string file = entry.file.str();
        if (open.contains(file)) continue;
        // The index holds the entries of the English files alone.
        out[k].push_back(KeyPlace{kNoRoot, std::move(file), "l_english", false});
      }
    }
    for (std::string& file : files_with_words_of(index.loc_text_key_words, keys[k]))
      if (!open.contains(file)) to_read[std::move(file)].push_back(k);
  }
  const auto take = [&](const std::string& file, std::string_view text, std::span<const std::size_t> asked) {
    const LocFile parsed = parse_localisation(text, file);
    for (const std::size_t k : asked)
      if (parsed.entries.contains(keys[k]))
        out[k].push_back(KeyPlace{kNoRoot, file, parsed.language.value_or(""), false});
  };
  for (const auto& [file, asked] : to_read)
    if (const auto text = read_disk_text(fs::path(file))) take(file, *text, asked);
  std::vector<std::size_t> every(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) every[k] = k;
  for (const auto& [file, text] : open) take(file, *text, every);

  const IgnorePatterns patterns = backend.config->ignore_files();
  for (std::vector<KeyPlace>& places : out) {
    std::erase_if(places, [&](const KeyPlace& place) {
      return !open.contains(place.file) && localisation_peers(place.file, patterns).hidden;
    });
    for (KeyPlace& place : places) {
      place.root = roots.root_of(place.file);
      place.inside = roots.inside(place.file);
    }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end(),
                             [](const KeyPlace& a, const KeyPlace& b) { return a.file == b.file; }),
                 places.end());
  }
  return out;
}

// `key_places` on the blocking pool, which reads the files; none when it failed.
std::optional<std::vector<std::vector<KeyPlace>>> key_places_read(Backend& backend, const SentState& sent,
                                                                   std::span<const std::string> keys, Roots& roots) {
  auto outcome = backend.run_time->blocking.spawn([&] { return key_places(backend, sent, keys, roots); }).join();
  if (outcome.status != TaskStatus::Finished || !outcome.value) return std::nullopt;
  return std::move(*outcome.value);
}

// Whether a definition of the idea has no picture: it shows its default sprite.
bool shows_default_sprite(const SymbolIndex& index, std::string_view idea) {
  const auto definitions = index.ideas.get(idea);
  if (!definitions) return false;
  const auto layers = definitions->layers();
  return std::any_of(layers.begin(), layers.end(), [](const IdeaRecord& record) { return !record.picture; });
}

// The files that define the sprite, by root order, then path.
std::vector<KeyPlace> sprite_places(const SymbolIndex& index, std::string_view sprite, Roots& roots) {
  std::vector<KeyPlace> out;
  if (const auto definitions = index.sprites.get(sprite))
    for (const SpriteRecord& record : definitions->layers()) {
      std::string file = record.file.str();
      out.push_back(KeyPlace{roots.root_of(file), file, {}, roots.inside(file)});
    }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

IdeaRenameCheck check_idea_rename(Backend& backend, const SentState& sent, std::string_view idea,
                                  const std::string& real_root) {
  IdeaRenameCheck out;
  Roots roots(backend, real_root);
  const std::vector<std::string> keys = idea_localisation_keys(idea);
  const auto places = key_places_read(backend, sent, keys, roots);
  // The first file outside that holds a key's only entries of a language.
  std::optional<std::pair<KeyPlace, std::string>> lost;
  for (std::size_t k = 0; places && k < keys.size(); ++k) {
    for (const KeyPlace& place : (*places)[k]) {
      if (place.inside) continue;
      const bool kept = std::any_of((*places)[k].begin(), (*places)[k].end(), [&](const KeyPlace& other) {
        return other.inside && other.language == place.language;
      });
      if (!kept && (!lost || place < lost->first)) lost.emplace(place, keys[k]);
    }
  }
  if (lost) {
    out.refusal = fmt::format("\"{}\" takes its text \"{}\" from {}, which the rename cannot edit; it cannot be "
                              "renamed here",
                              idea, lost->second, file_with_location(backend, lost->first.file));
    return out;
  }
  const SymbolIndex& index = *backend.symbol_index;
  if (!shows_default_sprite(index, idea)) return out;
  const std::string sprite = idea_default_sprite(idea);
  const std::vector<KeyPlace> sprites = sprite_places(index, sprite, roots);
  out.default_sprite = std::any_of(sprites.begin(), sprites.end(), [](const KeyPlace& place) { return place.inside; });
  if (!out.default_sprite && !sprites.empty())
    out.refusal = fmt::format("\"{}\" has no picture and shows the sprite \"{}\" from {}, which the rename "
                              "cannot edit; it cannot be renamed here",
                              idea, sprite, file_with_location(backend, sprites.front().file));
  return out;
}

std::optional<std::string> idea_name_taken(Backend& backend, const SentState& sent, std::string_view idea,
                                           std::string_view new_name, const std::string& real_root) {
  Roots roots(backend, real_root);
  const std::vector<std::string> keys = idea_localisation_keys(new_name);
  if (const auto places = key_places_read(backend, sent, keys, roots))
    for (std::size_t k = 0; k < keys.size(); ++k)
      if (!(*places)[k].empty())
        return fmt::format("\"{}\" is already defined in {}", keys[k],
                           file_with_location(backend, (*places)[k].front().file));
  const SymbolIndex& index = *backend.symbol_index;
  if (!shows_default_sprite(index, idea)) return std::nullopt;
  const std::string sprite = idea_default_sprite(new_name);
  const std::vector<KeyPlace> sprites = sprite_places(index, sprite, roots);
  if (sprites.empty()) return std::nullopt;
  return fmt::format("\"{}\" is already defined in {}", sprite, file_with_location(backend, sprites.front().file));
}

}  // namespace qmk
