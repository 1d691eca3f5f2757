/*
 * Turns a rename request into edits, file by file. rename_in_workspace_files takes each text from
 * its source or from disk, and edits_in_file picks the search by family and path: colour codes,
 * localisation keys, variables or scripts. The script search merges the sites of the family's rule
 * set with those of text keys and sprites. Edits carry protocol ranges of the whole text,
 * byte-order mark included, and overlaps are dropped by comparing each edit with the last one
 * kept, which needs text order. A second search, for the name the target takes, runs over the same
 * text and parse.
 */
#include "features/rename/workspace_rename.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "features/rename/color_code_rename.h"
#include "features/rename/idea_sprite_rename.h"
#include "features/rename/loc_key_rename.h"
#include "features/rename/name_in_bytes.h"
#include "features/rename/name_spelling.h"
#include "features/rename/rename_category.h"
#include "data/variable_reference.h"
#include "features/variables/variable_sites.h"
#include "parser/parser.h"
#include "utils/file_text.h"
#include "utils/line_index.h"
#include "utils/file_extension.h"
#include "utils/text_lines.h"

namespace qmk {
namespace {

// The UTF-8 byte-order mark is the three bytes EF BB BF.
constexpr std::uint32_t kBomBytes = 3;

bool starts_before(const LineColRange& a, const LineColRange& b) {
  return a.start_line != b.start_line ? a.start_line < b.start_line : a.start_col < b.start_col;
}

// Whether `later` (sorted after `earlier`) begins before `earlier` ends.
bool overlaps(const LineColRange& earlier, const LineColRange& later) {
  // Ends are exclusive: a range starting at column 9 does not overlap one that ends at column 9 of
  // the same line.
  return later.start_line < earlier.end_line ||
         (later.start_line == earlier.end_line && later.start_col < earlier.end_col);
}

// The part of `key` below `root`; all of it when it lies elsewhere.
std::string_view relative_below(std::string_view root, std::string_view key) {
  while (root.ends_with('/')) root.remove_suffix(1);
  // The slash test keeps a sibling folder out: below "/mod", "/mod/common/a.txt" gives
  // "common/a.txt", but "/mod2/a.txt" comes back whole. A root of slashes alone is empty by now
  // and also gives the whole key.
  if (root.empty() || !key.starts_with(root) || key.size() <= root.size() || key[root.size()] != '/') return key;
  return key.substr(root.size() + 1);
}

}  // namespace

// Collects the sites of old_name, sorts them and writes one edit for each that does not overlap an
// earlier one. `parse` must be the parse of `text`, since its line and column numbers are
// converted through an index of that text.
TextRenameEdits script_rename_edits(std::string_view relative_path, std::string_view text, const ParsedFile& parse,
                                    ReferenceRules rules, std::string_view old_name, std::string_view new_name) {
  std::vector<NameSite> found;
  if (rules) rules(parse, relative_path, old_name, found);
  if (found.empty()) return {};
  // Rule sets append sites in their own order, while the loop below compares a site only with the
  // last one kept. The sort is stable, so of two sites with one start the first appended wins.
  std::stable_sort(found.begin(), found.end(),
                   [](const NameSite& a, const NameSite& b) { return starts_before(a.range, b.range); });
  // The parse counts line 0 from after a byte-order mark the text may start with.
  const bool bom = has_bom(text) && parse.text_view().size() + kBomBytes == text.size();
  const LineIndex lines(text);
  const bool fits_plain = name_fits_site(new_name, false);
  const bool fits_quoted = name_fits_site(new_name, true);
  TextRenameEdits out;
  out.edits.reserve(found.size());
  const LineColRange* last = nullptr;
  for (const NameSite& site : found) {
    // A dropped site does not become `last`, so the next one is still measured against the edit
    // that was kept.
    if (last && overlaps(*last, site.range)) continue;
    last = &site.range;
    // The edit is still added when the name does not fit; the flag is what tells the caller that
    // the result cannot be applied as it stands.
    if (!(site.quoted ? fits_quoted : fits_plain)) out.unwritable = true;
    LineColRange range = site.range;
    if (bom && range.start_line == 0) range.start_col += kBomBytes;
    if (bom && range.end_line == 0) range.end_col += kBomBytes;
    out.edits.push_back(RenameEdit{lines.to_lsp_range(range), name_at_site(new_name, site.quoted)});
    // Sites come in text order here, so the first one met is the first in the file.
    if (site.unknown_block && !out.unknown_call) out.unknown_call = out.edits.back().range;
  }
  return out;
}

// Unlike script_rename_edits, this takes ranges that are already protocol ranges, so it neither
// converts nor shifts them. The sites are not sorted here: the overlap test relies on
// variable_sites giving them in text order.
TextRenameEdits variable_rename_edits(std::string_view path, std::string_view text, const ParsedFile* parse,
                                      std::string_view old_name, std::string_view new_name) {
  const bool fits_plain = name_fits_site(new_name, false);
  const bool fits_quoted = name_fits_site(new_name, true);
  // Inside a text the new name must fit a plain site and also be free of "|", "[" and "]".
  const bool fits_text = fits_plain && new_name.find_first_of("|[]") == std::string_view::npos;
  TextRenameEdits out;
  const Range* last = nullptr;
  for (const VariableSite& site : variable_sites(path, text, parse, old_name)) {
    if (last && (site.range.start.line < last->end.line ||
                 (site.range.start.line == last->end.line && site.range.start.character < last->end.character)))
      continue;
    last = &site.range;
    const bool quoted = site.form == VariableSiteForm::Quoted;
    const bool fits = quoted ? fits_quoted : site.form == VariableSiteForm::InText ? fits_text : fits_plain;
    out.unwritable = out.unwritable || !fits;
    // A quoted site is replaced together with its quotes, so name_at_site writes the value; the
    // other forms take the bare name.
    out.edits.push_back(RenameEdit{site.range, quoted ? name_at_site(new_name, true) : std::string(new_name)});
  }
  return out;
}

TextRenameEdits rename_edits_in_text(const RenameRequest& request, std::string_view relative_path,
                                     std::string_view text, const ParsedFile* parse) {
  // Variables branch off before the spelling test, because a site may hold just a part of the
  // name, such as "x" of "global.x", and may_spell would look for the whole.
  if (request.category == RenameCategory::Variables)
    return variable_rename_edits({}, text, parse, request.old_name, request.new_name);
  // A cheap test first: a file that never spells the old name has no reference.
  if (!may_spell(text, request.old_name, request.category)) return {};
  const ReferenceRules rules = reference_rules_for(request.category);
  // A parse handed in is reused as it is; without one the text is parsed here, after the cheap
  // test has passed.
  if (parse) return script_rename_edits(relative_path, text, *parse, rules, request.old_name, request.new_name);
  const ParsedFile parsed = parse_script(text);
  return script_rename_edits(relative_path, text, parsed, rules, request.old_name, request.new_name);
}

// Pairs each old text key with its new one. An empty result means the family has no text keys, and
// callers branch on that.
std::vector<std::pair<std::string, std::string>> renamed_text_keys(const RenameRequest& request) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!names_localisation_keys(request.category)) return out;
  // The lists are paired by index, so idea_localisation_keys must give the same number of keys in
  // the same order for both names.
  const auto from = idea_localisation_keys(request.old_name);
  const auto to = idea_localisation_keys(request.new_name);
  // The first key is the name's own.
  const std::size_t count = request.name_only ? std::min<std::size_t>(1, from.size()) : from.size();
  for (std::size_t i = 0; i < count; ++i) out.emplace_back(from[i], to[i]);
  return out;
}

// Narrows an edit's range to the name itself. The edit does not record what kind of site it came
// from, so the shape of its new text decides: quotes at both ends, or a leading section sign.
Range name_range(const RenameEdit& edit) {
  Range range = edit.range;
  // Columns on different lines cannot be compared, so a range over several lines is returned
  // unchanged.
  if (range.start.line != range.end.line) return range;
  const std::string_view text = edit.new_text;
  // A range from 4 to 11 becomes 5 to 10. The width test keeps the start from passing the end.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"' && range.end.character >= range.start.character + 2) {
    ++range.start.character;
    --range.end.character;
  } else if (text.starts_with("\xC2\xA7") && range.end.character > range.start.character) {
    // The sign takes two bytes in UTF-8 but a single UTF-16 unit, and these columns count units.
    ++range.start.character;  // one UTF-16 unit
  }
  return range;
}

std::vector<RenameEdit> script_text_key_edits(std::string_view text, const ParsedFile& parse, TextKeyFile file,
                                              const std::vector<std::pair<std::string, std::string>>& renames) {
  std::vector<RenameEdit> out;
  const std::vector<TextKeySite> sites = script_text_key_sites(parse, file, renames);
  if (sites.empty()) return out;
  const bool bom = has_bom(text) && parse.text_view().size() + kBomBytes == text.size();
  const LineIndex lines(text);
  out.reserve(sites.size());
  for (const TextKeySite& site : sites) {
    LineColRange range = site.range;
    if (bom && range.start_line == 0) range.start_col += kBomBytes;
    if (bom && range.end_line == 0) range.end_col += kBomBytes;
    out.push_back(RenameEdit{lines.to_lsp_range(range), site.new_text});
  }
  return out;
}

// Joins up to three searches of one file: the family's names, the text keys and, on request, the
// default sprite. A family without text keys needs just the first.
TextRenameEdits script_file_rename_edits(const RenameRequest& request, std::string_view relative_path,
                                         std::string_view text, const ParsedFile* parse) {
  const auto text_keys = renamed_text_keys(request);
  if (text_keys.empty()) return rename_edits_in_text(request, relative_path, text, parse);
  // This test on the old name guards all three searches, so it relies on the text keys and the
  // sprite name containing that name.
  if (!may_spell(text, request.old_name, request.category)) return {};
  std::optional<ParsedFile> parsed;
  // `parsed` is declared outside the branch because `parse` points into it for the rest of the
  // function.
  if (!parse) parse = &parsed.emplace(parse_script(text));
  // The family's names stand in scripts; an interface or sprite file only reads text keys.
  TextRenameEdits out = extension_is(relative_path.substr(relative_path.rfind('/') + 1), "txt")
                            ? rename_edits_in_text(request, relative_path, text, parse)
                            : TextRenameEdits{};
  std::vector<RenameEdit> keys = script_text_key_edits(text, *parse, text_key_file_at(relative_path), text_keys);
  auto before = [](const RenameEdit& a, const RenameEdit& b) {
    return std::pair(a.range.start.line, a.range.start.character) <
           std::pair(b.range.start.line, b.range.start.character);
  };
  // Sprite edits are appended behind the key edits, so the joined list has to be sorted again
  // before the merge.
  if (request.default_sprite) {
    std::vector<RenameEdit> sprites = idea_sprite_edits(text, *parse, relative_path, request.old_name, request.new_name);
    keys.insert(keys.end(), std::make_move_iterator(sprites.begin()), std::make_move_iterator(sprites.end()));
    std::stable_sort(keys.begin(), keys.end(), before);
  }
  if (keys.empty()) return out;
  std::vector<RenameEdit> merged;
  merged.reserve(out.edits.size() + keys.size());
  // std::merge needs both inputs sorted by `before`, and on equal starts takes from the first. A
  // name edit thus precedes a key edit at the same place and is the one kept below.
  std::merge(out.edits.begin(), out.edits.end(), keys.begin(), keys.end(), std::back_inserter(merged), before);
  // A place two rules take is edited once.
  out.edits.clear();
  for (RenameEdit& edit : merged) {
    if (!out.edits.empty()) {
      const Position& end = out.edits.back().range.end;
      // Of two edits at columns 4 to 10 the second is dropped, while one starting at 10 stays. The
      // flags in `out` are left as the name search set them.
      if (std::pair(edit.range.start.line, edit.range.start.character) < std::pair(end.line, end.character)) continue;
    }
    out.edits.push_back(std::move(edit));
  }
  return out;
}

namespace {

// Whether the searches parse the file as a script.
bool parsed_for_sites(const RenameRequest& request, std::string_view file_key) {
  // Localisation files are searched as text, so a script parse would be of no use to them.
  if (is_localisation_path(file_key)) return false;
  const std::string_view name = file_key.substr(file_key.rfind('/') + 1);
  return request.category != RenameCategory::Variables || extension_is(name, "txt");
}

// Whether `text` can hold a site of `name`: of a variable, it spells its own part.
bool spells(std::string_view text, std::string_view name, RenameCategory category) {
  // may_spell would ask for the full index name, while a variable's site can hold just its own
  // part.
  if (category == RenameCategory::Variables) return text.find(variable_spelling(name).part) != std::string_view::npos;
  return may_spell(text, name, category);
}

// The edits of `request` in one file's text.
TextRenameEdits edits_in_file(const RenameRequest& request, const RenameSource& source, std::string_view text,
                              const ParsedFile* parse,
                              const std::vector<std::pair<std::string, std::string>>& text_keys) {
  TextRenameEdits found;
  // The localisation cases are tested ahead of the script search. Variables get the full file key,
  // whereas script rules get the path below the root, from which they tell what definitions the
  // file holds.
  if (request.category == RenameCategory::TextColors && is_localisation_path(source.file_key))
    found.edits = collect_color_code_edits(text, request.old_name, request.new_name);
  else if (!text_keys.empty() && is_localisation_path(source.file_key))
    found.edits = collect_loc_key_edits(text, text_keys);
  else if (request.category == RenameCategory::Variables)
    found = variable_rename_edits(source.file_key, text, parse, request.old_name, request.new_name);
  else
    found = script_file_rename_edits(request, relative_below(request.root, source.file_key), text, parse);
  return found;
}

// How the file already holds the name the target takes: the sites the
// family's rules find of it, as a rename of that name would edit them.
NewNameUse new_name_use(const RenameRequest& probe, const RenameSource& source, std::string_view text,
                        const ParsedFile* parse, const std::vector<std::pair<std::string, std::string>>& text_keys) {
  if (probe.category == RenameCategory::Variables) {
    NewNameUse use = NewNameUse::None;
    for (const VariableSite& site : variable_sites(source.file_key, text, parse, probe.old_name)) {
      // One site that names the variable settles the answer; Read is returned when there are sites
      // and all of them only read it.
      if (!site.read) return NewNameUse::Named;
      use = NewNameUse::Read;
    }
    return use;
  }
  // The probe renames the name to itself, so its edits would change nothing and serve just to show
  // that sites exist.
  return edits_in_file(probe, source, text, parse, text_keys).edits.empty() ? NewNameUse::None : NewNameUse::Named;
}

// The names a file may spell where the walk would find a site of `name`:
// the name; of an idea, its text keys and, when its default sprite goes
// with it, the sprite as a value and a picture write it.
std::vector<std::string> spellings_searched(const RenameRequest& request, std::string_view name) {
  if (!names_localisation_keys(request.category)) return {std::string(name)};
  // The plain name needs no entry of its own, as the first key is the name itself.
  std::vector<std::string> out = idea_localisation_keys(name);
  if (request.default_sprite) {
    out.push_back(idea_default_sprite(name));
    out.push_back("idea_" + std::string(name));
  }
  return out;
}

// Why a closed file that gave no text is a blind spot of the answer (with
// the spelling of the name its bytes hold): none when it is gone or no
// longer a regular file (the walk takes neither), or when it is not UTF-8
// and its bytes hold neither name where the walk could read it.
std::pair<UnreadFile, std::string> unread_file(const RenameRequest& request, const std::string& file_key,
                                               const DiskText& read) {
  if (read.not_utf8) {
    const bool localisation = is_localisation_path(file_key);
    const auto held = [&](std::string_view name) -> std::optional<std::string> {
      // An empty name counts as not held, so a request without a new name can report the old one
      // alone.
      if (name.empty()) return std::nullopt;
      for (const std::string& spelling : spellings_searched(request, name))
        if (auto found = name_in_bytes(*read.not_utf8, spelling, request.category, localisation)) return found;
      return std::nullopt;
    };
    // The old name is tried first, so a file whose bytes hold both is reported for the old one.
    if (auto found = held(request.old_name)) return {UnreadFile::NotUtf8WithOldName, std::move(*found)};
    if (auto found = held(request.new_name)) return {UnreadFile::NotUtf8WithNewName, std::move(*found)};
    return {UnreadFile::None, {}};
  }
  if (read.error == FileReadError::Link || read.error == FileReadError::NotRegular) return {UnreadFile::None, {}};
  std::error_code ec;
  // The status is asked of the path itself, without following a link, and the error code overload
  // does not throw on a failed lookup. A failure other than not found, such as a denied folder,
  // falls through to Unreadable.
  if (std::filesystem::symlink_status(std::filesystem::path(file_key), ec).type() ==
      std::filesystem::file_type::not_found)
    return {UnreadFile::None, {}};
  return {UnreadFile::Unreadable, {}};
}

}  // namespace

// Gives entries in the order of the sources, leaving out files with nothing to report. No value
// means the search was stopped, so a partial list is never taken for a full answer.
std::optional<std::vector<FileRenameEdits>> rename_in_workspace_files(std::span<const RenameSource> sources,
                                                                      const RenameRequest& request,
                                                                      std::stop_token stop) {
  std::vector<FileRenameEdits> out;
  // An idea's name and description texts go with it.
  const auto text_keys = renamed_text_keys(request);
  // The same search for the name the target takes.
  const bool probing = !request.renamed.empty() && !same_name(request.category, request.renamed, request.old_name);
  // Old and new name are both the target's, so the search finds places that already hold it. It is
  // used only when that name differs from the old one by same_name; otherwise the sites being
  // renamed would count as clashes.
  const RenameRequest probe{request.category, request.renamed, request.renamed, request.root};
  const auto probe_keys = probing ? renamed_text_keys(probe) : std::vector<std::pair<std::string, std::string>>{};
  for (const RenameSource& source : sources) {
    if (stop.stop_requested()) return std::nullopt;
    // Declared outside the branch because `text` below may be a view into it until the end of the
    // pass.
    DiskText read;
    if (!source.text) {
      read = read_disk_file(std::filesystem::path(source.file_key));
      if (!read.text) {
        // A file that could not be searched gets an entry without edits, so the caller can tell it
        // from a file with no sites.
        if (auto [why, held] = unread_file(request, source.file_key, read); why != UnreadFile::None) {
          FileRenameEdits unread;
          unread.uri = source.uri;
          unread.unread = why;
          unread.held = std::move(held);
          out.push_back(std::move(unread));
        }
        continue;
      }
    }
    const std::string_view text = source.text ? std::string_view(*source.text) : std::string_view(*read.text);
    // A closed script is parsed once for both searches.
    std::optional<ParsedFile> parsed;
    // A source's parse is used only along with its own text; text read from disk is never matched
    // with it.
    const ParsedFile* parse = source.text ? source.parse.get() : nullptr;
    // Without probing there is one search, which parses for itself if it needs to. When probing,
    // either name being spelled is enough to make the shared parse worthwhile.
    if (!parse && probing && parsed_for_sites(request, source.file_key) &&
        (spells(text, request.old_name, request.category) || spells(text, request.renamed, request.category)))
      parse = &parsed.emplace(parse_script(text));
    TextRenameEdits found = edits_in_file(request, source, text, parse, text_keys);
    const NewNameUse use = probing ? new_name_use(probe, source, text, parse, probe_keys) : NewNameUse::None;
    // A file with no edits is still listed when it already holds the new name, since that is what
    // reveals a clash.
    if (!found.edits.empty() || found.unwritable || use != NewNameUse::None)
      out.push_back(FileRenameEdits{source.uri, std::move(found.edits), found.unwritable, use, found.unknown_call});
  }
  // Catches a stop that came during the last file, after the loop's own check.
  if (stop.stop_requested()) return std::nullopt;
  return out;
}

}  // namespace qmk
