/*
 * Gives a test its own uniquely named folder to fill, and deletes it with the object.
 */
#include "support/temp_tree.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace qmk::test {

namespace fs = std::filesystem;

TempTree::TempTree() {
  std::string pattern = (fs::temp_directory_path() / "qmk_tree_XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern must be writable and holds the real name
  // afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  // Links in the temporary path are resolved first, so that key_ is taken from the canonical form.
  root_ = fs::canonical(pattern);
  key_ = root_.generic_string();
}

TempTree::~TempTree() {
  // With an error_code a failed removal does not throw out of the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

fs::path TempTree::write(std::string_view relative, std::string_view bytes) const {
  const fs::path file = path(relative);
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

fs::path TempTree::make_dir(std::string_view relative) const {
  const fs::path dir = path(relative);
  fs::create_directories(dir);
  return dir;
}

}  // namespace qmk::test
