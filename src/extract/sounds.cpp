/*
 * Extracts sound, sound effect, falloff and category definitions from a syntax tree into four
 * separate outputs. A top-level key is first mapped to a kind, then one shared reader gathers the
 * fields that kind allows into an intermediate struct, and a switch moves them into the matching
 * record. Blocks without a readable name are dropped between those two steps. The file-level entry
 * point parses the text and keeps the tree alive while the extraction runs on it.
 */
#include "extract/sounds.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "extract/path_text.h"
#include "parser/parser.h"

namespace qmk {
namespace {

// Overwrites the field only when the value has text, so an unreadable repeat of a key keeps the
// earlier reading.
void set_text(std::optional<std::string>& field, const AstValue& value, std::string_view text) {
  if (auto t = owned_text(value, text)) field = std::move(*t);
}

void append_text(std::vector<std::string>& list, const AstValue& value, std::string_view text) {
  if (auto t = owned_text(value, text)) list.push_back(std::move(*t));
}

// The sounds of one `sounds` block: `sound` texts, and the `sound` texts of
// its `weighted_sound` blocks, in file order.
void read_sounds(Items items, std::string_view text, std::vector<std::string>& sounds) {
  for_each_statement(items, text, [&](const AstNode::Statement& s, std::string_view key) {
    if (key_is_ci(key, "sound")) {
      append_text(sounds, s.value, text);
    } else if (key_is_ci(key, "weighted_sound")) {
      const NodeList* weighted = block_items(s.value);
      if (!weighted) return;
      for_each_statement(items_of(*weighted), text, [&](const AstNode::Statement& w, std::string_view wkey) {
        if (key_is_ci(wkey, "sound")) append_text(sounds, w.value, text);
      });
    }
  });
}

// What one definition block gives: its name, a sound's audio file, the
// sounds of a sound effect or the effects of a category.
struct NamedList {
  // Stays empty when the block has no readable name; the caller then stores nothing for it.
  std::optional<std::string> name;
  std::optional<std::string> audio_file;
  // Grows across repeated `sounds` or `soundeffects` blocks, since the readers append and do not
  // clear it.
  std::vector<std::string> list;
};

enum class Kind { Sound, SoundEffect, Falloff, Category };

// The kind gates which keys count besides `name`: a `file` inside a category is ignored, for
// example, and a falloff gives nothing but its name. Fields may come in any order, because the
// caller checks for the required ones after the whole body is read.
NamedList read_block(Kind kind, Items body, std::string_view text) {
  NamedList read;
  for_each_statement(body, text, [&](const AstNode::Statement& s, std::string_view key) {
    if (key_is_ci(key, "name")) {
      set_text(read.name, s.value, text);
    } else if (kind == Kind::Sound && key_is_ci(key, "file")) {
      set_text(read.audio_file, s.value, text);
    } else if (kind == Kind::SoundEffect && key_is_ci(key, "sounds")) {
      if (const NodeList* inner = block_items(s.value)) read_sounds(items_of(*inner), text, read.list);
    } else if (kind == Kind::Category && key_is_ci(key, "soundeffects")) {
      const NodeList* inner = block_items(s.value);
      if (!inner) return;
      for (const AstNode& item : *inner) {
        // Entries here are bare values, not statements, hence the direct walk over the nodes; any
        // statement among them is skipped.
        if (const auto* bare = item.bare_value()) append_text(read.list, bare->value, text);
      }
    }
  });
  return read;
}

std::optional<Kind> kind_of(std::string_view key) {
  if (key_is_ci(key, "sound")) return Kind::Sound;
  if (key_is_ci(key, "soundeffect")) return Kind::SoundEffect;
  if (key_is_ci(key, "falloff")) return Kind::Falloff;
  if (key_is_ci(key, "category")) return Kind::Category;
  return std::nullopt;
}

}  // namespace

void extract_sound_definitions(Items items, std::string_view text, std::string_view path,
                               ExtractorOutput<SoundRecord>& sounds, ExtractorOutput<SoundEffectRecord>& sound_effects,
                               ExtractorOutput<DefinitionRecord>& falloffs,
                               ExtractorOutput<SoundCategoryRecord>& categories) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& s, std::string_view key) {
    const auto kind = kind_of(key);
    const NodeList* body = block_items(s.value);
    // Past this check both `kind` and `body` can be dereferenced. The return ends the visit of
    // this one statement, not the whole walk.
    if (!kind || !body) return;
    NamedList read = read_block(*kind, items_of(*body), text);
    if (!read.name) return;
    // The key needs its own copy, because the name is moved into the record within the same call.
    // Reading the name there for both arguments would depend on their evaluation order, which C++
    // leaves unspecified.
    std::string map_key = *read.name;
    switch (*kind) {
      case Kind::Sound:
        // A sound needs a second field: without a readable `file` it is dropped, even though it
        // has a name.
        if (!read.audio_file) return;
        insert_replacing(sounds, std::move(map_key),
                         SoundRecord{std::move(*read.name), std::move(*read.audio_file), file.get(), s.key_range()});
        break;
      case Kind::SoundEffect:
        insert_replacing(sound_effects, std::move(map_key),
                         SoundEffectRecord{std::move(*read.name), std::move(read.list), file.get(), s.key_range()});
        break;
      case Kind::Falloff:
        insert_replacing(falloffs, std::move(map_key),
                         DefinitionRecord{std::move(*read.name), file.get(), s.key_range()});
        break;
      case Kind::Category:
        insert_replacing(categories, std::move(map_key),
                         SoundCategoryRecord{std::move(*read.name), std::move(read.list), file.get(), s.key_range()});
        break;
    }
  });
}

void parse_sound_file(const std::filesystem::path& path, std::string text, ExtractorOutput<SoundRecord>& sounds,
                      ExtractorOutput<SoundEffectRecord>& sound_effects, ExtractorOutput<DefinitionRecord>& falloffs,
                      ExtractorOutput<SoundCategoryRecord>& categories) {
  // `text` is moved from here, so the extraction has to read through parsed.text_view(). `parsed`
  // must stay alive until that call returns.
  const ParsedFile parsed = parse_script(std::make_shared<const std::string>(std::move(text)));
  const std::string path_str = path_text(path);
  extract_sound_definitions(items_of(parsed.items), parsed.text_view(), path_str, sounds, sound_effects, falloffs,
                            categories);
}

}  // namespace qmk
