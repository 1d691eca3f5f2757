/*
 * Checks how document texts are stored, parsed and cached, and the file helpers around that: when
 * a cached parse still fits the stored text, which lookups fill the cache, how a path is sorted
 * into script, localisation or map data, and how files are read, checked for byte order marks and
 * linked. The tests that need a backend fill its stores directly and then call the lookup
 * functions. The others are mostly tables of inputs with the expected answer. Cache hits are
 * recognised by pointer equality, since a new parse of the same text would be another object.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lsp/document_jobs.h"
#include "lsp/document_kind.h"
#include "features/links/document_links.h"
#include "index/document_maps.h"
#include "lsp/document_store.h"
#include "lsp_documents_harness.h"
#include "parser/parser.h"
#include "support/paths.h"
#include "utils/uri.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;

// The UTF-8 byte order mark, three bytes long.
const std::string kBom = "\xEF\xBB\xBF";

// The parse drops one leading mark, so the check has to drop one from the stored text too. With
// two marks stored and one parsed, the stored text still starts with a mark while the parse holds
// plain "a = b", so the parse is stale.
TEST(LspDocumentsStore, StalenessTestComparesTheTextWithoutOneMark) {
  struct Case {
    const char* name;
    std::string parsed;  // the text the cached parse was made from
    std::string stored;  // the text in the store now
    bool current;
  };
  const Case cases[] = {
      {"same text", "a = b\n", "a = b\n", true},
      {"mark on the stored text only", "a = b", kBom + "a = b", true},
      {"mark on both", kBom + "a = b", kBom + "a = b", true},
      {"two marks, the second kept by the parse", kBom + kBom + "a = b", kBom + kBom + "a = b", true},
      {"two marks stored, one parsed", kBom + "a = b", kBom + kBom + "a = b", false},
      {"same length, other bytes", "a = b", "a = c", false},
      {"longer text", "a = b", "a = bb", false},
      {"a lone mark is stripped", kBom, kBom, true},
      {"a two-byte text has no mark to strip", "\xC3\xA9", "\xC3\xA9", true},
      {"empty", "", "", true},
  };
  for (const auto& c : cases) {
    const ParsedFile parsed = parse_script(c.parsed);
    EXPECT_EQ(parse_is_current(parsed, c.stored), c.current) << c.name;
  }
}

// GoogleTest builds a new fixture object for each test, so a backend filled by one test is not
// seen by the next.
class LspDocumentsStoreOps : public ::testing::Test, protected BackendHarness {};

TEST_F(LspDocumentsStoreOps, GetOrParseDocumentParsesOnceAndKeepsTheOldParseAfterAChange) {
  const std::string uri = "file:///mod/events/a.txt";
  EXPECT_FALSE(get_or_parse_document(backend, uri)) << "not open, nothing cached";

  backend.documents->insert(uri, "a = { b = c }\n");
  auto first = get_or_parse_document(backend, uri);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->first->text_view(), "a = { b = c }\n");
  ASSERT_TRUE(backend.parsed_scripts->get(uri));
  EXPECT_EQ(backend.parsed_scripts->get(uri)->first, first->first) << "the parse was cached";

  // Writes only to the store; the cached parse of the earlier text stays where it is.
  backend.documents->insert(uri, "a = {\n");
  auto again = get_or_parse_document(backend, uri);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->first, first->first) << "the cached parse is used without looking at the text";

  // Unlike the lookup above, this one holds the cached parse against the stored text and replaces
  // it when they differ.
  auto fresh = parse_document_cached(backend, uri);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->first->text_view(), "a = {\n");
  // The text "a = {" lacks its closing brace, which sets the flag and gives exactly one error in
  // the list beside the tree.
  EXPECT_TRUE(fresh->first->unclosed);
  EXPECT_EQ(fresh->second.size(), 1u);
  EXPECT_EQ(backend.parsed_scripts->get(uri)->first, fresh->first) << "the stale parse was replaced";

  auto reused = parse_document_cached(backend, uri);
  ASSERT_TRUE(reused);
  EXPECT_EQ(reused->first, fresh->first) << "a current parse is not parsed again";
}

TEST_F(LspDocumentsStoreOps, ParseDocumentCachedNeedsAnOpenDocument) {
  const std::string uri = "file:///mod/a.txt";
  // The parse is put into the cache by hand while the store stays empty, which separates the two
  // lookups: one needs the stored text, the other is content with the cache.
  backend.parsed_scripts->insert(uri, parse_script_job("a = b"));
  EXPECT_FALSE(parse_document_cached(backend, uri));
  EXPECT_TRUE(get_or_parse_document(backend, uri)) << "the cache alone serves the synchronous lookup";
}

TEST_F(LspDocumentsStoreOps, LocDocumentIsCachedOnlyWhenOpenWithThatText) {
  const std::string uri = "file:///mod/localisation/a_l_english.yml";
  const DocumentText text = std::make_shared<const std::string>("l_english:\n a:0 \"A\"\n");
  // The document is not in the store yet, so each call gives a parse of its own and the cache
  // stays empty.
  auto one = get_or_parse_loc_document(backend, uri, text, "a_l_english.yml");
  auto two = get_or_parse_loc_document(backend, uri, text, "a_l_english.yml");
  ASSERT_TRUE(one && two);
  EXPECT_NE(one, two) << "a closed document is parsed on every call";
  EXPECT_TRUE(backend.parsed_loc_files->empty());
  EXPECT_EQ(one->language, "l_english");
  ASSERT_EQ(one->entries.size(), 1u);
  // The name passed to the call ends up as the file of each entry, here of the only one.
  EXPECT_EQ(one->entries.begin()->second.file.view(), "a_l_english.yml");

  // The same shared text goes into the store, so from here on the lookup may cache a parse made
  // from it.
  backend.documents->insert(uri, text);
  auto cached = get_or_parse_loc_document(backend, uri, text, "x");
  EXPECT_EQ(get_or_parse_loc_document(backend, uri, text, "x"), cached);
  // Another text (a request's older state) is parsed for itself, not cached.
  const auto other = std::make_shared<const std::string>("l_english:\n b:0 \"B\"\n");
  auto of_other = get_or_parse_loc_document(backend, uri, other, "x");
  EXPECT_NE(of_other, cached);
  EXPECT_TRUE(of_other->entries.contains(std::string_view("b")));
  // The parse of the other text did not push out the one that belongs to the stored text.
  EXPECT_EQ(get_or_parse_loc_document(backend, uri, text, "x"), cached);

  // Puts an empty parse in place for the stored text. The next lookup returns it as it is; had it
  // parsed the text again, entry "a" would be back.
  store_loc_document(backend, uri, text, empty_loc_parse());
  auto replaced = get_or_parse_loc_document(backend, uri, text, "x");
  EXPECT_NE(replaced, cached);
  EXPECT_TRUE(replaced->entries.empty());
}

TEST(LspDocumentsStore, MapDataFiles) {
  MapConfig defaults;
  // The two names count as map data only under this configuration: links.txt is accepted with it
  // and refused with the defaults.
  MapConfig custom{"provinces.CSV", "links.txt"};
  struct Case {
    std::string path;
    const MapConfig* config;
    bool map_data;
  };
  // Names are compared with their case: Railways.txt is not railways.txt, and .CSV does not pass
  // as .csv, so provinces.CSV is accepted only because the custom configuration names it exactly.
  // A relative map/railways.txt is refused, while a bare adjacency_rules.txt is accepted.
  const Case cases[] = {
      {R"(C:\mod\map\railways.txt)", &defaults, true},
      {"file:///mod/map/supply_nodes.txt", &defaults, true},
      {"map/railways.txt", &defaults, false},
      // Only a file of that very name holds adjacency rules.
      {"/mod/map/my_adjacency_rules.txt", &defaults, false},
      {"/mod/common/scripted_effects/my_adjacency_rules.txt", &defaults, false},
      {"/mod/map/adjacency_rules.txt", &defaults, true},
      {R"(C:\mod\map\adjacency_rules.txt)", &defaults, true},
      {"adjacency_rules.txt", &defaults, true},
      {"/mod/map/definition.CSV", &defaults, false},
      {"/mod/map/provinces.CSV", &custom, true},
      {"/mod/anything.csv", &defaults, true},
      {".csv", &defaults, true},
      {"/mod/map/links.txt", &custom, true},
      {"/mod/map/links.txt", &defaults, false},
      {"/mod/common/ideas/a.txt", &defaults, false},
      {"/mod/map/Railways.txt", &defaults, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_map_data_file(c.path, *c.config), c.map_data) << c.path;
}

TEST_F(LspDocumentsStoreOps, DocumentKindUsesTheMapConfigurationOfTheDocumentsRoot) {
  const fs::path root = fixtures_dir() / "documents" / "custom_map_mod";
  const std::string table = *path_to_uri((root / "map" / "provinces_table.txt").string());
  const std::string script = *path_to_uri((root / "events" / "a.txt").string());

  EXPECT_EQ(document_kind(backend, table), DocumentKind::Script) << "no roots: the defaults of \".\"";
  // The first root does not contain the document, so the configuration has to come from the
  // second. That root is given in canonical form, with links resolved.
  backend.scan_roots.store(std::make_shared<const std::vector<std::string>>(
      std::vector<std::string>{"/elsewhere/game", fs::canonical(root).string()}));
  EXPECT_EQ(map_config_for_path(backend, table).definitions, "provinces_table.txt");
  EXPECT_EQ(document_kind(backend, table), DocumentKind::MapData);
  EXPECT_EQ(document_kind(backend, script), DocumentKind::Script);
  EXPECT_EQ(document_kind(backend, "file:///x/a_l_english.yml"), DocumentKind::Localisation);
  // The case of the .yml extension does not matter here, unlike that of .csv in the map data
  // check.
  EXPECT_EQ(document_kind(backend, "file:///x/a_l_english.YML"), DocumentKind::Localisation);
  EXPECT_EQ(document_kind(backend, "file:///x/map/unitstacks.txt"), DocumentKind::MapData);
}

TEST(LspDocumentsStore, BadByteOrderMarks) {
  // The process id keeps test processes that run side by side out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("qmk_bom_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* name;
    std::string bytes;
    bool bad;
  };
  // A good file starts with exactly one mark, so an empty file and one without a mark are both
  // bad. The last case is five bytes long, one less than two marks, so it covers a file too short
  // to hold a second one.
  const Case cases[] = {
      {"empty", "", true},
      {"no mark", "l_english:\n", true},
      {"one mark alone", kBom, false},
      {"one mark", kBom + "l_english:\n", false},
      {"two marks", kBom + kBom, true},
      {"two marks and text", kBom + kBom + "l_english:\n", true},
      {"mark and five bytes", kBom + "ab", false},
  };
  for (const auto& c : cases) {
    const fs::path file = dir / "a.yml";
    // The temporary stream closes at the end of the statement, so the bytes are written before the
    // check opens the file. Each case truncates what the one before it left.
    std::ofstream(file, std::ios::binary) << c.bytes;
    EXPECT_EQ(has_bad_bom(file.string()), c.bad) << c.name;
  }
  // A file that cannot be read is not reported as bad, and neither is an empty path.
  EXPECT_FALSE(has_bad_bom((dir / "missing.yml").string()));
  EXPECT_FALSE(has_bad_bom(""));
  fs::remove_all(dir);
}

TEST(LspDocumentsStore, ByteOrderMarkCheckOfSpecialAndHugeFiles) {
  const fs::path dir = fs::temp_directory_path() / ("qmk_bom_special_" + std::to_string(::getpid()));
  // A leftover pipe from an earlier run with the same process id would make mkfifo fail.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // A plain blocking open of a pipe that has no writer would hang the test, and reading /dev/zero
  // to its end would never finish. Both must be answered without that.
  ASSERT_EQ(::mkfifo((dir / "pipe.yml").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero.yml");
  // Past the read limit: the mark is still checked from the first bytes.
  auto sparse = [&](const char* name, const std::string& head) {
    std::ofstream(dir / name, std::ios::binary) << head;
    // Extends the file with zero bytes to 65 MiB, so only the few bytes of the head are written by
    // hand.
    fs::resize_file(dir / name, (std::uintmax_t{65} << 20));
  };
  sparse("one_mark.yml", kBom);
  sparse("two_marks.yml", kBom + kBom);
  sparse("no_mark.yml", "l_english:");
  struct Case {
    const char* name;
    bool bad;
  };
  const Case cases[] = {
      {"pipe.yml", false}, {"zero.yml", false}, {"one_mark.yml", false}, {"two_marks.yml", true}, {"no_mark.yml", true},
  };
  for (const auto& c : cases) EXPECT_EQ(has_bad_bom((dir / c.name).string()), c.bad) << c.name;
  EXPECT_FALSE(read_file_job((dir / "pipe.yml").string()));
  EXPECT_FALSE(read_file_job((dir / "zero.yml").string()));
  EXPECT_FALSE(read_file_job((dir / "one_mark.yml").string())) << "over the size limit";
  fs::remove_all(dir);
}

TEST(LspDocumentsStore, ReadFileJobGivesTextAndCanonicalUri) {
  const fs::path file = fixtures_dir() / "documents" / "unclosed_block.txt";
  // The extra "." makes the path differ from its canonical form, so the test can tell whether the
  // URI was built from the resolved path.
  auto read = read_file_job((file.parent_path() / "." / file.filename()).string());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->text, read_file(file));
  EXPECT_EQ(read->uri, *path_to_uri(fs::canonical(file).string()));
  EXPECT_FALSE(read_file_job((file.parent_path() / "missing.txt").string()));
}

TEST(LspDocumentsStore, MarkdownLinks) {
  // The target is the file URI of the path (a drive keeps its letter); the
  // text shows the path, its backslashes escaped so they show as written.
  EXPECT_EQ(markdown_file_link(R"(C:\no\such\file.txt)"), R"([C:\\no\\such\\file.txt](file:///C%3A/no/such/file.txt))");
  const fs::path file = fixtures_dir() / "documents" / "unclosed_block.txt";
  const std::string odd = (file.parent_path() / "." / file.filename()).string();
  // The label keeps the path as it was given, with its "."; the target is the canonical path,
  // since this file exists.
  EXPECT_EQ(markdown_file_link(odd), "[" + odd + "](" + *path_to_uri(fs::canonical(file).string()) + ")");
  // Square brackets are escaped in the label, where they would end it, and percent-encoded in the
  // target, as is the space.
  EXPECT_EQ(markdown_file_link("/no/my mod/[x].txt"), R"([/no/my mod/\[x\].txt](file:///no/my%20mod/%5Bx%5D.txt))");

  EXPECT_TRUE(event_target_file_links({}).empty());
  // The first two records are equal and still give two links, so repeats are kept. The third
  // leaves is_global unset and counts as local.
  std::vector<EventTargetRecord> records(3);
  records[0].file = SharedStr("/no/a.txt");
  records[0].is_global = true;
  records[1].file = SharedStr("/no/a.txt");
  records[1].is_global = true;
  records[2].file = SharedStr("/no/b.txt");
  EXPECT_EQ(event_target_file_links(records),
            (std::vector<std::string>{"[/no/a.txt](file:///no/a.txt) (Global)", "[/no/a.txt](file:///no/a.txt) (Global)",
                                      "[/no/b.txt](file:///no/b.txt) (Local)"}));
}

TEST(LspDocumentsStore, EmptyParsesHoldNothing) {
  // Both the tree and its text are real objects and not null, so callers can read an empty parse
  // like any other.
  const auto script = empty_script_parse();
  ASSERT_TRUE(script.first);
  EXPECT_TRUE(script.first->items.empty());
  ASSERT_TRUE(script.first->text);
  EXPECT_TRUE(script.first->text->empty());
  EXPECT_FALSE(script.first->unclosed);
  EXPECT_TRUE(script.second.empty());
  const auto loc = empty_loc_parse();
  EXPECT_TRUE(loc.findings.empty() && loc.entries.empty() && !loc.language);
}

TEST(LspDocumentsStore, ParseDocumentJobChoosesByTheFlag) {
  auto loc = parse_document_job("l_english:\n k:0 \"v\"\n", std::string("/m/a.yml"), true);
  ASSERT_TRUE(std::holds_alternative<LocFile>(loc));
  EXPECT_EQ(std::get<LocFile>(loc).entries.begin()->second.file.view(), "/m/a.yml");
  // A script needs no file name, so none is given; the flag alone chooses which kind of parse
  // comes back.
  auto script = parse_document_job("a = {", std::nullopt, false);
  ASSERT_TRUE(std::holds_alternative<ScriptParse>(script));
  EXPECT_TRUE(std::get<ScriptParse>(script).first->unclosed);
  // The second half of the pair repeats the errors held by the tree.
  EXPECT_EQ(std::get<ScriptParse>(script).second, std::get<ScriptParse>(script).first->errors);
}

}  // namespace
}  // namespace qmk::test
