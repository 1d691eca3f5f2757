#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qmk::test {

// One inline link "[text](destination)" as a CommonMark reader sees it:
// backslash escapes removed from both parts.
struct MarkdownLink {
  std::string text;
  std::string destination;
  friend bool operator==(const MarkdownLink&, const MarkdownLink&) = default;
};

// The inline links (and images) of a Markdown text, in order. A destination
// with a blank outside angle brackets makes no link, as in CommonMark.
std::vector<MarkdownLink> markdown_links(std::string_view markdown);

}  // namespace qmk::test
