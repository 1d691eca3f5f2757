/*
 * Sends a language server texts whose lines end in "\r" alone and checks that it counts those
 * lines as an editor does, both in the ranges of its findings and in the edits of its fixes. Each
 * test runs a table of cases against one server, and each case has a path of its own so that its
 * diagnostics can be told apart by uri. Opening a document yields its first published list. The
 * fix test hands that list back in a code action request, applies the returned edits locally and
 * compares the whole text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/lsp_client.h"
#include "utils/line_index.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kBom = "\xEF\xBB\xBF";

// Texts whose lines end in a carriage return alone, as editors show them.
class E2eLineEnds : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep runs side by side apart; a folder left behind under
    // the same name is cleared before use.
    root = fs::temp_directory_path() / ("qmk_line_ends_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root);
    fs::create_directories(root / "common/scripted_effects");
    fs::create_directories(root / "localisation/english");
  }
  void TearDown() override { fs::remove_all(root); }

  std::string uri_of(const std::string& relative) {
    // canonical() resolves links in the temporary path and needs the folder to exist, which SetUp
    // sees to. The same form is used for the root in start() and for each document, and open()
    // compares uris as plain strings.
    return "file://" + fs::canonical(root).generic_string() + "/" + relative;
  }

  bool start(LspProcess& server) {
    return server.initialize(nullptr, "file://" + fs::canonical(root).generic_string()) &&
           initialized_and_scanned(server);
  }

  // Opens a document and returns the diagnostics first published for it.
  static json open(LspProcess& server, const std::string& uri, const std::string& text) {
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
    for (;;) {
      const auto message = server.next_message();
      // A json string, not an array, stands for a missing list, so the caller's is_array()
      // assertion fails and prints this text.
      if (!message) return json("no diagnostics published");
      if (message->value("method", "") == "textDocument/publishDiagnostics" && (*message)["params"]["uri"] == uri)
        return (*message)["params"]["diagnostics"];
    }
  }

  // The edits of the code action titled `title`, or null when none is offered.
  static json fix_edits(LspProcess& server, const std::string& uri, const json& diagnostics, const std::string& title) {
    // The range is empty at the start of the document, because the titles asked for are fixes of
    // the whole file; the findings travel in the context.
    const json answer =
        ask(server, "textDocument/codeAction",
            {{"textDocument", {{"uri", uri}}},
             {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
             {"context", {{"diagnostics", diagnostics}}}});
    if (answer.contains("result") && answer["result"].is_array())
      for (const auto& action : answer["result"])
        if (action["title"] == title) return action["edit"]["changes"][uri];
    // Null covers both an answer without a list and a list without the title, so a case that
    // expects no fix accepts either.
    return nullptr;
  }

  fs::path root;
};

// The text with protocol edits applied as an editor applies them.
std::string applied(std::string_view text, const json& edits) {
  struct At {
    std::size_t start, end;
    std::string text;
  };
  std::vector<At> spans;
  for (const auto& e : edits) {
    // Both ends are turned into byte offsets of the unedited text before anything is applied, so
    // one edit's change of length does not shift the next.
    const auto position = [](const json& p) {
      return Position{p["line"].get<std::uint32_t>(), p["character"].get<std::uint32_t>()};
    };
    spans.push_back({position_to_offset(text, position(e["range"]["start"])),
                     position_to_offset(text, position(e["range"]["end"])), e["newText"].get<std::string>()});
  }
  // The stable sort keeps insertions at the same offset in the order of the array, which is the
  // order the protocol gives them.
  std::stable_sort(spans.begin(), spans.end(), [](const At& a, const At& b) { return a.start < b.start; });
  std::string out;
  std::size_t at = 0;
  for (const At& s : spans) {
    // Copies the untouched text between the previous edit and this one. It relies on edits that do
    // not overlap, as the protocol requires.
    out.append(text.substr(at, s.start - at));
    out.append(s.text);
    at = std::max(at, s.end);
  }
  out.append(text.substr(at));
  return out;
}

json range_of(int line, int start, int end) {
  return {{"start", {{"line", line}, {"character", start}}}, {"end", {{"line", line}, {"character", end}}}};
}

struct DiagnosticsCase {
  std::string name;
  std::string file;
  std::string text;
  std::vector<std::string> absent;                          // codes no finding may have
  std::vector<std::pair<std::string, json>> present;        // code and range of a finding there must be
};

TEST_F(E2eLineEnds, FindingsReadLinesEndedByACarriageReturnAlone) {
  const std::vector<DiagnosticsCase> cases = {
      {"localisation_entries", "localisation/english/a_l_english.yml",
       "l_english:\r k1:0 \"plain\"\r k2:0 \"other\"\r",
       {"unescaped_quote", "styling_eof_newline"},
       {{"unnecessary_version", range_of(1, 4, 5)}, {"unnecessary_version", range_of(2, 4, 5)}}},
      {"localisation_entries_after_a_mark", "localisation/english/b_l_english.yml",
       kBom + "l_english:\r k1:0 \"plain\"\r k2:0 \"other\"\r",
       {"unescaped_quote"},
       {{"unnecessary_version", range_of(1, 4, 5)}, {"unnecessary_version", range_of(2, 4, 5)}}},
      {"localisation_inner_quote", "localisation/english/c_l_english.yml", kBom + "l_english:\r a:0 \"x \"y\" z\"\r",
       {},
       {{"unescaped_quote", range_of(1, 8, 9)}, {"unescaped_quote", range_of(1, 10, 11)}}},
      {"localisation_header_after_a_mark", "localisation/english/d_l_english.yml", kBom + "l_englsh:\r k:0 \"v\"\r",
       {},
       {{"unknown_language", range_of(0, 1, 9)}}},
      {"script_comment", "common/scripted_effects/x.txt",
       "my_effect = {\r\t# note\r\tadd_political_power = 1\r}\r",
       {"QMK6000", "QMK6001", "QMK001", "styling_eof_newline", "styling_brace_space"},
       {}},
  };
  LspProcess server({}, root);
  ASSERT_TRUE(start(server)) << server.stderr_text();
  for (const auto& c : cases) {
    const json diagnostics = open(server, uri_of(c.file), c.text);
    ASSERT_TRUE(diagnostics.is_array()) << c.name << ": " << diagnostics.dump();
    for (const auto& d : diagnostics)
      for (const auto& code : c.absent) EXPECT_NE(d.value("code", ""), code) << c.name << ": " << d.dump();
    for (const auto& [code, range] : c.present) {
      // Looks for one finding with both the code and the exact range; further findings do not fail
      // the case.
      const bool found = std::any_of(diagnostics.begin(), diagnostics.end(), [&](const json& d) {
        return d.value("code", "") == code && d["range"] == range;
      });
      EXPECT_TRUE(found) << c.name << ": " << code << " at " << range.dump() << " in " << diagnostics.dump();
    }
  }
}

struct FixCase {
  std::string name;
  std::string file;
  std::string title;
  std::string text;
  std::optional<std::string> after;  // none: the fix is not offered
};

TEST_F(E2eLineEnds, FixesKeepTheLinesAndTheirEnds) {
  // The first case turns two blanks of indent into a tab, drops trailing blanks and spaces out the
  // operators while each "\r" stays. The second gains a missing last line end, which must be "\r"
  // like the others and not "\n". The third has only the quotes that enclose its values, so there
  // is nothing to escape.
  const std::vector<FixCase> cases = {
      {"styling", "common/scripted_effects/a.txt", "Fix all styling issues in this file",
       "a = {\r  b=1  \r}\rc={d}\r", "a = {\r\tb = 1\r}\rc = { d }\r"},
      {"styling_without_a_last_line_end", "common/scripted_effects/b.txt", "Fix all styling issues in this file",
       "a = {\r  b=1\r}", "a = {\r\tb = 1\r}\r"},
      {"no_quote_to_escape", "localisation/english/a_l_english.yml", "Escape all unescaped double quotes in this file",
       "l_english:\r k1:0 \"plain\"\r k2:0 \"other\"\r", std::nullopt},
      {"inner_quotes_escaped", "localisation/english/b_l_english.yml", "Escape all unescaped double quotes in this file",
       kBom + "l_english:\r a:0 \"x \"y\" z\"\r b:0 \"w\"\r",
       kBom + "l_english:\r a:0 \"x \\\"y\\\" z\"\r b:0 \"w\"\r"},
  };
  LspProcess server({}, root);
  ASSERT_TRUE(start(server)) << server.stderr_text();
  for (const auto& c : cases) {
    const std::string uri = uri_of(c.file);
    const json diagnostics = open(server, uri, c.text);
    ASSERT_TRUE(diagnostics.is_array()) << c.name << ": " << diagnostics.dump();
    const json edits = fix_edits(server, uri, diagnostics, c.title);
    if (!c.after) {
      EXPECT_TRUE(edits.is_null()) << c.name << ": " << edits.dump();
      continue;
    }
    ASSERT_TRUE(edits.is_array()) << c.name << ": " << diagnostics.dump();
    EXPECT_EQ(json(applied(c.text, edits)), json(*c.after)) << c.name << ": " << edits.dump();
  }
}

}  // namespace
}  // namespace qmk::test
