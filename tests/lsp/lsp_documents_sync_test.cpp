/*
 * Runs the open, change, save and close handlers against a backend and checks what they leave in
 * the stores, the parse caches, the symbol index and the published messages. Open and change store
 * the text first and then parse and validate it; a change waits on the timer between the two. With
 * the harness's own timer that work is done when the handler returns, while a GateTimer holds the
 * pause so that the state in between can be examined. Later tests hand validate_document their own
 * check functions to bring about failures, timeouts and answers that come too late. Where
 * pending_tasks is checked, it must be back at zero once the work is through.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "index/document_maps.h"
#include "lsp/document_revisions.h"
#include "lsp/handler.h"
#include "lsp/hover_handler.h"
#include "lsp/router.h"
#include "lsp/text_document_sync.h"
#include "lsp/validation_scheduler.h"
#include "lsp_documents_harness.h"
#include "support/temp_tree.h"
#include "utils/uri.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class LspDocumentsSync : public ::testing::Test, protected BackendHarness {
 protected:
  // Copies the stored text so that it can be compared with a literal; a document that is not open
  // gives nullopt and not an empty string.
  std::optional<std::string> stored_text(const std::string& uri) {
    if (auto text = backend.documents->get(uri)) return *text;
    return std::nullopt;
  }
  // Holds everything published since the test began, so tests compare counts with an earlier count
  // and read the newest message from the back.
  std::vector<Json> published() { return sink.params_of("textDocument/publishDiagnostics"); }
  std::vector<std::string> logs() {
    std::vector<std::string> out;
    for (auto& p : sink.params_of("window/logMessage")) out.push_back(p["message"]);
    return out;
  }
};

TEST_F(LspDocumentsSync, OpenStoresParsesAndValidatesEachKind) {
  struct Case {
    std::string uri;
    bool script_parse;
    bool loc_parse;
  };
  // Each case opens the same text, so the expected cache follows from the URI alone. Map data goes
  // into neither parse cache, and an untitled document, which has no file path, is taken as a
  // script.
  const Case cases[] = {
      {"file:///mod/events/a.txt", true, false},
      {"file:///mod/localisation/a_l_english.yml", false, true},
      {"file:///mod/map/railways.txt", false, false},
      {"file:///mod/map/definition.csv", false, false},
      {"untitled:Untitled-1", true, false},
  };
  for (const auto& c : cases) {
    did_open(backend, {c.uri, "l_english:\n a = {\n"});
    EXPECT_EQ(stored_text(c.uri), "l_english:\n a = {\n") << c.uri;
    EXPECT_EQ(backend.parsed_scripts->contains(c.uri), c.script_parse) << c.uri;
    EXPECT_EQ(backend.parsed_loc_files->contains(c.uri), c.loc_parse) << c.uri;
    const auto p = published();
    ASSERT_FALSE(p.empty()) << c.uri;
    EXPECT_EQ(p.back()["uri"], c.uri) << "every kind is validated";
  }
  // One publication for each of the five opens, with no extra ones from revalidation.
  EXPECT_EQ(published().size(), std::size(cases));
  EXPECT_EQ(backend.pending_tasks.load(), 0u);
}

// A file holds adjacency rules only when it is named adjacency_rules.txt; the
// handlers never parse such a file, so the hover parses the newest text
// itself instead of answering from the parse of an older one.
TEST_F(LspDocumentsSync, AdjacencyRulesEditedTwiceHoverTheirNewestText) {
  struct Case {
    std::string uri;
    // Whether the changes themselves leave a parse of the newest text in the cache.
    bool changes_parsed;
  };
  const Case cases[] = {
      {"file:///mod/map/adjacency_rules.txt", false},
      {"file:///mod/common/scripted_effects/my_adjacency_rules.txt", true},
      {"file:///mod/map/my_adjacency_rules.txt", true},
  };
  for (const Case& c : cases) {
    did_open(backend, {c.uri, "a = yes\n"});
    // This hover may leave a parse of the first text behind, which is the older parse that later
    // hovers must not answer from.
    ASSERT_TRUE(compute_hover(backend, c.uri, Position{0, 0})) << c.uri;
    EXPECT_FALSE(compute_hover(backend, c.uri, Position{1, 3})) << c.uri;

    // Two changes follow each other, so a parse kept from the open would be two texts behind.
    did_change(backend, {c.uri, {{std::nullopt, "a = no\n"}}});
    const std::string newest = "a = yes\nadd_political_power = 1\n";
    did_change(backend, {c.uri, {{std::nullopt, newest}}});
    const auto cached = backend.parsed_scripts->get(c.uri);
    // The cache may also hold nothing here, so the pointer is tested before the text is read.
    EXPECT_EQ(cached && cached->first->text_view() == newest, c.changes_parsed) << c.uri;

    const auto answer = compute_hover(backend, c.uri, Position{1, 3});
    ASSERT_TRUE(answer) << c.uri << ": hovered an older text";
    EXPECT_NE(answer->markdown.find("add_political_power"), std::string::npos) << answer->markdown;
    EXPECT_EQ(backend.parsed_scripts->get(c.uri)->first->text_view(), newest) << "the hover's parse is kept";
  }
}

TEST_F(LspDocumentsSync, OpeningALocalisationFileWithTwoMarksRecordsIt) {
  const fs::path dir = fs::temp_directory_path() / ("qmk_open_bom_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "a_l_english.yml";
  // The marks are only in the file on disk; the text sent with the open has none. The entry can
  // therefore come only from reading the file.
  std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF\xEF\xBB\xBFl_english:\n";
  const std::string uri = *path_to_uri(file.string());

  did_open(backend, {uri, "l_english:\n"});
  // The set is keyed by file path, not by URI.
  EXPECT_TRUE(backend.symbol_index->bad_bom_files.contains(file.string()));

  // The file on disk now has the one mark it should have, yet opening it again leaves the old
  // entry in place.
  std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBFl_english:\n";
  did_open(backend, {uri, "l_english:\n"});
  EXPECT_TRUE(backend.symbol_index->bad_bom_files.contains(file.string())) << "open never removes an entry";
  fs::remove_all(dir);
}

TEST_F(LspDocumentsSync, ChangesWithinThePauseGiveOneParseAndOneValidation) {
  auto gate = std::make_shared<GateTimer>();
  // The gate has to be in place before the first change, since a pause is started on the timer
  // that is set at that moment.
  run_time->timer = gate;
  const std::string uri = "file:///mod/events/a.txt";
  did_open(backend, {uri, "a = b\n"});
  // Holding the pointer keeps this tree alive, so a later parse cannot get the same address and
  // look like it.
  const auto open_parse = backend.parsed_scripts->get(uri)->first;
  ASSERT_EQ(published().size(), 1u);

  did_change(backend, {uri, {{std::nullopt, "a = {\n"}}});
  EXPECT_EQ(stored_text(uri), "a = {\n") << "the text is stored before the pause";
  EXPECT_EQ(gate->waiting(), 1u) << "the handler returned, its pause waits on the timer";
  EXPECT_EQ(backend.pending_tasks.load(), 1u) << "a paused change is pending work";

  did_change(backend, {uri, {{std::nullopt, "a = { b = c }\n"}}});
  EXPECT_EQ(gate->waiting(), 1u) << "the newer change cancels the older pause";
  EXPECT_EQ(backend.pending_tasks.load(), 1u) << "the cancelled change no longer counts";
  EXPECT_EQ(backend.parsed_scripts->get(uri)->first, open_parse) << "the cancelled change parsed nothing";

  // Opening the gate lets the waiting change run on, and its parse and validation are finished by
  // the time the call returns.
  gate->open();
  EXPECT_EQ(backend.parsed_scripts->get(uri)->first->text_view(), "a = { b = c }\n");
  EXPECT_EQ(published().size(), 2u) << "one validation for the burst";
  EXPECT_EQ(backend.pending_tasks.load(), 0u);
}

// One copy of each version's text, shared by the store and the parse; once a
// change is through, nothing keeps the older tree.
TEST_F(LspDocumentsSync, OneTextPerVersionAndNoOlderTreeKept) {
  auto gate = std::make_shared<GateTimer>();
  run_time->timer = gate;
  const std::string uri = "file:///mod/events/a.txt";
  did_open(backend, {uri, "a = b\n"});
  // A weak pointer watches the tree without keeping it alive, so expired() tells whether something
  // else still holds it.
  std::weak_ptr<const ParsedFile> old_tree = backend.parsed_scripts->get(uri)->first;
  // Compares the pointers and not the characters: the tree and the store must share one string.
  EXPECT_EQ(old_tree.lock()->text, backend.documents->get(uri)) << "open: the parse shares the stored text";

  did_change(backend, {uri, {{std::nullopt, "a = c\n"}}});
  const auto newer_text = backend.documents->get(uri);
  EXPECT_FALSE(old_tree.expired()) << "requests during the pause still get the older parse";
  gate->open();
  // The new parse has replaced the old one in the cache, and nothing the change used while waiting
  // may still hold the older tree.
  EXPECT_TRUE(old_tree.expired());
  const auto tree = backend.parsed_scripts->get(uri)->first;
  EXPECT_EQ(tree->text, newer_text) << "change: the parse shares the stored text";
  EXPECT_EQ(tree->text_view(), "a = c\n");
}

TEST_F(LspDocumentsSync, ClosingDuringThePauseStopsTheChange) {
  auto gate = std::make_shared<GateTimer>();
  run_time->timer = gate;
  const std::string uri = "file:///mod/events/a.txt";
  did_open(backend, {uri, "a = b\n"});
  ASSERT_EQ(published().size(), 1u);
  did_change(backend, {uri, {{std::nullopt, "a = {\n"}}});
  ASSERT_EQ(gate->waiting(), 1u);
  did_close(backend, {uri});
  // The close cancels the paused change at once and does not leave it to find the document gone
  // later.
  EXPECT_EQ(gate->waiting(), 0u);
  // With nothing left waiting, opening the gate must bring back neither the text nor its parse.
  gate->open();
  EXPECT_FALSE(backend.documents->contains(uri));
  EXPECT_FALSE(backend.parsed_scripts->contains(uri));
  EXPECT_FALSE(backend.pending_validations.contains(uri));
  EXPECT_EQ(published().size(), 1u) << "only the open published";
  EXPECT_EQ(backend.pending_tasks.load(), 0u);
}

// A request writes the changes of its state still in their pause to the
// index: its state's text, even when a later change replaced it, and not a
// text sent after its state. The write after the pause still checks the
// other open documents when the early write changed the file's names.
TEST_F(LspDocumentsSync, ARequestWritesTheChangesOfItsStateStillInTheirPause) {
  auto gate = std::make_shared<GateTimer>();
  run_time->timer = gate;
  const std::string a = "file:///mod/common/scripted_effects/a.txt";
  const std::string b = "file:///mod/common/scripted_effects/b.txt";
  // A reference into the index, so each count below shows it as it stands at that moment.
  const auto& effects = backend.symbol_index->scripted_effects;
  // Document a uses b_effect before b defines it, so what is found in a depends on the names in b.
  did_open(backend, {a, "a_effect = { b_effect = yes }\n"});
  did_open(backend, {b, "old_effect = { }\n"});
  // The opens may publish more than once per document, so later counts are taken relative to this
  // one.
  const std::size_t opened = published().size();

  did_change(backend, {b, {{std::nullopt, "b_effect = { }\n"}}});
  // Taken between the two changes, so this state holds the b_effect text while the store moves on
  // to later_effect.
  const auto state = take_sent_state(backend);
  did_change(backend, {b, {{std::nullopt, "later_effect = { }\n"}}});
  index_paused_changes(backend, *state);
  EXPECT_EQ(effects.layer_count("b_effect"), 1u) << "the state's text, though a later change replaced it";
  EXPECT_EQ(effects.layer_count("later_effect"), 0u) << "a text the state does not hold";
  // The second change arrived after this state was taken, and the caller can tell.
  EXPECT_TRUE(changed_after(backend, *state, b));

  // A new state, taken after the second change, holds the text that is in the store now.
  const auto now = take_sent_state(backend);
  index_paused_changes(backend, *now);
  EXPECT_EQ(effects.layer_count("later_effect"), 1u);
  // Writing a file's text replaces its earlier names: b_effect from the first write and old_effect
  // from the open are both gone.
  EXPECT_EQ(effects.layer_count("b_effect"), 0u);
  EXPECT_EQ(effects.layer_count("old_effect"), 0u);
  EXPECT_FALSE(changed_after(backend, *now, b)) << "its own write is no later message";
  EXPECT_EQ(published().size(), opened) << "the checks wait for the pause";
  // A second call for the same state must not add the definitions again; the count would then be
  // 2.
  index_paused_changes(backend, *now);
  EXPECT_EQ(effects.layer_count("later_effect"), 1u) << "written once";

  gate->open();
  EXPECT_EQ(effects.layer_count("later_effect"), 1u);
  EXPECT_EQ(published().size(), opened + 2) << "the changed document, and the other one for the names";
  EXPECT_EQ(backend.pending_tasks.load(), 0u);
}

TEST_F(LspDocumentsSync, ChangeOfADocumentNotOpenIsIgnoredWithALogLine) {
  const std::string uri = "file:///mod/events/new.txt";
  const std::string closed = "file:///mod/events/closed.txt";
  // The second case was open once, so it also shows that closing leaves nothing behind that would
  // let a later change through.
  did_open(backend, {closed, "a = b\n"});
  did_close(backend, {closed});
  // Counted after the open and close, which leaves only publications caused by the ignored changes
  // to be found.
  const auto before = published().size();
  for (const auto& u : {uri, closed}) {
    SCOPED_TRACE(u);
    did_change(backend, {u, {{std::nullopt, "a = b\n"}}});
    EXPECT_FALSE(backend.documents->contains(u));
    EXPECT_FALSE(backend.parsed_scripts->contains(u));
    EXPECT_FALSE(backend.pending_validations.contains(u));
    ASSERT_FALSE(logs().empty());
    EXPECT_EQ(logs().back(), "[WARN] didChange for a document that is not open ignored: " + u);
  }
  EXPECT_EQ(published().size(), before);
  EXPECT_EQ(backend.pending_tasks.load(), 0u);
}

TEST_F(LspDocumentsSync, ChangeOfALocalisationDocumentReplacesItsParse) {
  const std::string uri = "file:///mod/localisation/a_l_english.yml";
  did_open(backend, {uri, "l_english:\n a:0 \"A\"\n"});
  // Keeps the first parse alive, so the inequality below cannot be upset by a reused address.
  const auto before = backend.parsed_loc_files->get(uri)->file;
  did_change(backend, {uri, {{std::nullopt, "l_english:\n a:0 \"A\"\n b:0 \"B\"\n"}}});
  const auto after = backend.parsed_loc_files->get(uri)->file;
  EXPECT_NE(before, after);
  EXPECT_EQ(after->entries.size(), 2u);
  // The entries carry the file path taken from the URI, without its scheme.
  EXPECT_EQ(after->entries.begin()->second.file.view(), "/mod/localisation/a_l_english.yml");
}

TEST_F(LspDocumentsSync, ChangeWithoutContentChangesDoesNothing) {
  const std::string uri = "file:///mod/events/a.txt";
  did_open(backend, {uri, "a = b\n"});
  // Goes through the reader, so an empty contentChanges array is checked from the JSON form down
  // to the handler. Neither a new text nor a pending validation may come of it.
  did_change(backend, read_did_change(Json::parse(R"({"textDocument":{"uri":"file:///mod/events/a.txt","version":2},
                                                       "contentChanges":[]})")));
  EXPECT_EQ(stored_text(uri), "a = b\n");
  EXPECT_FALSE(backend.pending_validations.contains(uri));
  EXPECT_EQ(published().size(), 1u);
  EXPECT_EQ(backend.pending_tasks.load(), 0u);
}

TEST_F(LspDocumentsSync, SaveUsesTheNotifiedOrTheStoredTextAndNeverStoresIt) {
  const std::string uri = "file:///mod/events/a.txt";
  // No text came with the save and none is stored, so there is nothing to validate.
  did_save(backend, {uri, std::nullopt});
  EXPECT_TRUE(published().empty()) << "a save without text of an unknown document does nothing";
  EXPECT_FALSE(backend.documents->contains(uri));

  did_open(backend, {uri, "a = b\n"});
  did_save(backend, {uri, std::nullopt});
  EXPECT_EQ(backend.parsed_scripts->get(uri)->first->text_view(), "a = b\n");
  // One publication from the open and one from the save, though the text did not change between
  // them.
  EXPECT_EQ(published().size(), 2u);

  // The saved text is malformed on purpose. If it were the text validated, the last publication
  // would list an error.
  did_save(backend, {uri, std::string("c = {\n")});
  EXPECT_EQ(stored_text(uri), "a = b\n") << "the saved text does not replace the stored one";
  const auto p = published();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_TRUE(p.back()["diagnostics"].empty()) << "the stored, well-formed text is what is validated";
  EXPECT_EQ(backend.pending_tasks.load(), 0u);
}

TEST_F(LspDocumentsSync, CloseRemovesTheDocumentAndPublishesNothing) {
  const std::string yml = "file:///mod/localisation/a_l_english.yml";
  const std::string txt = "file:///mod/events/a.txt";
  did_open(backend, {yml, "l_english:\n"});
  did_open(backend, {txt, "a = {\n"});
  // The change makes this document pass through a validation before it closes, so the close has an
  // entry to clear if one was left.
  did_change(backend, {txt, {{std::nullopt, "a = b\n"}}});
  const auto before = published().size();
  // Both caches are checked for both documents, whichever of them the kind of document uses.
  for (const auto& uri : {yml, txt}) {
    did_close(backend, {uri});
    EXPECT_FALSE(backend.documents->contains(uri));
    EXPECT_FALSE(backend.parsed_scripts->contains(uri));
    EXPECT_FALSE(backend.parsed_loc_files->contains(uri));
    EXPECT_FALSE(backend.pending_validations.contains(uri));
  }
  EXPECT_EQ(published().size(), before);
}

// A file named through a folder link and by its own path is one file: one
// key, one set of definitions, whichever spelling was saved last.
TEST_F(LspDocumentsSync, TwoSpellingsOfOneFileShareItsKey) {
  TempTree tree;
  tree.write("real/common/scripted_effects/e.txt", "disk_effect = { }\n");
  fs::create_directory_symlink(tree.path("real"), tree.path("link"));
  // The key is the path with the folder link resolved, so the linked spelling has to arrive at the
  // path under "real".
  const std::string key = tree.key() + "/real/common/scripted_effects/e.txt";
  const std::string real = "file://" + key;
  const std::string linked = "file://" + tree.key() + "/link/common/scripted_effects/e.txt";
  backend.scan_roots.store(std::make_shared<const std::vector<std::string>>(std::vector<std::string>{tree.key()}));
  // The two spellings are opened with different texts, and the disk holds a third, so each effect
  // name tells which source is in force.
  did_open(backend, {linked, "linked_effect = { }\n"});
  did_open(backend, {real, "real_effect = { }\n"});
  EXPECT_EQ(backend.open_files.key_of(linked), key);
  EXPECT_EQ(backend.open_files.key_of(real), key);
  EXPECT_EQ(backend.open_files.uris_of(key), (std::vector<std::string>{linked, real}));

  const auto& effects = backend.symbol_index->scripted_effects;
  did_save(backend, {linked, std::string("saved_effect = { }\n")});
  EXPECT_EQ(effects.layer_count("saved_effect"), 1u);
  // Saving through the other spelling replaces the definitions of the file. Were the spellings
  // kept apart, saved_effect would still count 1.
  did_save(backend, {real, std::string("other_effect = { }\n")});
  EXPECT_EQ(effects.layer_count("saved_effect"), 0u);
  EXPECT_EQ(effects.layer_count("other_effect"), 1u);

  // Closing one spelling leaves the other's text in force.
  did_close(backend, {real});
  EXPECT_EQ(backend.open_files.uris_of(key), (std::vector<std::string>{linked}));
  // The text now in force is the one stored for the spelling still open, not the text that was
  // saved and not the file on disk.
  EXPECT_EQ(effects.layer_count("linked_effect"), 1u);
  EXPECT_EQ(effects.layer_count("other_effect"), 0u);
  did_close(backend, {linked});
  EXPECT_TRUE(backend.open_files.uris_of(key).empty());
  // With the last spelling closed no open text is left, so the definitions come from the file on
  // disk again.
  EXPECT_EQ(effects.layer_count("disk_effect"), 1u);
  EXPECT_EQ(effects.layer_count("linked_effect"), 0u);
}

TEST_F(LspDocumentsSync, ReadersOfTheNotifications) {
  const auto open = read_did_open(Json::parse(
      R"({"textDocument":{"uri":"file:///a.txt","languageId":"hoi4","version":1,"text":"x"}})"));
  EXPECT_EQ(open.uri, "file:///a.txt");
  EXPECT_EQ(open.text, "x");
  // The array mixes the forms a change can take: two whole texts, one with a range, and one whose
  // range is null.
  const auto change = read_did_change(Json::parse(
      R"({"textDocument":{"uri":"u","version":3},"contentChanges":[{"text":"first"},{"text":"second"},
          {"range":{"start":{"line":1,"character":2},"end":{"line":3,"character":4}},"rangeLength":9,"text":"r"},
          {"range":null,"text":"whole"}]})"));
  ASSERT_EQ(change.changes.size(), 4u);
  EXPECT_EQ(change.changes[0].text, "first");
  EXPECT_FALSE(change.changes[0].range);
  EXPECT_EQ(change.changes[1].text, "second");
  EXPECT_EQ(change.changes[2].range, (Range{{1, 2}, {3, 4}}));
  EXPECT_EQ(change.changes[2].text, "r");
  EXPECT_FALSE(change.changes[3].range) << "a null range is a whole-text change";
  // A save without text must give no value and not an empty string, because the handler falls back
  // to the stored text only in the first case.
  EXPECT_FALSE(read_did_save(Json::parse(R"({"textDocument":{"uri":"u"}})")).text);
  EXPECT_EQ(read_did_save(Json::parse(R"({"textDocument":{"uri":"u"},"text":"t"})")).text, "t");
  EXPECT_EQ(read_did_close(Json::parse(R"({"textDocument":{"uri":"u"}})")).uri, "u");
  // A missing text and a contentChanges that is not an array throw, so a malformed message does
  // not turn into an empty document or an empty change.
  EXPECT_THROW(read_did_open(Json::parse(R"({"textDocument":{"uri":"u"}})")), Json::exception);
  EXPECT_THROW(read_did_change(Json::parse(R"({"textDocument":{"uri":"u"},"contentChanges":{}})")), Json::exception);
}

// The handlers take a document's text out of the message: the stored text is
// the very buffer the message held, never a copy of it.
TEST_F(LspDocumentsSync, NotificationTextsAreTakenNotCopied) {
  Router router;
  register_handlers(router, backend);
  const std::string uri = "file:///mod/events/a.txt";
  // Long enough to live in a heap buffer. Moving such a string hands over the buffer, while a
  // short one is stored inside the string object and would get a new address even when moved.
  const std::string text(4096, ' ');
  struct Case {
    const char* method;
    Json params;
  };
  const std::vector<Case> cases = {
      {"textDocument/didOpen", Json{{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}}},
      {"textDocument/didChange",
       Json{{"textDocument", {{"uri", uri}, {"version", 2}}},
            {"contentChanges", Json::array({Json{{"text", "x = y\n"}}, Json{{"text", text + "\n"}}})}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // The notification gets its own copy of the params, so the table entry stays intact for the
    // checks after the call.
    Notification note{c.method, c.params};
    const Json& sent = c.params.contains("contentChanges") ? note.params["contentChanges"].back()["text"]
                                                           : note.params["textDocument"]["text"];
    // Only the address is kept. After the call the string inside the message may have been moved
    // out, so it is not read again.
    const char* buffer = sent.get_ref<const std::string&>().data();
    router.call(note, {});
    const DocumentText stored = backend.documents->get(uri);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, c.params.contains("contentChanges") ? text + "\n" : text);
    // Equal addresses show that the buffer was passed along; equal text alone would also fit a
    // copy.
    EXPECT_EQ(stored->data(), buffer);
  }
}

// --- validation and publication ---

Diagnostic diagnostic_at(std::uint32_t l0, std::uint32_t c0, std::uint32_t l1, std::uint32_t c1,
                         std::string code = "QMK001") {
  Diagnostic d;
  d.range = {{l0, c0}, {l1, c1}};
  d.severity = DiagnosticSeverity::Error;
  d.code = std::move(code);
  d.message = "m";
  return d;
}

TEST_F(LspDocumentsSync, ValidatingADocumentThatIsNotOpenDoesNothing) {
  testing::internal::CaptureStderr();
  validate_document(backend, "file:///nowhere.txt");
  // A document that is not open is no error, so neither stderr nor the client hears of it.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(sink.messages().empty());
}

TEST_F(LspDocumentsSync, FailedValidationKeepsThePreviousDiagnostics) {
  const std::string uri = "file:///mod/events/a.txt";
  // Written straight to the store and not through did_open, so no validation has run before the
  // one below.
  backend.documents->insert(uri, "a = b\n");
  validate_document(backend, uri, [](const ValidationContext&, const DocumentIdentity&, std::string_view) {
    return std::vector<Diagnostic>{diagnostic_at(0, 0, 0, 1)};
  });
  ASSERT_EQ(published().size(), 1u);

  testing::internal::CaptureStderr();
  // The return type is spelled out because a body that only throws would be deduced as returning
  // void.
  validate_document(backend, uri, [](const ValidationContext&, const DocumentIdentity&, std::string_view)
                                      -> std::vector<Diagnostic> { throw std::runtime_error("check broke"); });
  // The failure is reported twice: on stderr here, and to the client as a log message that says
  // the older diagnostics stay.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[hoi4] validate_content PANICKED for file:///mod/events/a.txt: check broke\n");
  EXPECT_EQ(published().size(), 1u) << "no empty list replaces the earlier one";
  ASSERT_FALSE(logs().empty());
  EXPECT_EQ(logs().back(), "[ERROR] Validation of file:///mod/events/a.txt failed: validate_content panicked: "
                           "check broke; its previous diagnostics are kept");
}

TEST_F(LspDocumentsSync, TimedOutValidationKeepsThePreviousDiagnosticsAndDropsTheLateAnswer) {
  const std::string uri = "file:///mod/events/a.txt";
  backend.documents->insert(uri, "a = b\n");
  // Short enough that the blocked check runs past it, and the value also appears in the expected
  // log message.
  backend.timings.validation_timeout = 20ms;
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<void> finished;
  testing::internal::CaptureStderr();
  validate_document(backend, uri, [&](const ValidationContext&, const DocumentIdentity&, std::string_view) {
    // Blocks until the test sets the promise, which happens only after validate_document has
    // returned. The call must therefore end by its own limit and not by the answer.
    released.wait();
    finished.set_value();
    return std::vector<Diagnostic>{diagnostic_at(0, 0, 0, 1)};
  });
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[hoi4] validate_document: oneshot for file:///mod/events/a.txt lost or timed out\n");
  release.set_value();
  // The check is still running after validate_document gave up, and it refers to locals of this
  // test, so the test waits until it is done with them.
  ASSERT_EQ(finished.get_future().wait_for(10s), std::future_status::ready);
  // Gives the late answer time to be published, in case it were not dropped.
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(published().empty());
  ASSERT_FALSE(logs().empty());
  EXPECT_EQ(logs().back(),
            "[ERROR] Validation of file:///mod/events/a.txt failed: no answer within 20ms; its previous diagnostics are "
            "kept");
}

TEST_F(LspDocumentsSync, OlderValidationFinishingLastIsDropped) {
  const std::string uri = "file:///mod/events/a.txt";
  backend.documents->insert(uri, "old\n");
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<void> started;
  // The older validation needs a thread of its own, because it blocks inside its check while the
  // test runs the newer one.
  auto older = std::async(std::launch::async, [&] {
    validate_document(backend, uri, [&](const ValidationContext&, const DocumentIdentity&, std::string_view text) {
      started.set_value();
      released.wait();
      // The code is the first three characters of the text that was checked, "old" or "new", so
      // the published message shows which validation it came from.
      return std::vector<Diagnostic>{diagnostic_at(0, 0, 0, 3, std::string(text.substr(0, 3)))};
    });
  });
  // Waits until the older check has been handed its text; otherwise the insert below could replace
  // that text before it is read.
  ASSERT_EQ(started.get_future().wait_for(10s), std::future_status::ready);

  backend.documents->insert(uri, "new\n");
  validate_document(backend, uri, [](const ValidationContext&, const DocumentIdentity&, std::string_view text) {
    return std::vector<Diagnostic>{diagnostic_at(0, 0, 0, 3, std::string(text.substr(0, 3)))};
  });
  // Released only after the newer validation has published, so the older answer is certain to come
  // last.
  release.set_value();
  ASSERT_EQ(older.wait_for(10s), std::future_status::ready);

  const auto p = published();
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0]["diagnostics"][0]["code"], "new");
}

// A validation whose document gets a newer text or is closed while it runs
// stops at its next check and publishes nothing, without an error.
TEST_F(LspDocumentsSync, SupersededValidationStopsAndPublishesNothing) {
  struct Case {
    std::string name;
    std::function<void(const std::string& uri)> supersede;
  };
  // The two ways a running validation loses its document: the store gets another text, or the
  // document leaves the store.
  const std::vector<Case> cases = {
      {"newer_text", [&](const std::string& uri) { backend.documents->insert(uri, "a = { b = c }\n"); }},
      {"closed", [&](const std::string& uri) { backend.documents->remove(uri); }},
  };
  // Filled in steps of 10 bytes until it reaches 256 KiB, which ends at 262150 bytes. A text of
  // this size gives validate_content enough to work through to come to a check of whether to stop.
  std::string text;
  while (text.size() < (256u << 10)) text += "a={b=c}   ";
  for (const auto& c : cases) {
    const std::string uri = "file:///mod/common/" + c.name + ".txt";
    backend.documents->insert(uri, text);
    bool stopped = false;
    testing::internal::CaptureStderr();
    validate_document(backend, uri,
                      [&](const ValidationContext& context, const DocumentIdentity& document, std::string_view t) {
                        // The document is replaced or removed from inside the check, so it happens
                        // while the validation runs and does not depend on timing.
                        c.supersede(uri);
                        try {
                          return validate_content(context, document, t);
                        } catch (const WorkStopped&) {
                          stopped = true;
                          // The stop is only noted here and passed on, so validate_document
                          // handles it as it would without the test in between.
                          throw;
                        }
                      });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
    EXPECT_TRUE(stopped) << c.name;
  }
  EXPECT_TRUE(published().empty());
  // Other log lines are allowed; only a stop reported as an error would fail the test.
  for (const std::string& line : logs()) EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line;
}

TEST_F(LspDocumentsSync, RangesAreClampedIntoTheText) {
  const std::string uri = "file:///mod/events/a.txt";
  // Line 0: "é😀" is 2 + 4 bytes, 1 + 2 UTF-16 units; line 1 ends the text with a CR LF.
  backend.documents->insert(uri, "\xC3\xA9\xF0\x9F\x98\x80\nab\r\n");
  validate_document(backend, uri, [](const ValidationContext&, const DocumentIdentity&, std::string_view) {
    return std::vector<Diagnostic>{
        diagnostic_at(0, 0, 0, 3),    // inside
        diagnostic_at(0, 1, 0, 6),    // byte length used as a column
        diagnostic_at(1, 0, 1, 9),    // past the line, before its CR LF
        diagnostic_at(2, 0, 2, 0),    // the empty last line
        diagnostic_at(2, 0, 7, 4),    // past the last line
        diagnostic_at(9, 1, 9, 2),    // wholly past the end
    };
  });
  const auto p = published();
  ASSERT_EQ(p.size(), 1u);
  std::vector<Range> ranges;
  for (const auto& d : p[0]["diagnostics"]) ranges.push_back(d["range"].get<Range>());
  const std::vector<Range> expected = {
      {{0, 0}, {0, 3}}, {{0, 1}, {0, 3}}, {{1, 0}, {1, 2}}, {{2, 0}, {2, 0}}, {{2, 0}, {2, 0}}, {{2, 0}, {2, 0}},
  };
  EXPECT_EQ(ranges, expected);
}

TEST(LspDocumentsSummary, CodeSetAndSlowLine) {
  auto coded = [](const char* code) {
    Diagnostic d;
    d.code = code;
    d.message = "x";
    return d;
  };
  auto uncoded = [](const char* message) {
    Diagnostic d;
    d.message = message;
    return d;
  };
  // The repeated code appears once in the set. Messages without a code are judged by their text:
  // styling remarks share the one entry "styling", and "nothing to see" adds none.
  const std::vector<Diagnostic> list = {coded("QMK002"), coded("QMK002"), uncoded("has trailing space"),
                                        uncoded("nothing to see"), uncoded("brace on its own line")};
  std::set<std::string> codes;
  summarize_diagnostic_codes(list, codes);
  EXPECT_EQ(codes, (std::set<std::string>{"QMK002", "styling"}));

  EXPECT_FALSE(is_slow_validation(500ms));
  // The limit itself is not slow: exactly 500ms passes, and one nanosecond more does not.
  EXPECT_TRUE(is_slow_validation(500ms + 1ns));
  // The count covers all five diagnostics, repeats and uncoded ones included, while the braces
  // list each distinct code once. A time of 1500ms is shown in seconds and 600ms stays in
  // milliseconds.
  EXPECT_EQ(slow_validation_message("/m/a.txt", 1500ms, list),
            "\nValidated /m/a.txt in 1.5s \u2014 5 diags ({\"QMK002\", \"styling\"})");
  // An empty path leaves two spaces in the line, and an empty list gives a count of 0 with empty
  // braces.
  EXPECT_EQ(slow_validation_message("", 600ms, {}), "\nValidated  in 600ms \u2014 0 diags ({})");
}

}  // namespace
}  // namespace qmk::test
