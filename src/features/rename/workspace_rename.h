#pragma once

#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/rename/reference_rules.h"
#include "features/rename/rename_category.h"
#include "features/rename/rename_edit.h"
#include "parser/ast.h"
#include "rules/text_key_values.h"

namespace qmk {

// One file a rename visits. An open document carries its editor text (and
// its cached parse when that was made from this text); a closed file carries
// neither and is read from disk at `file_key`.
struct RenameSource {
  std::string file_key;
  std::string uri;
  std::shared_ptr<const std::string> text;
  std::shared_ptr<const ParsedFile> parse;
};

// What to rename: the family and the old and new names.
struct RenameRequest {
  RenameCategory category = RenameCategory::Events;
  std::string old_name;
  std::string new_name;
  // The workspace's real root, which the sources' keys lie below: a file's
  // folders are read from there.
  std::string root{};
  // The index name the target takes: each file is also searched for the
  // sites it already has (none when empty or the old name itself).
  std::string renamed{};
  // An idea without a picture whose default sprite goes with it (idea_sprite_edits).
  bool default_sprite = false;
  // Only the sites of the name itself: of an idea, its own text key, not
  // its description's (references list these).
  bool name_only = false;
};

// The range of the name an edit of a site replaces: without the quotes of
// a quoted site or the "§" before a colour code.
Range name_range(const RenameEdit& edit);

// The edits of one text, and whether the new name cannot be written at one
// of its sites (`name_fits_site`); the first call of a scripted effect or
// trigger among them that stands in a block of unknown kind.
struct TextRenameEdits {
  std::vector<RenameEdit> edits;
  bool unwritable = false;
  std::optional<Range> unknown_call;
};

// The edits of the rule set in one parsed text, of the file at
// `relative_path` below its root: each site of the old name gets the new
// name in the site's form (plain stays plain, quoted stays quoted). `text`
// is the text that was parsed, a leading byte-order mark included (the parse
// dropped it): ranges are converted over it. Sorted by position; an edit
// that overlaps an earlier one is dropped.
TextRenameEdits script_rename_edits(std::string_view relative_path, std::string_view text, const ParsedFile& parse,
                                    ReferenceRules rules, std::string_view old_name, std::string_view new_name);

// The edits of a variable's rename in the file at `path` (a script when
// empty): the new name at each of its `variable_sites`, in the site's form.
// Unwritable when the new name cannot stand at one of them (`name_fits_site`;
// inside a text, no "|" or bracket either).
TextRenameEdits variable_rename_edits(std::string_view path, std::string_view text, const ParsedFile* parse,
                                      std::string_view old_name, std::string_view new_name);

// The edits of one script text, of the file at `relative_path` below its
// root: the family's rule set over `parse` (parsed here when null).
TextRenameEdits rename_edits_in_text(const RenameRequest& request, std::string_view relative_path,
                                     std::string_view text, const ParsedFile* parse);

// The text keys a rename of `request` renames, old and new: of an idea, its
// name and description keys (its name key alone with `name_only`); none of
// another family.
std::vector<std::pair<std::string, std::string>> renamed_text_keys(const RenameRequest& request);

// The edits of the uses of `renames`' keys in one parsed script text
// (script_text_key_sites), `text` as for script_rename_edits.
std::vector<RenameEdit> script_text_key_edits(std::string_view text, const ParsedFile& parse, TextKeyFile file,
                                              const std::vector<std::pair<std::string, std::string>>& renames);

// The edits of a rename in the script text of the file at `relative_path`
// below its root: the family's rule set's (in a ".txt" file), the uses
// of the text keys it renames and, with `default_sprite`, the places that
// name the idea's default sprite; `parse` is made here when null. In
// position order.
TextRenameEdits script_file_rename_edits(const RenameRequest& request, std::string_view relative_path,
                                         std::string_view text, const ParsedFile* parse);

// Visits `sources` in order, each file once: an open one from its text, a
// closed one read from disk (regular files within the size limit, UTF-8
// only). Lists only files with at least one edit, with a site where the new
// name cannot be written, with a site of the request's `renamed` name by
// the family's rules (`new_name`), or that could not be searched (`unread`:
// unreadable, or not UTF-8 with bytes that hold the old or the new name
// where the walk could read it, `name_in_bytes`, with `held` that name as
// the bytes spell it; a file gone or no longer regular is skipped). None
// once `stop` is requested; it is tested between files.
std::optional<std::vector<FileRenameEdits>> rename_in_workspace_files(std::span<const RenameSource> sources,
                                                                      const RenameRequest& request,
                                                                      std::stop_token stop);

}  // namespace qmk
