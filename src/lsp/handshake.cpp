/*
 * Reads the client's "initialize" parameters into the config and builds the answer that lists the
 * server's capabilities. The options are applied first, then the workspace root and two flags
 * taken from the client's capabilities. A missing option leaves the config's value as it was,
 * while the root and those two flags are written on every call. The answer itself does not depend
 * on the parameters.
 */
#include "lsp/handshake.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "lsp/config.h"
#include "lsp/ignore_pattern_compiler.h"
#include "utils/paths.h"
#include "utils/uri.h"

namespace qmk {

namespace {

// Also gives null when `object` is not a JSON object, since find() then returns end(). The pointer
// leads into `object` and is valid only as long as that lives.
const Json* member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Only a JSON boolean counts: 1 or "true" leaves the flag untouched.
void read_flag(const Json& options, const char* key, std::atomic<std::uint8_t>& flag) {
  if (const Json* v = member(options, key); v && v->is_boolean())
    flag.store(v->get<bool>() ? 1 : 0, std::memory_order_relaxed);
}

std::optional<std::string> non_empty_string(const Json& options, const char* key) {
  const Json* v = member(options, key);
  // The type is tested before get_ref, which throws on any other type. An empty string counts as
  // not given, so it does not overwrite a path set earlier.
  if (!v || !v->is_string() || v->get_ref<const std::string&>().empty()) return std::nullopt;
  return v->get<std::string>();
}

// The absolute path of a file URI member; none for anything else.
std::optional<std::string> path_of_uri(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  auto path = uri_to_path(value->get_ref<const std::string&>()).path;
  if (!path || !is_absolute_path(*path)) return std::nullopt;
  return path;
}

// Tries rootUri, then the first workspace folder, then rootPath; a member that yields no absolute
// path passes the turn to the next. With rootUri null and folders A and B, A is tried and B is not
// looked at.
std::optional<std::string> named_root(const Json& params) {
  if (auto path = path_of_uri(member(params, "rootUri"))) return path;
  if (const Json* folders = member(params, "workspaceFolders"); folders && folders->is_array() && !folders->empty()) {
    const Json& first = folders->front();
    if (first.is_object())
      if (auto path = path_of_uri(member(first, "uri"))) return path;
  }
  // This member is a plain path and not a URI, so it is used without decoding.
  if (const Json* v = member(params, "rootPath"); v && v->is_string() && is_absolute_path(v->get_ref<const std::string&>()))
    return v->get<std::string>();
  return std::nullopt;
}

}  // namespace

namespace {

// The flag at `path` of the client's capabilities; false when absent.
bool declares(const Json& params, std::initializer_list<const char*> path) {
  if (!params.is_object()) return false;
  const Json* at = &params;
  for (const char* key : path) {
    // Each step needs an object to descend into. For {"capabilities": {"workspace": true}} the
    // walk reaches true at "workspace", finds at the next key that it is no object, and answers
    // false.
    if (!at->is_object() || !(at = member(*at, key))) return false;
  }
  return at->is_boolean() && at->get<bool>();
}

}  // namespace

bool declares_watched_files_registration(const Json& params) {
  return declares(params, {"capabilities", "workspace", "didChangeWatchedFiles", "dynamicRegistration"});
}

bool declares_versioned_document_changes(const Json& params) {
  return declares(params, {"capabilities", "workspace", "workspaceEdit", "documentChanges"});
}

std::optional<std::string> workspace_root_from(const Json& params) {
  if (!params.is_object()) return std::nullopt;
  const auto path = named_root(params);
  if (!path) return std::nullopt;
  std::error_code ec;
  // Resolving links needs a folder that exists. With the error code a failure does not throw, and
  // full_path gives the root instead.
  const auto canonical = std::filesystem::canonical(*path, ec);
  if (!ec) return canonical.generic_string();
  return full_path(*path);
}

void apply_initialization_options(Config& config, const Json& options) {
  if (!options.is_object()) return;
  if (auto path = non_empty_string(options, "gamePath")) config.set_game_path(std::move(path));
  // When compile_ignore_patterns gives no result, the patterns set before stay in force; the same
  // holds for ignoreFiles below.
  if (const Json* v = member(options, "ignoreLocalization"))
    if (auto patterns = compile_ignore_patterns(*v, true)) config.set_ignore_localization(std::move(*patterns));
  if (const Json* v = member(options, "ignoreFiles"))
    if (auto patterns = compile_ignore_patterns(*v, true)) config.set_ignore_files(std::move(*patterns));
  read_flag(options, "workspaceScanEnabled", config.workspace_scan_enabled);
  read_flag(options, "stylingEnabled", config.styling_enabled);
  read_flag(options, "cosmeticLocIndent", config.cosmetic_loc_indent);
  read_flag(options, "scopeValidationEnabled", config.scope_validation_enabled);
  if (const Json* v = member(options, "logLevel"); v && v->is_string())
    config.log_level.store(static_cast<std::uint8_t>(parse_log_level(v->get_ref<const std::string&>())),
                           std::memory_order_relaxed);
  // An array replaces the list even when nothing usable is in it: ["", 3, "mods/a"] sets just
  // "mods/a", and [] sets an empty list. Anything but an array leaves the list as it was.
  if (const Json* v = member(options, "dependencyModPaths"); v && v->is_array()) {
    std::vector<std::string> paths;
    for (const auto& element : *v)
      if (element.is_string() && !element.get_ref<const std::string&>().empty())
        paths.push_back(element.get<std::string>());
    config.set_dependency_mod_paths(std::move(paths));
  }
  if (auto path = non_empty_string(options, "modRegistryPath")) config.set_mod_registry_path(std::move(path));
}

Json initialize_result() {
  Json legend = Json::object();
  legend["tokenTypes"] = Json::array();
  // Token data names a type by its index in this list, so the order must agree with the numbers
  // the semantic token answers use.
  for (const auto type : SEMANTIC_TOKEN_LEGEND) legend["tokenTypes"].push_back(type);
  // The protocol requires this member even when it is empty; with no modifiers declared, no
  // modifier bit has a meaning.
  legend["tokenModifiers"] = Json::array();

  Json commands = Json::array();
  // The client learns of a command only through this list, so a new one must be added to
  // SERVER_COMMANDS too.
  for (const auto command : SERVER_COMMANDS) commands.push_back(command);

  Json caps = Json::object();
  // In the protocol 1 stands for full sync: the client sends the whole text with each change, not
  // edited ranges.
  caps["textDocumentSync"] = 1;
  caps["hoverProvider"] = true;
  caps["completionProvider"] = Json{{"triggerCharacters", Json::array({"=", "{", "[", "."})}};
  caps["definitionProvider"] = true;
  caps["referencesProvider"] = true;
  caps["documentSymbolProvider"] = true;
  caps["workspaceSymbolProvider"] = true;
  caps["codeActionProvider"] = true;
  caps["documentFormattingProvider"] = true;
  // Tells the client that it may send prepareRename before it asks for a new name.
  caps["renameProvider"] = Json{{"prepareProvider", true}};
  caps["colorProvider"] = true;
  caps["executeCommandProvider"] = Json{{"commands", commands}};
  caps["callHierarchyProvider"] = true;
  // A plain true for "full" offers no deltas, so each full answer carries all tokens of the
  // document.
  caps["semanticTokensProvider"] = Json{{"legend", legend}, {"range", true}, {"full", true}};

  Json result = Json::object();
  result["capabilities"] = std::move(caps);
  result["serverInfo"] = Json{{"name", "qmk-lsp"}, {"version", "0.27.0"}};
  return result;
}

Json initialize(Config& config, const Json& params) {
  // Parameters that are not an object still get the full answer: the options are skipped, the root
  // is set to none and both flags to 0.
  if (params.is_object())
    if (const Json* options = member(params, "initializationOptions")) apply_initialization_options(config, *options);
  config.set_workspace_root(workspace_root_from(params));
  config.watched_files_registration.store(declares_watched_files_registration(params) ? 1 : 0,
                                          std::memory_order_relaxed);
  config.versioned_document_changes.store(declares_versioned_document_changes(params) ? 1 : 0,
                                          std::memory_order_relaxed);
  return initialize_result();
}

}  // namespace qmk
