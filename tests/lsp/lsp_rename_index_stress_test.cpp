#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "lsp/document_revisions.h"
#include "lsp/text_document_sync.h"
#include "lsp_documents_harness.h"

namespace qmk::test {
namespace {

constexpr int kChanges = 400;

// Changes of a document, the writes after their pause and requests that
// write the changes of their state first, all at once; as the lanes do, a
// state is taken between two changes' ordered steps. A request whose state
// no later message changed finds the name its text sets in the index. Under ThreadSanitizer it also proves the early writes free of data
// races; a deadlock would hang the test.
TEST(RenameIndexStress, ARequestFindsTheNameItsStateSets) {
  BackendHarness harness;
  Backend& backend = harness.backend;
  auto gate = std::make_shared<GateTimer>();
  harness.run_time->timer = gate;
  // No checks: only the index writes are under test (and the scan pool's
  // threads, which ThreadSanitizer cannot see into, stay idle).
  backend.index_pending.store(true);
  const std::string uri = "file:///mod/common/scripted_effects/b.txt";
  did_open(backend, {uri, "b_effect = { set_variable = { name_0 = 1 } }\n"});
  std::atomic<bool> done{false};
  std::atomic<int> checked{0};
  std::atomic<int> wrong{0};
  std::mutex ordered;  // what the lanes keep: no state is taken inside a change's ordered steps

  std::thread pauses([&] {
    while (!done.load()) {
      gate->open();
      std::this_thread::yield();
    }
  });
  std::thread requests([&] {
    while (!done.load()) {
      std::shared_ptr<const SentState> state;
      {
        std::lock_guard lock(ordered);
        state = take_sent_state(backend);
      }
      index_paused_changes(backend, *state);
      const std::string text = *state->text(uri);
      const std::size_t at = text.find("name_");
      const std::string name = text.substr(at, text.find(' ', at) - at);
      const bool known = backend.symbol_index->variable_occurrences.knows(name);
      if (changed_after(backend, *state, uri)) continue;
      ++checked;
      if (!known) ++wrong;
    }
  });
  for (int i = 1; i <= kChanges; ++i) {
    std::unique_lock lock(ordered);
    did_change(backend, {uri, {{std::nullopt, "b_effect = { set_variable = { name_" + std::to_string(i) + " = 1 } }\n"}}});
    lock.unlock();
    if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // At least the state after the last change is checked.
  while (checked.load() == 0) std::this_thread::yield();
  done = true;
  requests.join();
  pauses.join();
  gate->open();
  EXPECT_EQ(wrong.load(), 0) << "of " << checked.load() << " requests";
  std::cout << checked.load() << " requests checked\n";
}

}  // namespace
}  // namespace qmk::test
