#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "features/semantic_tokens/token_legend.h"
#include "protocol/json.h"

namespace qmk {

class Config;

// The three commands of workspace/executeCommand, in the order announced.
inline constexpr std::array<std::string_view, 3> SERVER_COMMANDS = {"hoi4/getEventGraph", "hoi4/getMemoryUsage",
                                                                     "hoi4/getColorCodes"};

// Stores the recognised members of `initializationOptions` in `config`;
// anything missing or of another type leaves its setting as it was.
void apply_initialization_options(Config& config, const Json& options);

// The workspace folder of `initialize` parameters as a file key (canonical
// when it exists): `rootUri`, else the first of `workspaceFolders`, else
// `rootPath`. Only an absolute path counts; none when no member names one.
std::optional<std::string> workspace_root_from(const Json& params);

// Whether the client of `initialize` parameters takes a file watcher
// registered later: `capabilities.workspace.didChangeWatchedFiles.dynamicRegistration`
// is true.
bool declares_watched_files_registration(const Json& params);
// Whether the client takes a workspace edit as versioned documentChanges
// (capabilities.workspace.workspaceEdit.documentChanges).
bool declares_versioned_document_changes(const Json& params);

// The answer to `initialize`: capabilities and serverInfo.
Json initialize_result();

// The `initialize` handler: applies the options of `params`, keeps the
// workspace folder and answers.
Json initialize(Config& config, const Json& params);

}  // namespace qmk
