/*
 * Turns folder locations fixed at build time into paths for the tests and reads whole files as
 * bytes.
 */
#include "support/paths.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qmk::test {

namespace fs = std::filesystem;

fs::path fixtures_dir() { return QMK_FIXTURES_DIR; }

fs::path source_dir() { return QMK_SOURCE_DIR; }

fs::path server_binary() { return QMK_BINARY; }

// The error_code overloads keep a missing folder from throwing: it comes back as an empty path,
// which tests check in order to skip.
static fs::path existing(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec) ? fs::canonical(p, ec) : fs::path();
}

fs::path game_dir() { return existing(fs::path(QMK_REFERENCE_DIR) / "game"); }

fs::path game_docs_dir() { return existing(fs::path(QMK_REFERENCE_DIR) / "game-docs"); }

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace qmk::test
