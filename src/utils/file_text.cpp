#include "utils/file_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "utils/utf8.h"

namespace qmk {

namespace {

std::nullopt_t fail(std::string* error) {
  if (error) *error = std::strerror(errno);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_file_bytes(const std::filesystem::path& path, std::string* error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return fail(error);
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, n);
    if (n < sizeof buffer) break;
  }
  if (std::ferror(file.get())) return fail(error);
  return bytes;
}

std::optional<std::string> read_utf8_file(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return bytes;
}

}  // namespace qmk
