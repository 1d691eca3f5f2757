#include "lsp/rename_handler.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "data/builtin_variables.h"
#include "data/database_value_keys.h"
#include "features/rename/color_code_rename.h"
#include "features/rename/loc_key_rename.h"
#include "features/rename/name_spelling.h"
#include "features/rename/new_name_meaning.h"
#include "features/rename/rename_category.h"
#include "features/rename/rename_target.h"
#include "features/variables/variable_sites.h"
#include "features/rename/workspace_rename.h"
#include "data/variable_reference.h"
#include "index/scan_roots.h"
#include "lsp/backend.h"
#include "lsp/document_keys.h"
#include "lsp/file_location.h"
#include "lsp/idea_rename_checks.h"
#include "lsp/rename_outside_sites.h"
#include "lsp/rename_walk.h"
#include "lsp/text_document_sync.h"
#include "parser/loc_parser.h"
#include "utils/ascii_case.h"
#include "utils/file_extension.h"
#include "utils/paths.h"
#include "utils/real_paths.h"
#include "utils/uri.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// The name the target takes after the rename: of a variable, its index name
// with the new part ("global.y").
std::string renamed_name(const RenameTarget& target, std::string_view new_name) {
  const std::string_view part = shown_name(target);
  return target.name.substr(0, target.name.size() - part.size()) + std::string(new_name);
}

constexpr const char* kNotIndexed = "the workspace is not indexed yet";

ResponseError refusal(std::string message) { return ResponseError{error_code::RequestFailed, std::move(message), {}}; }

// A file as the refusal names it: its path below its scan root, and where
// that root lies.
std::string shown_path(Backend& backend, const std::string& file) { return file_with_location(backend, file); }

// `files` by root order, then path, each once.
std::vector<std::pair<std::size_t, std::string>> in_root_order(Backend& backend, std::vector<std::string> files) {
  const auto roots = backend.scan_roots.load();
  std::vector<std::pair<std::size_t, std::string>> ordered;
  ordered.reserve(files.size());
  for (std::string& file : files) {
    const auto root = roots ? root_index_of_path(*roots, file) : std::nullopt;
    ordered.emplace_back(root.value_or(std::numeric_limits<std::size_t>::max()), std::move(file));
  }
  std::sort(ordered.begin(), ordered.end());
  ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
  return ordered;
}

// The first of `files` outside the workspace's real root, by root order
// then path; none when all lie inside.
std::optional<std::string> first_outside(Backend& backend, std::vector<std::string> files,
                                         const std::string& real_root) {
  RealPathCache reals;
  for (auto& [root, file] : in_root_order(backend, std::move(files))) {
    const auto real = reals.resolve(fs::path(file));
    if (!real || !key_is_under(real_root, *real)) return std::move(file);
  }
  return std::nullopt;
}

// Why the target cannot be renamed from this workspace. Defined outside: a
// definition of it lies outside the workspace's real root (of a variable,
// an operation of a file the index holds names it: the game's and the
// dependencies' files that the workspace does not replace), the game itself
// fills the variable, or there is no workspace. Used outside, naming the
// first such file: another file the index holds names or reads the
// variable, or a script of the game or a dependency that the workspace does
// not replace holds a site of the name (other families but text colours).
// None when it can; none either, with `unsettled` set, when that search was
// cancelled or failed (the request then answers null).
std::optional<ResponseError> outside_refusal(Backend& backend, const SentState& sent, const RenameTarget& target,
                                             const std::optional<std::string>& real_root, std::stop_token stop,
                                             bool& unsettled) {
  const auto defined = [&] {
    return refusal(fmt::format("\"{}\" is defined outside the workspace; it cannot be renamed here", target.name));
  };
  const auto used = [&](const std::string& file) {
    return refusal(fmt::format("\"{}\" is used outside the workspace, in {}; it cannot be renamed here", target.name,
                               shown_path(backend, file)));
  };
  if (!real_root || (target.category == RenameCategory::Variables && is_builtin_variable(target.name)))
    return defined();
  if (target.category == RenameCategory::Variables) {
    std::vector<std::string> operations;
    std::vector<std::string> others;
    for (const VariableRecord& occurrence : backend.symbol_index->variable_occurrences.known_occurrences(target.name))
      (occurrence.role == VariableRole::Operation ? operations : others).push_back(occurrence.file.str());
    if (first_outside(backend, std::move(operations), *real_root)) return defined();
    if (const auto file = first_outside(backend, std::move(others), *real_root)) return used(*file);
    return std::nullopt;
  }
  if (first_outside(backend, defining_files(*backend.symbol_index, target.category, target.name), *real_root))
    return defined();
  if (target.category == RenameCategory::TextColors) return std::nullopt;
  const auto site = site_outside_workspace(backend, sent, target, *real_root, stop);
  unsettled = !site;
  if (site && site->file) return used(*site->file);
  return std::nullopt;
}

// Why `new_name` cannot name a variable: the game would read it as
// something else (a scoped or typed spelling, a scope, a number, an item of
// an operation's block). None when it can.
std::optional<ResponseError> variable_name_refusal(Backend& backend, const RenameTarget& target,
                                                   std::string_view new_name) {
  // The name it has already, whatever its shape.
  if (target.category != RenameCategory::Variables || new_name == shown_name(target)) return std::nullopt;
  if (!is_variable_spelling(new_name))
    return refusal(fmt::format("\"{}\" cannot replace the variable \"{}\": a variable's name takes only letters, "
                               "digits and \"_\", and not digits alone",
                               new_name, target.name));
  if (is_scope_keyword(new_name) || backend.symbol_index->variable_occurrences.names_tag(new_name))
    return refusal(fmt::format("\"{}\" cannot replace the variable \"{}\": the game reads \"{}\" as a scope",
                               new_name, target.name, new_name));
  // "[?ROOT.GetX]" would call a command.
  if (is_text_command(new_name))
    return refusal(fmt::format("\"{}\" cannot replace the variable \"{}\": the game reads \"{}\" after a scope in a "
                               "text as a command",
                               new_name, target.name, new_name));
  // "set_variable = { var = 1 }" would be the operation's long form.
  if (is_operation_item_word(new_name))
    return refusal(fmt::format("\"{}\" cannot replace the variable \"{}\": the game reads \"{}\" in a variable "
                               "operation's block as one of the operation's own items",
                               new_name, target.name, new_name));
  return std::nullopt;
}

// Renaming onto a name the family already defines in any root would leave
// two definitions of one name (for an idea, also two texts under one key in
// any language, or its default sprite another's; for a variable, one the
// game fills itself): refused, naming where it is defined. A variable also
// merges with a name a file of the game or a dependency only reads: refused,
// naming the first such file (the workspace's files are searched as the
// rename reads them). None when the new name is free.
std::optional<ResponseError> collision_refusal(Backend& backend, const SentState& sent, const RenameTarget& target,
                                               std::string_view new_name, const std::string& real_root) {
  if (same_name(target.category, new_name, target.name)) return std::nullopt;
  // The game fills its own variables: the renamed one would read theirs.
  if (target.category == RenameCategory::Variables &&
      (is_builtin_variable(new_name) || is_builtin_variable(ascii_lower(new_name))))
    return refusal(fmt::format("\"{}\" is already defined by the game", new_name));
  const SymbolIndex& index = *backend.symbol_index;
  if (target.category == RenameCategory::Variables && !index.variable_occurrences.knows(new_name)) {
    std::vector<std::string> reading;
    for (const VariableRecord& read : index.variable_occurrences.occurrences(new_name))
      reading.push_back(read.file.str());
    if (const auto file = first_outside(backend, std::move(reading), real_root))
      return refusal(fmt::format("\"{}\" is already read in {}", new_name, shown_path(backend, *file)));
    return std::nullopt;
  }
  std::string taken;
  std::string file;
  if (auto files = defining_files(index, target.category, new_name); !files.empty()) {
    taken = new_name;
    file = std::move(files.front());
  } else if (target.category == RenameCategory::Ideas) {
    if (auto why = idea_name_taken(backend, sent, target.name, new_name, real_root)) return refusal(std::move(*why));
  }
  if (taken.empty()) return std::nullopt;
  return refusal(fmt::format("\"{}\" is already defined in {}", taken, shown_path(backend, file)));
}

// Renaming onto a name a script of the game or of a dependency (one the
// workspace does not replace) holds as a site of the family would make its
// uses reach the renamed one: refused, naming the first such file. Not of
// variables (the index's sites decide) or colour codes. `unsettled` when
// the search was cancelled or failed.
std::optional<ResponseError> used_outside_refusal(Backend& backend, const SentState& sent, const RenameTarget& target,
                                                  const std::string& renamed, const std::string& real_root,
                                                  std::stop_token stop, bool& unsettled) {
  if (same_name(target.category, renamed, target.name) || target.category == RenameCategory::Variables ||
      target.category == RenameCategory::TextColors)
    return std::nullopt;
  const RenameTarget taken{target.category, renamed, {}};
  const auto site = site_outside_workspace(backend, sent, taken, real_root, stop);
  unsettled = !site;
  if (!site || !site->file) return std::nullopt;
  return refusal(fmt::format("\"{}\" is already used in {}", renamed, shown_path(backend, *site->file)));
}

// The first of `files` by file key that `pick` takes, with its key.
template <typename Pick>
std::optional<std::pair<const FileRenameEdits*, std::string>> first_by_key(Backend& backend,
                                                                           const std::vector<FileRenameEdits>& files,
                                                                           Pick pick) {
  std::optional<std::pair<const FileRenameEdits*, std::string>> first;
  for (const FileRenameEdits& file : files) {
    if (!pick(file)) continue;
    std::string key = document_file_key(backend, file.uri).value_or(file.uri);
    if (!first || key < first->second) first.emplace(&file, std::move(key));
  }
  return first;
}

// Renaming onto a name a file of the workspace already holds (as the
// rename reads it: an open document's text as sent) as a site of the family
// would make two names one: refused, naming the first such file by path.
std::optional<ResponseError> used_in_workspace_refusal(Backend& backend, const std::vector<FileRenameEdits>& files,
                                                       const std::string& renamed) {
  const auto first =
      first_by_key(backend, files, [](const FileRenameEdits& file) { return file.new_name != NewNameUse::None; });
  if (!first) return std::nullopt;
  const char* how = first->first->new_name == NewNameUse::Read ? "read" : "used";
  return refusal(fmt::format("\"{}\" is already {} in {}", renamed, how, shown_path(backend, first->second)));
}

// A file the walk could not search, or a folder it could not list, may
// hold sites of either name: the rename would leave them behind or merge
// two names. Refused, naming the first such file or folder by path, and of
// a file not UTF-8 the spelling of the name it holds.
std::optional<ResponseError> unread_file_refusal(Backend& backend, const std::vector<FileRenameEdits>& files,
                                                 const RenameTarget& target) {
  const auto first =
      first_by_key(backend, files, [](const FileRenameEdits& file) { return file.unread != UnreadFile::None; });
  if (!first) return std::nullopt;
  const std::string file = shown_path(backend, first->second);
  if (first->first->unread == UnreadFile::Unreadable)
    return refusal(fmt::format("cannot read {}; \"{}\" cannot be renamed without it", file, target.name));
  return refusal(fmt::format("{} is not UTF-8 and holds \"{}\"; \"{}\" cannot be renamed without reading it", file,
                             first->first->held, target.name));
}

// A call `X = yes` in a block that may hold effects or triggers names the
// scripted effect and the scripted trigger of that name alike: while both
// exist, renaming either is refused, naming the first such file and line.
std::optional<ResponseError> unknown_call_refusal(Backend& backend, const std::vector<FileRenameEdits>& files,
                                                  const RenameTarget& target) {
  if (target.category != RenameCategory::ScriptedEffects && target.category != RenameCategory::ScriptedTriggers)
    return std::nullopt;
  const SymbolIndex& index = *backend.symbol_index;
  if (!index.scripted_effects.contains(target.name) || !index.scripted_triggers.contains(target.name))
    return std::nullopt;
  const auto first =
      first_by_key(backend, files, [](const FileRenameEdits& file) { return file.unknown_call.has_value(); });
  if (!first) return std::nullopt;
  return refusal(fmt::format("\"{}\" is called in {}, line {}, in a block that may hold effects or triggers, and both "
                             "a scripted effect and a scripted trigger have that name; it cannot be renamed here",
                             target.name, shown_path(backend, first->second), first->first->unknown_call->start.line + 1));
}

ResponseError content_modified() {
  return ResponseError{error_code::ContentModified, "Content modified", {}};
}

HandlerResult prepare_in_state(Backend& backend, const SentState& sent, std::string_view uri, Position position,
                               std::stop_token stop) {
  const auto hit = target_at(backend, sent, uri, position);
  if (!hit) return Json(nullptr);
  bool unsettled = false;
  const auto real_root = real_workspace_root(backend);
  if (auto refused = outside_refusal(backend, sent, hit->target, real_root, stop, unsettled)) return std::move(*refused);
  if (unsettled) return Json(nullptr);
  if (hit->target.category == RenameCategory::Ideas && real_root)
    if (auto refused = check_idea_rename(backend, sent, hit->target.name, *real_root).refusal)
      return refusal(std::move(*refused));
  Json answer = Json::object();
  answer["range"] = hit->range;
  answer["placeholder"] = shown_name(hit->target);
  return answer;
}

HandlerResult rename_in_state(Backend& backend, const SentState& sent, std::string_view uri, Position position,
                              std::string_view new_name, std::stop_token stop) {
  const auto hit = target_at(backend, sent, uri, position);
  if (!hit) return Json(nullptr);
  const RenameTarget& target = hit->target;
  const auto real_root = real_workspace_root(backend);
  bool unsettled = false;
  if (auto refused = outside_refusal(backend, sent, target, real_root, stop, unsettled)) return std::move(*refused);
  if (unsettled) return Json(nullptr);
  // Only the workspace's own files are edited, never the game's or a dependency's.
  const auto root = backend.config->workspace_root();
  if (!root || !real_root) return Json(nullptr);
  IdeaRenameCheck idea;
  if (target.category == RenameCategory::Ideas) idea = check_idea_rename(backend, sent, target.name, *real_root);
  if (idea.refusal) return refusal(std::move(*idea.refusal));
  if (target.category == RenameCategory::TextColors && (!is_one_character(new_name) || !name_fits_site(new_name, false)))
    return refusal(fmt::format("\"{}\" cannot replace the colour code \"{}\": a colour code is one character that can "
                               "stand without quotes",
                               new_name, target.name));
  if (names_localisation_keys(target.category) && !is_loc_key(new_name))
    return refusal(fmt::format("\"{}\" cannot replace \"{}\": the name is also a localisation key, which takes only "
                               "letters, digits, \"_\", \".\" and \"-\"",
                               new_name, target.name));
  if (auto refused = variable_name_refusal(backend, target, new_name)) return std::move(*refused);
  const auto shown = [&](const std::string& file) { return shown_path(backend, file); };
  if (auto why = new_name_meaning_refusal(*backend.symbol_index, target, new_name, shown))
    return refusal(std::move(*why));
  const std::string renamed = renamed_name(target, new_name);
  if (auto refused = collision_refusal(backend, sent, target, renamed, *real_root)) return std::move(*refused);
  if (auto refused = used_outside_refusal(backend, sent, target, renamed, *real_root, stop, unsettled))
    return std::move(*refused);
  if (unsettled) return Json(nullptr);

  RenameFiles read = rename_sources(backend, sent, *root, *real_root, target.category, stop);
  if (stop.stop_requested()) return Json(nullptr);
  auto request = std::make_shared<const RenameRequest>(
      RenameRequest{target.category, target.name, std::string(new_name), *real_root, renamed, idea.default_sprite});
  auto files = walk_on_blocking_pool(
      backend, std::make_shared<const std::vector<RenameSource>>(std::move(read.sources)), std::move(request), stop);
  if (!files) return Json(nullptr);
  // A folder the walk could not list or enter may hold files of either name, as an unreadable file may.
  for (const std::string& folder : read.unlisted) {
    FileRenameEdits unlisted;
    unlisted.uri = path_to_uri(folder).value_or(folder);
    unlisted.unread = UnreadFile::Unreadable;
    files->push_back(std::move(unlisted));
  }
  if (auto refused = unread_file_refusal(backend, *files, target)) return std::move(*refused);
  if (auto refused = used_in_workspace_refusal(backend, *files, renamed)) return std::move(*refused);
  if (auto refused = unknown_call_refusal(backend, *files, target)) return std::move(*refused);
  std::erase_if(*files, [](const FileRenameEdits& file) { return file.edits.empty() && !file.unwritable; });
  if (files->empty()) return Json(nullptr);
  if (std::any_of(files->begin(), files->end(), [](const FileRenameEdits& file) { return file.unwritable; }))
    return refusal(fmt::format("\"{}\" cannot be written where \"{}\" stands: a name takes no line break, and where it "
                               "stands without quotes no blank, quote, brace, \"=\" or \"#\"",
                               new_name, target.name));
  // Edits of a text that a later message changed would land in another text.
  for (const FileRenameEdits& file : *files)
    if (changed_after(backend, sent, file.uri)) return content_modified();
  if (backend.config->versioned_document_changes.load(std::memory_order_relaxed) != 0)
    return versioned_workspace_edit_json(*files, sent);
  return workspace_edit_json(*files);
}

}  // namespace

HandlerResult prepare_rename(Backend& backend, std::shared_ptr<const SentState> sent, std::string_view uri,
                             Position position, std::stop_token stop) {
  PendingTask counted(backend);
  // Decided on a complete index: before the start-up scan has begun there is
  // none to wait for; during it, it waits for its stores.
  if (!backend.startup_begun.load()) return refusal(kNotIndexed);
  if (!backend.index_pending.wait_until_stored(stop)) return Json(nullptr);
  index_paused_changes(backend, *sent);
  HandlerResult result = prepare_in_state(backend, *sent, uri, position, stop);
  if (changed_after(backend, *sent, uri)) return content_modified();
  return result;
}

HandlerResult prepare_rename(Backend& backend, std::string_view uri, Position position, std::stop_token stop) {
  return prepare_rename(backend, take_sent_state(backend), uri, position, std::move(stop));
}

HandlerResult rename_symbol(Backend& backend, std::shared_ptr<const SentState> sent, std::string_view uri,
                            Position position, std::string_view new_name, std::stop_token stop) {
  PendingTask counted(backend);
  // Decided on a complete index: before the start-up scan has begun there is
  // none to wait for; during it, it waits for its stores.
  if (!backend.startup_begun.load()) return refusal(kNotIndexed);
  if (!backend.index_pending.wait_until_stored(stop)) return Json(nullptr);
  index_paused_changes(backend, *sent);
  HandlerResult result = rename_in_state(backend, *sent, uri, position, new_name, stop);
  if (changed_after(backend, *sent, uri)) return content_modified();
  return result;
}

HandlerResult rename_symbol(Backend& backend, std::string_view uri, Position position, std::string_view new_name,
                            std::stop_token stop) {
  return rename_symbol(backend, take_sent_state(backend), uri, position, new_name, std::move(stop));
}

namespace {

Json edits_json(const FileRenameEdits& file) {
  Json edits = Json::array();
  for (const RenameEdit& edit : file.edits) {
    Json one = Json::object();
    one["range"] = edit.range;
    one["newText"] = edit.new_text;
    edits.push_back(std::move(one));
  }
  return edits;
}

}  // namespace

Json workspace_edit_json(const std::vector<FileRenameEdits>& files) {
  Json changes = Json::object();
  for (const FileRenameEdits& file : files) changes[file.uri] = edits_json(file);
  return Json{{"changes", std::move(changes)}};
}

Json versioned_workspace_edit_json(const std::vector<FileRenameEdits>& files, const SentState& sent) {
  Json document_changes = Json::array();
  for (const FileRenameEdits& file : files) {
    Json version(nullptr);
    if (const auto it = sent.documents.find(file.uri); it != sent.documents.end() && it->second.version)
      version = *it->second.version;
    document_changes.push_back(
        Json{{"textDocument", Json{{"uri", file.uri}, {"version", std::move(version)}}}, {"edits", edits_json(file)}});
  }
  return Json{{"documentChanges", std::move(document_changes)}};
}

}  // namespace qmk
