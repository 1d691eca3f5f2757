#pragma once

#include <filesystem>
#include <string>

namespace qmk::test {

// Folder of the handmade fixtures under tests/fixtures.
std::filesystem::path fixtures_dir();

// The game installation used by integration tests; empty when it is absent.
std::filesystem::path game_dir();

// The game's script documentation folder; empty when it is absent.
std::filesystem::path game_docs_dir();

// The built server executable.
std::filesystem::path server_binary();

// The project's source root.
std::filesystem::path source_dir();

// Whole file as bytes; throws when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace qmk::test

// Skips the current test when the game installation is absent.
#define QMK_REQUIRE_GAME()                                              \
  do {                                                                  \
    if (::qmk::test::game_dir().empty()) GTEST_SKIP() << "no game files"; \
  } while (0)
