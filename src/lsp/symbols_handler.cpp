/*
 * Answers workspace/symbol and documentSymbol requests. A workspace query first collects
 * candidates from the index, its walks shared between the calling thread and pool tasks, then gets
 * the line index of each defining file, and turns both into JSON text. Line indexes come from the
 * request's sent state for open documents and from the backend's shared store for the rest. The
 * outline takes a single document's parse instead and needs neither the index nor the store. The
 * overloads without a `SentState` take one and forward to those that have it.
 */
#include "lsp/symbols_handler.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "features/symbols/document_symbols.h"
#include "features/symbols/workspace_symbols.h"
#include "lsp/backend.h"
#include "lsp/document_keys.h"
#include "lsp/document_store.h"

namespace qmk {
namespace {

// Defining files are read by this many blocking tasks at once.
constexpr std::size_t kReadTasks = 8;
// The index is walked by the calling thread and at most this many blocking
// tasks more.
constexpr std::size_t kWalkHelpers = 5;

using IndexedFiles = std::vector<std::pair<std::string, std::shared_ptr<const LineIndex>>>;

}  // namespace

LineIndexCache read_line_indexes(BlockingPool& pool, LineIndexStore& store, std::vector<std::string> files,
                                 std::stop_token stop) {
  // One list shared by the tasks, each of which reads its own range of it.
  auto shared = std::make_shared<const std::vector<std::string>>(std::move(files));
  std::vector<BlockingTask<IndexedFiles>> reads;
  // Rounded up, so at most `kReadTasks` slices come out: 20 files give slices of 3, thus six full
  // tasks and a seventh with 2. No files give a slice of 0, but the loop is then never entered.
  const std::size_t slice = (shared->size() + kReadTasks - 1) / kReadTasks;
  for (std::size_t begin = 0; begin < shared->size(); begin += slice) {
    const std::size_t count = std::min(slice, shared->size() - begin);
    reads.push_back(pool.spawn([shared, begin, count, stop, &store] {
      IndexedFiles out;
      out.reserve(count);
      for (const std::string& file : std::span<const std::string>(shared->data() + begin, count)) {
        // What was read before the stop is still returned.
        if (stop.stop_requested()) break;
        out.emplace_back(file, store.get(file));
      }
      return out;
    }));
  }
  LineIndexCache cache;
  cache.reserve(shared->size());
  for (auto& read : reads) {
    // Joined in turn even after a stop, as the tasks hold a reference to `store`.
    auto outcome = read.join();
    // A failed read leaves its files out: they convert as empty texts.
    if (outcome.status != TaskStatus::Finished || !outcome.value) continue;
    for (auto& [file, lines] : *outcome.value) cache.try_emplace(std::move(file), std::move(lines));
  }
  return cache;
}

std::string workspace_symbol_query(const Json& params) {
  if (!params.is_object()) return {};
  const auto query = params.find("query");
  return query != params.end() && query->is_string() ? query->get<std::string>() : std::string();
}

void run_walks(BlockingPool& pool, std::span<const std::function<void()>> walks) {
  // Each thread takes the next walk not yet taken; the caller takes part, so
  // every walk has run once the helpers are joined, however late they start.
  std::atomic<std::size_t> next{0};
  // `fetch_add` hands each index to one thread only; the counter may run past the end, which just
  // ends the loops.
  const auto take_all = [&next, walks] {
    for (std::size_t i = next.fetch_add(1); i < walks.size(); i = next.fetch_add(1)) walks[i]();
    return true;
  };
  std::vector<BlockingTask<bool>> helpers;
  // The caller takes a share too, so 3 walks need 2 helpers and 10 walks get the full 5. The zero
  // check keeps the unsigned subtraction from wrapping when there are no walks.
  const std::size_t count = std::min(kWalkHelpers, walks.size() > 0 ? walks.size() - 1 : 0);
  helpers.reserve(count);
  for (std::size_t i = 0; i < count; ++i) helpers.push_back(pool.spawn(take_all));
  // The helpers refer to this frame: joined before it ends, even by a failure.
  std::exception_ptr failed;
  try {
    take_all();
  } catch (...) {
    failed = std::current_exception();
    // Helpers finish the walk they are in and find no further one to take.
    next.store(walks.size());
  }
  for (auto& helper : helpers) helper.join();
  if (failed) std::rethrow_exception(failed);
}

LineIndexCache symbol_line_indexes(Backend& backend, std::vector<std::string> files, std::stop_token stop) {
  // The temporary state lives until the call returns, so the reference to it holds throughout.
  return symbol_line_indexes(backend, *take_sent_state(backend), std::move(files), std::move(stop));
}

LineIndexCache symbol_line_indexes(Backend& backend, const SentState& sent, std::vector<std::string> files,
                                   std::stop_token stop) {
  LineIndexCache editor;
  std::vector<std::string> on_disk;
  on_disk.reserve(files.size());
  for (std::string& file : files) {
    // Editor texts are indexed here and never enter the store, which stands for the disk.
    if (const DocumentText text = sent_file_text(backend, sent, file))
      editor.try_emplace(std::move(file), std::make_shared<const LineIndex>(strip_one_bom(*text)));
    else
      on_disk.push_back(std::move(file));
  }
  LineIndexCache lines =
      read_line_indexes(backend.run_time->blocking, backend.symbol_lines, std::move(on_disk), std::move(stop));
  for (auto& [file, index] : editor) lines.insert_or_assign(file, std::move(index));
  return lines;
}

void keep_symbol_line_indexes(Backend& backend, std::stop_token stop) {
  for (const std::string& file : files_to_index(collect_workspace_symbols(*backend.symbol_index, "", stop))) {
    if (stop.stop_requested()) return;
    // Called for its effect on the store; files are read one by one on the calling thread, without
    // the pool.
    backend.symbol_lines.get(file);
  }
}

HandlerResult workspace_symbols(Backend& backend, std::string_view query, std::stop_token stop) {
  return workspace_symbols(backend, *take_sent_state(backend), query, std::move(stop));
}

HandlerResult workspace_symbols(Backend& backend, const SentState& sent, std::string_view query, std::stop_token stop) {
  PendingTask counted(backend);
  BlockingPool& pool = backend.run_time->blocking;
  std::vector<SymbolCandidate> candidates = collect_workspace_symbols(
      *backend.symbol_index, query, stop,
      [&pool](std::span<const std::function<void()>> walks) { run_walks(pool, walks); });
  // Cancelled: the answer is replaced by the cancellation error anyway.
  if (stop.stop_requested()) return JsonText("[]");
  const LineIndexCache lines = symbol_line_indexes(backend, sent, files_to_index(candidates), stop);
  // A stop during the reads leaves files out, and their symbols would get positions as if in empty
  // texts.
  if (stop.stop_requested()) return JsonText("[]");
  return JsonText(workspace_symbols_json(std::move(candidates), lines));
}

Json document_symbols(Backend& backend, std::string_view uri) {
  return document_symbols(backend, *take_sent_state(backend), uri);
}

Json document_symbols(Backend& backend, const SentState& sent, std::string_view uri) {
  PendingTask counted(backend);
  const DocumentText stored = sent.text(uri);
  const auto parse = parse_of_text(backend, uri, stored);
  if (!parse || !parse->first) return Json(nullptr);
  const ParsedFile& parsed = *parse->first;
  // An array from the start, so a parsed document without symbols answers `[]`, not null.
  Json answer = Json::array();
  for (const DocumentSymbol& symbol :
       build_document_symbols(parsed, stored ? std::string_view(*stored) : parsed.text_view()))
    answer.push_back(symbol);
  return answer;
}

}  // namespace qmk
