/*
 * Checks the findings for localisation files: the byte order mark, the language header, version
 * numbers and duplicate keys. LocRun owns an index and a validation context; a test first fills
 * the index or the open documents and then calls run, which goes through both overloads of the
 * check. Mark and duplicate findings depend on what the index holds, not on the text alone. Two
 * further tests look at the cache of parsed files.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "index/symbol_index.h"
#include "lsp/config.h"
#include "utils/line_index.h"
#include "support/index_fixture.h"
#include "validation/localisation_checks.h"
#include "validation/pipeline.h"

namespace qmk {
namespace {

using test::IndexFixture;

struct LocRun {
  // Must stay ahead of context, whose initializer asks it for the shared index.
  IndexFixture fx;
  ValidationContext context{fx.shared(),
                            std::make_shared<DocumentMap>(),
                            std::make_shared<ParsedScriptMap>(),
                            std::make_shared<ParsedLocMap>(),
                            ValidationSettings{},
                            std::make_shared<const std::vector<std::string>>()};

  std::vector<Diagnostic> run(std::string_view uri, std::string_view text) {
    std::vector<Diagnostic> out;
    run_localisation_checks(context, uri, text, out);
    // The caller's line index gives the same findings.
    std::vector<Diagnostic> shared;
    // Passes through the same context a second time, so every call of run also exercises whatever
    // the first pass left in the cache.
    run_localisation_checks(context, uri, text, LineIndex(text), shared);
    EXPECT_EQ(out, shared);
    return out;
  }
  void add_pair(LocKeyPairSet& set, std::string_view language, std::string_view key) {
    set.insert({SharedStr(language), SharedStr(key)});
  }
  // The published table is const, so the pair goes into a copy that then replaces it. Pairs added
  // earlier are kept.
  void add_pair(SnapshotCell<LocKeyPairTable>& cell, std::string_view language, std::string_view key) {
    LocKeyPairTable next = *cell.load();
    next.insert({SharedStr(language), SharedStr(key)});
    cell.store(std::make_shared<const LocKeyPairTable>(std::move(next)));
  }
};

std::vector<std::string> codes(const std::vector<Diagnostic>& out) {
  std::vector<std::string> c;
  // A finding without a code shows up as "?" instead of being dropped, so the list keeps its
  // length and order.
  for (const Diagnostic& d : out) c.push_back(d.code.value_or("?"));
  return c;
}

const std::string kUri = "file:///mod/localisation/english/a_l_english.yml";
// Has to be the file path of kUri, since the set of files with a bad mark is looked up by path and
// not by URI.
const std::string kPath = "/mod/localisation/english/a_l_english.yml";
// Starts with the three bytes of the UTF-8 mark. The escape ends before the l because l is no hex
// digit. The 0 after the key is what yields unnecessary_version.
const std::string kText = "\xEF\xBB\xBFl_english:\n my_key:0 \"Hello\"\n";

struct BomCase {
  std::string name;
  std::string uri;
  std::string listed;  // path put in the bad-mark set ("" for none)
  std::string text;
  std::vector<std::string> codes;
};

class RulesLocalisationBom : public ::testing::TestWithParam<BomCase> {};

TEST_P(RulesLocalisationBom, Codes) {
  const BomCase& c = GetParam();
  LocRun r;
  // The entry must be in the index before run, which reads it there.
  if (!c.listed.empty()) r.fx.index().bad_bom_files.insert(SharedStr(c.listed));
  EXPECT_EQ(codes(r.run(c.uri, c.text)), c.codes);
}

// The mark finding comes from the list and not from the text: kText has a proper mark, yet a
// listed path still gives QMK6005, ahead of the other findings. The last row needs %20 decoded to
// a space before the lookup.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesLocalisationBom,
    ::testing::Values(BomCase{"good_file", kUri, "", kText, {"unnecessary_version"}},
                      BomCase{"listed_file_first", kUri, kPath, "no header\n", {"QMK6005", "missing_language_header"}},
                      BomCase{"listed_other_file", kUri, "/mod/other.yml", kText, {"unnecessary_version"}},
                      BomCase{"not_a_file_uri", "untitled:a.yml", "", kText, {"unnecessary_version"}},
                      BomCase{"encoded_uri_decoded", "file:///mod/my%20loc/a_l_english.yml", "/mod/my loc/a_l_english.yml",
                              kText, {"QMK6005", "unnecessary_version"}}),
    [](const auto& info) { return info.param.name; });

TEST(RulesLocalisation, BadMarkRecord) {
  LocRun r;
  r.fx.index().bad_bom_files.insert(SharedStr(kPath));
  // The range is one character at the start of the file, whatever the text holds there.
  const auto out = r.run(kUri, kText);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0].severity, DiagnosticSeverity::Error);
  EXPECT_EQ(out[0].range, (Range{{0, 0}, {0, 1}}));
  EXPECT_TRUE(out[0].message.starts_with("Localization file must start with EXACTLY ONE UTF-8 BOM."));
}

TEST(RulesLocalisation, OpenDocumentParsedOnceAndCached) {
  LocRun r;
  // Entering the text among the open documents is what makes its parse eligible for the cache.
  r.context.documents->insert(kUri, kText);
  r.run(kUri, kText);
  auto cached = r.context.parsed_loc_files->get(kUri);
  ASSERT_TRUE(cached && cached->file);
  r.run(kUri, kText);
  // Compares the pointers, not the contents: the same object means that the second run did not
  // parse again.
  EXPECT_EQ(r.context.parsed_loc_files->get(kUri)->file, cached->file);
}

TEST(RulesLocalisation, ClosedDocumentNeverCached) {
  LocRun r;
  r.run(kUri, kText);
  EXPECT_FALSE(r.context.parsed_loc_files->contains(kUri));
}

// Describes one key recorded as a duplicate and the circumstances that may excuse it.
struct DuplicateCase {
  std::string name;
  std::string uri;
  std::string text;
  bool base_game;                    // the pair was read from the game too
  std::string current_file;          // file of the key's current definition ("" for none)
  bool reported;
};

class RulesLocalisationDuplicates : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(RulesLocalisationDuplicates, Reported) {
  const DuplicateCase& c = GetParam();
  LocRun r;
  // Takes the header up to the first colon, "l_english" or "l_klingon", so the recorded pair
  // matches the language the text declares.
  const std::string language = c.text.substr(0, c.text.find(':'));
  r.add_pair(r.fx.index().duplicate_loc_keys, language, "dup_key");
  if (c.base_game) r.add_pair(r.fx.index().duplicate_loc_key_exemptions, language, "dup_key");
  if (!c.current_file.empty()) r.fx.add(IndexKind::LocalisationKey, "dup_key", c.current_file);
  std::vector<std::string> dups;
  // Other findings for the same text are left out, so a row depends on the duplicate check alone.
  for (const Diagnostic& d : r.run(c.uri, c.text))
    if (d.code == "duplicate_loc_key") dups.push_back(d.message);
  if (c.reported)
    EXPECT_EQ(dups, std::vector<std::string>{"Duplicate localization key found: 'dup_key'. The game will only use one "
                                             "of them unless one is in a 'replace' folder."});
  else
    EXPECT_TRUE(dups.empty());
}

const std::string kDupText = "l_english:\n dup_key: \"x\"\n";

// A duplicate is excused when the game has the pair too, when the checked file lies in a replace
// folder, or when the current definition does. A definition in any other folder excuses nothing,
// and an unknown language is still checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, RulesLocalisationDuplicates,
    ::testing::Values(
        DuplicateCase{"mod_duplicate", kUri, kDupText, false, "", true},
        DuplicateCase{"also_in_game", kUri, kDupText, true, "", false},
        DuplicateCase{"file_in_replace", "file:///mod/localisation/replace/a_l_english.yml", kDupText, false, "", false},
        DuplicateCase{"current_in_replace", kUri, kDupText, false, "/mod/localisation/replace/b.yml", false},
        DuplicateCase{"current_elsewhere", kUri, kDupText, false, "/mod/localisation/b.yml", true},
        DuplicateCase{"unsupported_language_header", kUri, "l_klingon:\n dup_key: \"x\"\n", false, "", true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qmk
