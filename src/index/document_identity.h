#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qmk {

// Who a document is, worked out once where it enters: the URI as the client
// sent it, the file key, and where the file lies among the scan roots.
// Checks and features read this record instead of converting the URI again.
struct DocumentIdentity {
  std::string uri;
  // The file key (links resolved, "/" separators); none when the URI names
  // no local file.
  std::optional<std::string> file_key;
  // The file key, or the URI's own path text when it names no local file.
  std::string path;
  // The longest scan root holding `path` at a "/" boundary.
  std::optional<std::size_t> root_index;
  // The path below that root ("events/x.txt"); the whole path under no root.
  std::string relative_path;

  // The components of `relative_path`, file name last.
  std::vector<std::string_view> components() const;
  // Whether the file lies in `folder` ("events", "common/country_tags"),
  // whole components only: directly below its root when it has one,
  // anywhere in its path when it has none.
  bool in_folder(std::string_view folder, bool ignore_case) const;
};

// The identity of the document at `uri` among `roots` (root order).
DocumentIdentity identify_document(std::string_view uri, std::span<const std::string> roots);
// The same with the file key made already (when the document opened), so
// that no link is resolved again.
DocumentIdentity identify_document(std::string_view uri, std::optional<std::string> file_key,
                                   std::span<const std::string> roots);

// The identity of a file given by its path (walk, command line).
DocumentIdentity identify_file(std::string_view path, std::span<const std::string> roots);

}  // namespace qmk
