#include "lsp/symbols_handler.h"

#include <algorithm>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "features/symbols/document_symbols.h"
#include "features/symbols/workspace_symbols.h"
#include "lsp/backend.h"
#include "lsp/document_store.h"

namespace qmk {
namespace {

// Defining files are read by this many blocking tasks at once.
constexpr std::size_t kReadTasks = 8;

using IndexedFiles = std::vector<std::pair<std::string, LineIndex>>;

}  // namespace

LineIndexCache read_line_indexes(BlockingPool& pool, std::vector<std::string> files, std::stop_token stop) {
  auto shared = std::make_shared<const std::vector<std::string>>(std::move(files));
  std::vector<BlockingTask<IndexedFiles>> reads;
  const std::size_t slice = (shared->size() + kReadTasks - 1) / kReadTasks;
  for (std::size_t begin = 0; begin < shared->size(); begin += slice) {
    const std::size_t count = std::min(slice, shared->size() - begin);
    reads.push_back(pool.spawn([shared, begin, count, stop] {
      IndexedFiles out;
      out.reserve(count);
      for (const std::string& file : std::span<const std::string>(shared->data() + begin, count)) {
        if (stop.stop_requested()) break;
        out.emplace_back(file, read_line_index(file));
      }
      return out;
    }));
  }
  LineIndexCache cache;
  cache.reserve(shared->size());
  for (auto& read : reads) {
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

Json workspace_symbols(Backend& backend, std::string_view query, std::stop_token stop) {
  PendingTask counted(backend);
  std::vector<SymbolCandidate> candidates = collect_workspace_symbols(*backend.symbol_index, query, stop);
  // Cancelled: the answer is replaced by the cancellation error anyway.
  if (stop.stop_requested()) return Json::array();
  const LineIndexCache lines = read_line_indexes(backend.run_time->blocking, files_to_index(candidates), stop);
  if (stop.stop_requested()) return Json::array();
  Json answer = Json::array();
  for (SymbolInformation& symbol : locate_workspace_symbols(std::move(candidates), lines))
    answer.push_back(std::move(symbol));
  return answer;
}

Json document_symbols(Backend& backend, std::string_view uri) {
  PendingTask counted(backend);
  const auto parse = get_or_parse_document(backend, uri);
  if (!parse || !parse->first) return Json(nullptr);
  const DocumentText stored = backend.documents->get(uri);
  const ParsedFile& parsed = *parse->first;
  Json answer = Json::array();
  for (const DocumentSymbol& symbol :
       build_document_symbols(parsed, stored ? std::string_view(*stored) : parsed.text_view()))
    answer.push_back(symbol);
  return answer;
}

}  // namespace qmk
