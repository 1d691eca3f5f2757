/*
 * Checks that ParseMessage behaves as a value whether it points at shared text or owns a copy. The
 * first test sends four kinds of message through copy, move and assignment; the second compares
 * data pointers to see which text was copied.
 */
#include "parser/parse_message.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace qmk {
namespace {

// Shared messages point straight at this literal, which lives as long as the program.
constexpr std::string_view kFixed = "QMK6001: fixed text";

// Copies, moves and assignments keep the text, whether it is shared or owned, and an owned copy
// outlives the message it came from.
TEST(ParseMessage, CopiesAndMovesKeepTheText) {
  const std::string built = "Parsing error near: '" + std::string(40, 'x') + "'";
  const std::vector<ParseMessage> sources = {ParseMessage::shared(kFixed), ParseMessage(built), ParseMessage(""),
                                             ParseMessage()};
  for (const ParseMessage& source : sources) {
    const std::string want = source.str();
    ParseMessage copy = source;
    EXPECT_EQ(copy, want);
    ParseMessage moved = std::move(copy);
    EXPECT_EQ(moved, want);
    // A moved-from message must be empty, which is more than std::string promises.
    EXPECT_TRUE(copy.empty());
    ParseMessage assigned("old text");
    assigned = moved;
    EXPECT_EQ(assigned, want);
    {
      // The source dies with this scope, so the check after it fails if the assignment kept a
      // pointer.
      ParseMessage temp(std::string("a temporary text that is longer than a small buffer"));
      assigned = temp;
    }
    EXPECT_EQ(assigned, "a temporary text that is longer than a small buffer");
    assigned = std::move(moved);
    EXPECT_EQ(assigned, want);
    // Self-assignment must not free the text before copying it.
    assigned = assigned;
    EXPECT_EQ(assigned, want);
  }
}

TEST(ParseMessage, SharedTextIsNotCopiedAndOwnedTextIs) {
  const ParseMessage shared = ParseMessage::shared(kFixed);
  EXPECT_EQ(ParseMessage(shared).data(), kFixed.data());
  const std::string text(kFixed);
  const ParseMessage owned(text);
  EXPECT_NE(owned.data(), text.data());
  EXPECT_NE(ParseMessage(owned).data(), owned.data());
  EXPECT_EQ(owned, shared);
  EXPECT_EQ(owned.substr(0, 7), "QMK6001");
  EXPECT_TRUE(owned.starts_with("QMK"));
  EXPECT_EQ(owned.find("fixed"), 9u);
  EXPECT_EQ(owned.size(), kFixed.size());
}

}  // namespace
}  // namespace qmk
