// Time from a didChange to its publishDiagnostics, less the 80 ms edit pause,
// for the largest event file of the game, through the real executable with an
// empty index. Reports the median and the 99th percentile.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/backend.h"
#include "lsp/document_publication.h"
#include "protocol/json.h"
#include "lsp/jsonrpc.h"
#include "lsp/text_document_sync.h"
#include "lsp/transport.h"
#include "lsp/validation_scheduler.h"
#include "parser/parser.h"
#include "rules/rule_engine.h"
#include "index/scan_roots.h"
#include "index/symbol_index.h"
#include "scanner/incremental_update.h"
#include "utils/file_text.h"
#include "utils/line_index.h"
#include "utils/uri.h"
#include "validation/pipeline.h"
#include "validation/styling_checks.h"
#include "support/bench_process.h"
#include "support/lsp_pipe.h"
#include "support/reference_index.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Subtracted from each measured round trip. It has to match the pause the server really makes, or
// the samples shift by the difference.
constexpr auto kPause = std::chrono::milliseconds(80);

// Follows the Linux link to the running benchmark, then drops the file name and its folder:
// build/bench/did_change leads to build/quillmark.
fs::path server_path() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quillmark"; }

// Returns nothing when the folder is missing or holds no .txt file with content. An entry whose
// size cannot be read is passed over, and on equal sizes the first one met stays.
std::optional<fs::path> largest_event_file() {
  const fs::path dir = fs::path(QMK_REFERENCE_DIR) / "game" / "events";
  std::error_code ec;
  std::optional<fs::path> best;
  std::uintmax_t best_size = 0;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() != ".txt") continue;
    const auto size = entry.file_size(ec);
    if (!ec && size > best_size) {
      best = entry.path();
      best_size = size;
    }
  }
  return best;
}

using Server = qmk::bench::LspPipe;


// From didChange to publishDiagnostics less the pause; with `over_game` the
// reference game is indexed as the game first and the file is a mod file.
void did_change_to_publish(benchmark::State& state, bool over_game) {
  const auto file = largest_event_file();
  if (!file) {
    state.SkipWithError("no game event files");
    return;
  }
  const auto text = qmk::read_utf8_file(*file);
  if (!text) {
    state.SkipWithError("event file unreadable");
    return;
  }
  // The process id keeps the folders of two runs at the same time apart.
  const fs::path work = fs::temp_directory_path() / ("qmk_bench_did_change_" + std::to_string(::getpid()));
  fs::create_directories(work / "events");
  // Only the folder is created on disk. The file this URI names is not written there; its text
  // reaches the server through didOpen and didChange alone.
  const std::string uri = *qmk::path_to_uri((work / "events" / file->filename()).string());

  Server server(server_path().string(), work);
  if (!server.ok()) {
    state.SkipWithError("server did not start");
    return;
  }
  json init = json::object();
  // Without the game the parameters stay an empty object, so the server gets neither a workspace
  // root nor a game path to index.
  if (over_game) {
    init["rootUri"] = *qmk::path_to_uri(work.string());
    init["initializationOptions"] = {{"gamePath", (fs::path(QMK_REFERENCE_DIR) / "game").string()}};
  }
  server.send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", init}});
  // A JSON-RPC answer carries no method, hence the empty name to wait for.
  if (!server.wait_for("", std::chrono::seconds(30))) {
    state.SkipWithError("no initialize answer");
    return;
  }
  server.send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  if (over_game) {
    bool scanned = false;
    // Reads log messages until one starts with the completion text and ignores the others. Each
    // wait has its own 120 seconds, so a long scan passes as long as it keeps logging; a wait
    // without a message ends the loop with the flag still false.
    while (!scanned) {
      const auto m = server.wait_for("window/logMessage", std::chrono::seconds(120));
      if (!m) break;
      scanned = m->message["params"].value("message", "").starts_with("All scanners completed");
    }
    if (!scanned) {
      state.SkipWithError("the start-up scan did not complete");
      return;
    }
  }
  server.send({{"jsonrpc", "2.0"},
               {"method", "textDocument/didOpen"},
               {"params", {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", *text}}}}}});
  // Takes the diagnostics of the open out of the pipe, so the first timed wait below does not
  // mistake them for the answer to its change.
  if (!server.wait_for("textDocument/publishDiagnostics", std::chrono::seconds(60))) {
    state.SkipWithError("no diagnostics after open");
    return;
  }

  // Two texts that differ, so every change is a real edit. The editor's own
  // work (encoding the change, decoding the answer) is left out of the time.
  const std::string texts[] = {*text + "\n# edit\n", *text};
  // The version picks the text by parity. The first change is version 2 and sends texts[0] with
  // the added comment line, version 3 sends the plain text again. Starting with an odd version
  // would resend the text just opened, which is no edit.
  auto change = [&](int version) {
    return Server::frame({{"jsonrpc", "2.0"},
                          {"method", "textDocument/didChange"},
                          {"params",
                           {{"textDocument", {{"uri", uri}, {"version", version}}},
                            {"contentChanges", json::array({{{"text", texts[version % 2]}}})}}}});
  };
  std::vector<double> samples;
  int version = 1;
  for (auto _ : state) {
    // Built before the clock starts, so encoding the whole text does not count.
    const std::string frame = change(++version);
    const auto start = Clock::now();
    server.send_frame(frame);
    const auto published = server.wait_for("textDocument/publishDiagnostics", std::chrono::seconds(60));
    if (!published) {
      state.SkipWithError("no diagnostics after a change");
      break;
    }
    // Uses the arrival time recorded with the message, not the time at which the wait returns. A
    // message that arrives 95 ms after the start gives a sample of 15 ms.
    const std::chrono::duration<double> took = published->at - start - kPause;
    // The benchmark library wants seconds here, and an answer that comes before the pause is over
    // would give a negative time, so it is raised to zero. The samples for the percentiles keep
    // the unclamped value, in milliseconds.
    state.SetIterationTime(std::max(0.0, took.count()));
    samples.push_back(took.count() * 1000.0);
  }
  // Empty when the very first change got no answer; there is no percentile to take then.
  if (!samples.empty()) {
    state.counters["p50_ms"] = qmk::bench::percentile(samples, 0.50);
    state.counters["p99_ms"] = qmk::bench::percentile(samples, 0.99);
    state.counters["bytes"] = static_cast<double>(text->size());
  }
  // The error code keeps a failed clean-up from throwing out of the benchmark.
  std::error_code ec;
  fs::remove_all(work, ec);
}

void BM_DidChangeToPublish(benchmark::State& state) { did_change_to_publish(state, false); }
void BM_DidChangeToPublishOverGame(benchmark::State& state) { did_change_to_publish(state, true); }

// The stages of the same path inside one process, to see where the time goes.
class NullSink final : public qmk::ByteSink {
 public:
  // Accepts and counts the bytes without passing them on, so a publish costs its encoding and
  // framing but no pipe or client.
  bool write(std::string_view bytes) override {
    written += bytes.size();
    return true;
  }
  std::size_t written = 0;
};

// A backend inside the benchmark process whose output ends in the sink. The order of the members
// matters: the writer is built on the sink, the channel on the writer and the backend on the
// channel, and destruction runs the other way, so the backend goes first while the parts it writes
// through still exist.
struct InProcess {
  InProcess() : writer(sink), channel(std::make_shared<qmk::ClientChannel>(writer)) {
    channel->mark_initialized();
    backend = std::make_unique<qmk::Backend>(qmk::Client(channel), std::make_shared<qmk::RunTime>(), 4);
  }
  NullSink sink;
  qmk::FrameWriter writer;
  std::shared_ptr<qmk::ClientChannel> channel;
  std::unique_ptr<qmk::Backend> backend;
};

// A made-up path: the benchmarks hand the text over themselves, so nothing has to exist there.
const std::string kUri = "file:///mod/events/largest.txt";

// Searches and reads the file on the first call only and keeps the result, a failure included. The
// benchmarks call it before their loops, so the disk is not timed, and the reference they hold
// stays valid to the end of the process.
const std::optional<std::string>& largest_text() {
  static const std::optional<std::string> text = [] {
    const auto file = largest_event_file();
    return file ? qmk::read_utf8_file(*file) : std::nullopt;
  }();
  return text;
}

void BM_Parse(benchmark::State& state) {
  const auto& text = largest_text();
  if (!text) return state.SkipWithError("no game event files");
  // The result is a temporary, so freeing the parsed tree is part of each measured iteration.
  for (auto _ : state) benchmark::DoNotOptimize(qmk::parse_script(*text));
}

void BM_LineIndex(benchmark::State& state) {
  const auto& text = largest_text();
  if (!text) return state.SkipWithError("no game event files");
  for (auto _ : state) benchmark::DoNotOptimize(qmk::LineIndex(*text));
}

// validate_content on an open document whose parse is cached, as after a didChange.
void BM_ValidateContent(benchmark::State& state) {
  const auto& text = largest_text();
  if (!text) return state.SkipWithError("no game event files");
  InProcess p;
  p.backend->documents->insert(kUri, *text);
  // Taken after the document is inserted and used for all iterations; the cost of the snapshot
  // itself is not measured.
  const auto context = qmk::snapshot_validation_context(*p.backend);
  qmk::parse_and_cache_script(context, kUri, *text);
  std::size_t count = 0;
  for (auto _ : state) count = qmk::validate_content(context, kUri, *text).size();
  state.counters["diagnostics"] = static_cast<double>(count);
}

void BM_RunRules(benchmark::State& state) {
  const auto& text = largest_text();
  if (!text) return state.SkipWithError("no game event files");
  InProcess p;
  const auto context = qmk::snapshot_validation_context(*p.backend);
  // Parse and document identity are prepared once, so the loop times the rules alone.
  const qmk::ParsedFile parsed = qmk::parse_script(*text);
  const qmk::DocumentIdentity document = qmk::identify_document(kUri, {});
  std::size_t count = 0;
  for (auto _ : state) {
    // A new list for each run, so the counter shows the findings of one run and does not grow with
    // the iterations.
    std::vector<qmk::Diagnostic> diagnostics;
    qmk::run_rules(context, parsed, diagnostics, true, document);
    count = diagnostics.size();
  }
  state.counters["diagnostics"] = static_cast<double>(count);
}

void BM_Styling(benchmark::State& state) {
  const auto& text = largest_text();
  if (!text) return state.SkipWithError("no game event files");
  const qmk::ParsedFile parsed = qmk::parse_script(*text);
  std::size_t count = 0;
  for (auto _ : state) {
    std::vector<qmk::Diagnostic> diagnostics;
    qmk::check_styling(*text, kUri, &parsed.items, false, diagnostics);
    count = diagnostics.size();
  }
  state.counters["diagnostics"] = static_cast<double>(count);
}

// Diagnostics of the largest file against an empty index, as input for the benchmarks of the later
// stages. It dereferences the text without a test, so callers must first check that largest_text()
// has a value.
std::vector<qmk::Diagnostic> largest_diagnostics() {
  InProcess p;
  p.backend->documents->insert(kUri, *largest_text());
  return qmk::validate_content(qmk::snapshot_validation_context(*p.backend), std::string_view(kUri), *largest_text());
}

void BM_ClampRanges(benchmark::State& state) {
  const auto& text = largest_text();
  if (!text) return state.SkipWithError("no game event files");
  auto diagnostics = largest_diagnostics();
  // The same list goes in each time, so after the first pass the loop measures the check of ranges
  // that already lie in the text.
  for (auto _ : state) qmk::clamp_ranges_to_text(diagnostics, *text);
}

void BM_DiagnosticsToJsonTree(benchmark::State& state) {
  if (!largest_text()) return state.SkipWithError("no game event files");
  const auto diagnostics = largest_diagnostics();
  for (auto _ : state) {
    // Built anew each time from the finished diagnostics. This is the first half of the encoding;
    // the next benchmark takes the tree as given and times the writing of its text.
    qmk::Json params = qmk::Json::object();
    params["uri"] = kUri;
    params["diagnostics"] = diagnostics;
    benchmark::DoNotOptimize(params);
  }
}

void BM_DumpJsonTree(benchmark::State& state) {
  if (!largest_text()) return state.SkipWithError("no game event files");
  qmk::Json params = qmk::Json::object();
  params["uri"] = kUri;
  params["diagnostics"] = largest_diagnostics();
  std::size_t bytes = 0;
  for (auto _ : state) bytes = qmk::dump_json(params).size();
  state.counters["bytes"] = static_cast<double>(bytes);
}

// Everything after validate_content: range clamping, encoding and the framed write.
void BM_Publish(benchmark::State& state) {
  const auto& text = largest_text();
  if (!text) return state.SkipWithError("no game event files");
  InProcess p;
  auto diagnostics = largest_diagnostics();
  std::uint64_t sequence = 0;
  for (auto _ : state) {
    qmk::clamp_ranges_to_text(diagnostics, *text);
    // The sequence number rises by one with each publish, 1, 2, 3 and so on, so at the end it is
    // also the number of publishes.
    p.backend->diagnostics_gate.publish(p.backend->client, kUri, ++sequence, diagnostics);
  }
  // Average size of one publish: 900,000 bytes after 3 publishes give 300,000. The lower bound of
  // 1 keeps the division defined if the loop never ran.
  state.counters["bytes"] = static_cast<double>(p.sink.written / std::max<std::uint64_t>(1, sequence));
}

// Decoding the didChange message that carries the whole text.
void BM_DecodeDidChange(benchmark::State& state) {
  const auto& text = largest_text();
  if (!text) return state.SkipWithError("no game event files");
  const std::string body = json{{"jsonrpc", "2.0"},
                                {"method", "textDocument/didChange"},
                                {"params",
                                 {{"textDocument", {{"uri", kUri}, {"version", 2}}},
                                  {"contentChanges", json::array({{{"text", *text}}})}}}}
                               .dump();
  for (auto _ : state) {
    // Covers both steps, from bytes to a message and from its parameters to the change. std::get
    // throws if the body is not decoded as a notification.
    auto message = qmk::decode_message(body);
    benchmark::DoNotOptimize(qmk::read_did_change(std::get<qmk::Notification>(message).params));
  }
}

void BM_UpdateIndex(benchmark::State& state) {
  const auto& text = largest_text();
  if (!text) return state.SkipWithError("no game event files");
  InProcess p;
  const auto parsed = std::make_shared<const qmk::ParsedFile>(qmk::parse_script(*text));
  // The parse is made beforehand and shared, so only the index work is timed. From the second
  // iteration on the file is already in the index, and the loop measures replacing its entries.
  for (auto _ : state) qmk::update_index_for_document(*p.backend->symbol_index, "/mod/events/largest.txt", *text, parsed);
}

// The re-index alone of a mod events file (a copy of the largest game file)
// while every game events file is indexed under the game root; the mod file
// redefines every event, so each name holds a game and a mod layer.
void BM_UpdateIndexOverGame(benchmark::State& state) {
  const auto& text = largest_text();
  if (!text) return state.SkipWithError("no game event files");
  const fs::path game = fs::path(QMK_REFERENCE_DIR) / "game";
  // The roots are set through a free function and outlive this benchmark, so they are emptied
  // again at its end; otherwise the benchmarks that run after it would work with these roots.
  qmk::set_scan_roots({game.string(), "/qmk_bench_mod"});
  qmk::SymbolIndex index;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(game / "events", ec)) {
    if (entry.path().extension() != ".txt") continue;
    if (auto file = qmk::read_utf8_file(entry.path())) qmk::update_index_from_text(index, entry.path().string(), *file);
  }
  const auto parsed = std::make_shared<const qmk::ParsedFile>(qmk::parse_script(*text));
  const std::string mod_file = "/qmk_bench_mod/events/largest.txt";
  for (auto _ : state) qmk::update_index_for_document(index, mod_file, *text, parsed);
  qmk::set_scan_roots({});
}

// validate_content of the mod copy of the largest events file over the
// indexed reference game, the file itself indexed as after a change.
void BM_ValidateContentOverGame(benchmark::State& state) {
  const auto& text = largest_text();
  if (!text) return state.SkipWithError("no game event files");
  InProcess p;
  if (!qmk::bench::index_reference_game(*p.backend->symbol_index)) return state.SkipWithError("no reference game");
  const std::string game = qmk::canonical_root((fs::path(QMK_REFERENCE_DIR) / "game").string());
  const std::vector<std::string> roots{game, "/qmk_bench_mod"};
  // Set after the game is indexed, so the list with the mod root is the one in force during the
  // loop. The backend gets the same list before the snapshot is taken from it.
  qmk::set_scan_roots(roots);
  p.backend->scan_roots.store(std::make_shared<const std::vector<std::string>>(roots));
  const std::string uri = "file:///qmk_bench_mod/events/largest.txt";
  p.backend->documents->insert(uri, *text);
  const auto context = qmk::snapshot_validation_context(*p.backend);
  const auto parsed = qmk::parse_and_cache_script(context, uri, *text);
  // Indexes the file under the path that its URI names, with the parse that was just cached, so
  // text, parse and index agree when the loop starts.
  qmk::update_index_for_document(*p.backend->symbol_index, "/qmk_bench_mod/events/largest.txt", *text, parsed.first);
  std::size_t count = 0;
  for (auto _ : state) count = qmk::validate_content(context, uri, *text).size();
  state.counters["diagnostics"] = static_cast<double>(count);
  qmk::set_scan_roots({});
}

// The re-index alone of a mod copy of the game's largest localisation file
// over the indexed reference game (its keys and the duplicate-key table).
void BM_UpdateLocalisationOverGame(benchmark::State& state) {
  const fs::path file = fs::path(QMK_REFERENCE_DIR) / "game" / "localisation" / "english" / "events_l_english.yml";
  const auto text = qmk::read_utf8_file(file);
  if (!text) return state.SkipWithError("no game localisation");
  qmk::SymbolIndex index;
  if (!qmk::bench::index_reference_game(index)) return state.SkipWithError("no reference game");
  const std::string game = qmk::canonical_root((fs::path(QMK_REFERENCE_DIR) / "game").string());
  // Replaces the roots once the game is indexed, so that the path below counts as a file of the
  // second root.
  qmk::set_scan_roots({game, "/qmk_bench_mod"});
  const std::string mod_file = "/qmk_bench_mod/localisation/english/events_l_english.yml";
  // Takes the raw text and no finished parse, so reading the keys out of it is part of the time,
  // unlike in the event re-index above.
  for (auto _ : state) qmk::update_localisation_from_text(index, mod_file, *text);
  qmk::set_scan_roots({});
}

// The whole didChange handler, its pause left out (the timer fires at once).
void BM_DidChangeHandler(benchmark::State& state) {
  const auto& text = largest_text();
  if (!text) return state.SkipWithError("no game event files");
  InProcess p;
  // Has to be in place before the first change, or the handler would use the timer the backend
  // came with.
  p.backend->run_time->timer = std::make_shared<qmk::ImmediateTimer>();
  const std::string texts[] = {*text + "\n# edit\n", *text};
  int version = 0;
  // A change without a range replaces the whole text. The version starts at 0, so the first change
  // sends the plain text, the second the one with the added line, and so on in turn.
  for (auto _ : state) qmk::did_change(*p.backend, qmk::DidChangeParams{kUri, {{std::nullopt, texts[++version % 2]}}});
}

BENCHMARK(BM_DecodeDidChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateIndex)->Unit(benchmark::kMillisecond);
// Fifteen repetitions are reported as mean, median and deviation, without a row for each.
BENCHMARK(BM_UpdateIndexOverGame)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_UpdateLocalisationOverGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DidChangeHandler)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateContentOverGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunRules)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Styling)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClampRanges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiagnosticsToJsonTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DumpJsonTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Publish)->Unit(benchmark::kMillisecond);
// Manual time makes the library use the value set in the loop. The count is fixed because that
// value leaves the pause out: 100 iterations spend at least 8 seconds waiting, and a count chosen
// from the reported time alone could run far longer.
BENCHMARK(BM_DidChangeToPublish)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DidChangeToPublishOverGame)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
