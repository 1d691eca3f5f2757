#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qmk {

// The whole file as bytes; none when it cannot be opened or read, with the
// system's reason in `error` when one is given.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path, std::string* error = nullptr);

// The whole file when it is readable and well-formed UTF-8; none otherwise.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace qmk
