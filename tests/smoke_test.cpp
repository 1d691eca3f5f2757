/*
 * Fails when fixtures_dir() does not name an existing folder.
 */
#include <gtest/gtest.h>

#include "support/paths.h"

TEST(Smoke, FixturesFolderExists) { EXPECT_TRUE(std::filesystem::is_directory(qmk::test::fixtures_dir())); }
