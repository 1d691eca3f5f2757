#include <gtest/gtest.h>

#include <optional>

#include "index/index_versions.h"
#include "lsp/index_readers.h"

namespace qmk {
namespace {

// A commit gives its number as limit to the readers registered up to its
// epoch that have none, never to a later one; a reader's limit is held until
// its last handle goes or it is released.
TEST(IndexReaders, ACommitLimitsTheReadersBeforeItsMessageOnly) {
  IndexReaders readers;
  IndexReaders::Reading first = readers.begin();
  std::optional<IndexReaders::Reading> second = readers.begin();
  EXPECT_EQ(first.epoch(), 1u);
  EXPECT_EQ(second->epoch(), 2u);
  EXPECT_EQ(readers.epoch(), 2u);
  EXPECT_EQ(readers.newest_unlimited_through(0), 0u);
  EXPECT_EQ(readers.newest_unlimited_through(5), 2u);

  const std::uint64_t one = readers.begin_commit(1);
  EXPECT_EQ(first.view()->limit(), one);
  EXPECT_EQ(second->view()->limit(), kNoIndexLimit);
  EXPECT_EQ(readers.newest_unlimited_through(1), 0u);
  EXPECT_EQ(readers.newest_unlimited_through(2), 2u);
  EXPECT_EQ(oldest_index_limit(), one);

  const std::uint64_t two = readers.begin_commit(2);
  EXPECT_EQ(first.view()->limit(), one) << "a limit is set once";
  EXPECT_EQ(second->view()->limit(), two);

  IndexReaders::Reading copy = first;
  first.release();
  EXPECT_EQ(readers.active(), 1u);
  EXPECT_EQ(oldest_index_limit(), two);
  copy = IndexReaders::Reading();  // ended already: nothing more happens
  second.reset();
  EXPECT_EQ(readers.active(), 0u);
  EXPECT_EQ(oldest_index_limit(), kNoIndexLimit);
  EXPECT_NE(readers.begin_commit(9), 0u) << "no reader: nothing to limit";
}

}  // namespace
}  // namespace qmk
