/*
 * Checks the server's settings from their defaults to what the initialize request leaves in them,
 * and how the stored log level filters what reaches the client. The handshake tests are tables:
 * each row gives request parameters, runs initialize on a fresh Config and compares the stored
 * values. The log tests use a Backend whose Client writes through a ClientChannel and a
 * FrameWriter into a CaptureSink, and log_lines decodes the captured frames. Log lines do not
 * leave that chain until the channel is marked initialized, so a test that expects output must do
 * that first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lsp/backend.h"
#include "lsp/client.h"
#include "lsp/client_log.h"
#include "lsp/config.h"
#include "lsp/handshake.h"
#include "lsp/transport.h"

namespace qmk {
namespace {

TEST(LspConfig, Defaults) {
  Config config;
  EXPECT_EQ(config.workspace_scan_enabled.load(), 0);
  EXPECT_EQ(config.styling_enabled.load(), 1);
  EXPECT_EQ(config.cosmetic_loc_indent.load(), 0);
  EXPECT_EQ(config.scope_validation_enabled.load(), 0);
  // Level 2 is Info: the filter test below shows that it lets errors, warnings and infos through.
  EXPECT_EQ(config.log_level.load(), 2);
  EXPECT_TRUE(config.ignore_files()->empty());
  EXPECT_TRUE(config.ignore_localization()->empty());
  EXPECT_FALSE(config.game_path());
  EXPECT_FALSE(config.mod_registry_path());
  EXPECT_TRUE(config.dependency_mod_paths().empty());
}

// Names match exactly and in lower case, and whatever else comes in gives Info. "Warn" and "error
// " are the telling rows: ignoring case or trimming spaces would turn them into Warn and Error.
TEST(LspConfig, ParseLogLevel) {
  const std::pair<const char*, LogLevel> cases[] = {
      {"error", LogLevel::Error}, {"warn", LogLevel::Warn},   {"debug", LogLevel::Debug}, {"trace", LogLevel::Trace},
      {"info", LogLevel::Info},   {"INFO", LogLevel::Info},   {"Warn", LogLevel::Info},   {"", LogLevel::Info},
      {"verbose", LogLevel::Info}, {"error ", LogLevel::Info},
  };
  for (const auto& [text, level] : cases) EXPECT_EQ(parse_log_level(text), level) << '"' << text << '"';
}

TEST(LspConfig, SnapshotsSurviveReplacement) {
  Config config;
  config.set_dependency_mod_paths({"a"});
  // Plain auto drops any reference, so before is a list of its own and the second set call cannot
  // change it. That call also replaces the list, it does not append: the result is b and c without
  // a.
  const auto before = config.dependency_mod_paths();
  config.set_dependency_mod_paths({"b", "c"});
  EXPECT_EQ(before, std::vector<std::string>{"a"});
  EXPECT_EQ(config.dependency_mod_paths(), (std::vector<std::string>{"b", "c"}));
}

// Keeps the raw bytes, headers included, and reports every write as successful, so the tests never
// take a failed-write path.
class CaptureSink final : public ByteSink {
 public:
  bool write(std::string_view bytes) override {
    std::lock_guard lock(mutex);
    out.append(bytes);
    return true;
  }
  std::mutex mutex;
  std::string out;
};

// The window/logMessage notifications written so far.
std::vector<Json> log_lines(const std::string& written) {
  std::vector<Json> lines;
  std::size_t at = 0;
  // Each frame is a header, a blank line and a body. For a first frame starting "Content-Length:
  // 20", the blank line is found at 18, the digits are the 2 characters from 16 (the length of the
  // header name with its colon and space), the body starts at 22 and the next search at 42.
  while ((at = written.find("\r\n\r\n", at)) != std::string::npos) {
    const auto header = written.rfind("Content-Length: ", at);
    const std::size_t length = std::stoul(written.substr(header + 16, at - header - 16));
    const Json m = Json::parse(written.substr(at + 4, length));
    at += 4 + length;
    if (m["method"] == "window/logMessage") lines.push_back(m["params"]);
  }
  return lines;
}

// The channel is left uninitialized here on purpose, so each test chooses whether it runs before
// or after the handshake.
class LspClientLog : public ::testing::Test {
 protected:
  LspClientLog()
      : writer(sink),
        channel(std::make_shared<ClientChannel>(writer)),
        backend(Client(channel), std::make_shared<RunTime>(), 4) {}

  // The declaration order matters: members are built from top to bottom, and each of the later
  // ones is constructed from the one before it. Destruction runs the other way, so the backend
  // goes before the channel, writer and sink it writes through.
  CaptureSink sink;
  FrameWriter writer;
  std::shared_ptr<ClientChannel> channel;
  Backend backend;
};

TEST_F(LspClientLog, FiltersByConfiguredLevel) {
  channel->mark_initialized();
  struct Case {
    std::uint8_t stored;
    std::vector<std::string> expected;
  };
  // A message passes when its level number is not above the stored one, so 0 leaves only errors.
  // The stored value 7 is outside 0 to 4 and filters like 2, Info.
  const Case cases[] = {
      {2, {"[ERROR] m0", "[WARN] m1", "[INFO] m2"}},
      {4, {"[ERROR] m0", "[WARN] m1", "[INFO] m2", "[DEBUG] m3", "[TRACE] m4"}},
      {0, {"[ERROR] m0"}},
      {7, {"[ERROR] m0", "[WARN] m1", "[INFO] m2"}},
  };
  for (const auto& c : cases) {
    // Frames pile up in the sink, so without this a case would also see the lines of the cases
    // before it.
    sink.out.clear();
    backend.config->log_level.store(c.stored);
    for (int level = 0; level <= 4; ++level)
      log_at_level(backend, static_cast<LogLevel>(level), "m" + std::to_string(level));
    const auto lines = log_lines(sink.out);
    std::vector<std::string> texts;
    for (const auto& l : lines) {
      // Type 3 is Info in the protocol, so the real level can be read only from the bracketed
      // prefix of the text.
      EXPECT_EQ(l["type"], 3) << "every line is sent with type Info";
      texts.push_back(l["message"]);
    }
    EXPECT_EQ(texts, c.expected) << "stored level " << int(c.stored);
  }
}

TEST_F(LspClientLog, NothingIsSentBeforeTheHandshake) {
  // An error passes even the strictest level, so the empty output comes from the missing handshake
  // and not from the filter.
  log_at_level(backend, LogLevel::Error, "early");
  EXPECT_TRUE(sink.out.empty());
}

TEST_F(LspClientLog, StaticKeysSeedTheKnownKeySnapshot) {
  ASSERT_TRUE(backend.static_known_keys);
  EXPECT_EQ(backend.known_keys.load()->size(), backend.static_known_keys->size());
  EXPECT_EQ(backend.pending_tasks.load(), 0u);
  {
    // The count follows object lifetime: each PendingTask adds one when built and takes it back
    // when the block ends.
    PendingTask a(backend), b(backend);
    EXPECT_EQ(backend.pending_tasks.load(), 2u);
  }
  EXPECT_EQ(backend.pending_tasks.load(), 0u);
}

// The options are JSON text, parsed when the case runs, and check looks only at the settings its
// row is about.
struct OptionsCase {
  const char* name;
  const char* options;
  std::function<void(const Config&)> check;
};

TEST(LspHandshake, InitializationOptionsTable) {
  // A value of the wrong type leaves the default in place: the string "true" does not switch a
  // flag on, and log level 3 given as a number stays at 2. The lists differ in what they drop:
  // dependency paths lose empty strings and null, ignoreFiles loses the number, but
  // ignoreLocalization keeps an empty string.
  const std::vector<OptionsCase> cases = {
      {"null", "null", [](const Config& c) { EXPECT_EQ(c.log_level.load(), 2); }},
      {"a string", R"("x")", [](const Config& c) { EXPECT_EQ(c.styling_enabled.load(), 1); }},
      {"an array", R"([{"stylingEnabled":false}])", [](const Config& c) { EXPECT_EQ(c.styling_enabled.load(), 1); }},
      {"flags", R"({"workspaceScanEnabled":true,"stylingEnabled":false,"cosmeticLocIndent":true,"scopeValidationEnabled":true})",
       [](const Config& c) {
         EXPECT_EQ(c.workspace_scan_enabled.load(), 1);
         EXPECT_EQ(c.styling_enabled.load(), 0);
         EXPECT_EQ(c.cosmetic_loc_indent.load(), 1);
         EXPECT_EQ(c.scope_validation_enabled.load(), 1);
       }},
      {"flag as a string", R"({"workspaceScanEnabled":"true"})",
       [](const Config& c) { EXPECT_EQ(c.workspace_scan_enabled.load(), 0); }},
      {"log level trace", R"({"logLevel":"trace"})", [](const Config& c) { EXPECT_EQ(c.log_level.load(), 4); }},
      {"log level WARN", R"({"logLevel":"WARN"})", [](const Config& c) { EXPECT_EQ(c.log_level.load(), 2); }},
      {"log level a number", R"({"logLevel":3})", [](const Config& c) { EXPECT_EQ(c.log_level.load(), 2); }},
      {"empty game path", R"({"gamePath":""})", [](const Config& c) { EXPECT_FALSE(c.game_path()); }},
      {"paths", R"({"gamePath":"/g","modRegistryPath":"/r"})",
       [](const Config& c) {
         EXPECT_EQ(c.game_path(), "/g");
         EXPECT_EQ(c.mod_registry_path(), "/r");
       }},
      {"dependency paths", R"({"dependencyModPaths":["", "/m", null]})",
       [](const Config& c) { EXPECT_EQ(c.dependency_mod_paths(), std::vector<std::string>{"/m"}); }},
      {"ignore files with a number", R"({"ignoreFiles":["common/x", 5]})",
       [](const Config& c) { EXPECT_EQ(c.ignore_files()->size(), 1u); }},
      {"ignore localisation empty string", R"({"ignoreLocalization":[""]})",
       [](const Config& c) { EXPECT_EQ(c.ignore_localization()->size(), 1u); }},
      {"ignore files not an array", R"({"ignoreFiles":"x"})",
       [](const Config& c) { EXPECT_TRUE(c.ignore_files()->empty()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Config config;
    const Json result = initialize(config, Json{{"initializationOptions", Json::parse(c.options)}});
    // The reply is the same for every row, so odd options never make the handshake fail.
    EXPECT_EQ(result, initialize_result());
    c.check(config);
  }
}

TEST(LspConfig, WorkspaceRootFromTheHandshake) {
  namespace fs = std::filesystem;
  // An existing folder is given canonically (links resolved).
  const fs::path real = fs::canonical(fs::temp_directory_path());
  const std::string real_uri = "file://" + real.generic_string();
  struct Case {
    const char* name;
    Json params;
    std::optional<std::string> root;
  };
  // The order is rootUri, then the first workspace folder, then rootPath, and an unusable entry
  // passes the choice on to the next. A folder that does not exist is still accepted, with %20
  // decoded to a space, while a relative path gives no root.
  const Case cases[] = {
      {"root uri", Json{{"rootUri", real_uri}}, real.generic_string()},
      {"root uri with dot segments", Json{{"rootUri", real_uri + "/./"}}, real.generic_string()},
      {"percent-encoded missing folder", Json{{"rootUri", "file:///no/such%20mod"}}, "/no/such mod"},
      {"root uri before folders and path",
       Json{{"rootUri", "file:///a"}, {"workspaceFolders", {{{"uri", "file:///b"}}}}, {"rootPath", "/c"}}, "/a"},
      {"first workspace folder",
       Json{{"rootUri", nullptr}, {"workspaceFolders", {{{"uri", "file:///b"}, {"name", "b"}}, {{"uri", "file:///x"}}}}},
       "/b"},
      {"root path last", Json{{"rootUri", nullptr}, {"workspaceFolders", nullptr}, {"rootPath", "/c"}}, "/c"},
      {"not a file uri falls through", Json{{"rootUri", "untitled:x"}, {"rootPath", "/c"}}, "/c"},
      {"relative root path", Json{{"rootPath", "mod"}}, std::nullopt},
      {"empty folders", Json{{"workspaceFolders", Json::array()}}, std::nullopt},
      {"nothing named", Json{{"rootUri", nullptr}}, std::nullopt},
      {"no object", Json(nullptr), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(workspace_root_from(c.params), c.root) << c.name;
    // The same rows run through initialize as well, to show that the root found is also stored.
    Config config;
    initialize(config, c.params);
    EXPECT_EQ(config.workspace_root(), c.root) << c.name;
  }
}

TEST(LspConfig, WatchedFilesRegistrationOnlyWhenDeclared) {
  const Json watching = {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}};
  struct Case {
    const char* name;
    Json params;
    bool declared;
  };
  // Only a literal true at the full path counts. The number 1, an empty object or an array in
  // place of the capabilities reads as not declared, and none of them makes initialize fail.
  const Case cases[] = {
      {"declared", Json{{"capabilities", {{"workspace", watching}}}}, true},
      {"declared false",
       Json{{"capabilities", {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", false}}}}}}}}, false},
      {"member absent", Json{{"capabilities", {{"workspace", {{"didChangeWatchedFiles", Json::object()}}}}}}, false},
      {"no workspace capabilities", Json{{"capabilities", Json::object()}}, false},
      {"not a boolean",
       Json{{"capabilities", {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", 1}}}}}}}}, false},
      {"capabilities not an object", Json{{"capabilities", Json::array({watching})}}, false},
      {"no object", Json(nullptr), false},
  };
  for (const auto& c : cases) {
    Config config;
    initialize(config, c.params);
    EXPECT_EQ(config.watched_files_registration.load() != 0, c.declared) << c.name;
  }
}

}  // namespace
}  // namespace qmk
