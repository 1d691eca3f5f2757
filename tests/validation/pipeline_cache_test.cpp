/*
 * Checks when validating a script reuses, replaces or leaves alone the parse stored for its URI.
 * The tests set up two stores of the context, documents for open texts and parsed_scripts for
 * parses, then call validate_content or one of the two cache helpers and look at the stored entry.
 * Pointer identity shows whether a parse was reused, since a second parse of the same text would
 * be another object.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "parser/parser.h"
#include "pipeline_test_context.h"

namespace qmk::test {
namespace {

constexpr std::string_view kUri = "file:///mod/common/a.txt";

// Builds a cache entry by hand: the shared parse first, its error list second.
ScriptParse parse_of(std::string_view text) {
  auto parsed = std::make_shared<const ParsedFile>(parse_script(text));
  return {parsed, parsed->errors};
}

class PipelineCache : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no entry carries over. Styling is off, which
  // leaves the unclosed brace of "a = {" as the one finding.
  ValidationContext context = pipeline_context(nullptr, {"/mod"}, false);
};

TEST_F(PipelineCache, OpenDocumentIsParsedOnceAndCached) {
  context.documents->insert(std::string(kUri), "a = {\n");
  EXPECT_EQ(validate_content(context, kUri, "a = {\n").size(), 1u);
  const auto cached = context.parsed_scripts->get(kUri);
  ASSERT_TRUE(cached);
  validate_content(context, kUri, "a = {\n");
  EXPECT_EQ(context.parsed_scripts->get(kUri)->first, cached->first) << "the second call reuses the parse";
}

TEST_F(PipelineCache, ClosedDocumentIsNotCached) {
  validate_content(context, kUri, "a = {\n");
  EXPECT_FALSE(context.parsed_scripts->contains(kUri));
}

// A parse of another text never stands for the text being validated.
TEST_F(PipelineCache, StaleParseOfTheOpenDocumentIsReplaced) {
  context.documents->insert(std::string(kUri), "a = {\n");
  // This entry has no errors, so using it by mistake would leave the result empty.
  context.parsed_scripts->insert(std::string(kUri), parse_of("a = b\n"));
  const auto got = validate_content(context, kUri, "a = {\n");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(*got[0].code, "QMK6000");
  EXPECT_EQ(context.parsed_scripts->get(kUri)->first->text_view(), "a = {\n");
}

// The text of a file on disk that differs from the open document: checked as
// given, and the document's cached parse is left alone.
TEST_F(PipelineCache, TextOtherThanTheOpenDocumentLeavesTheCache) {
  context.documents->insert(std::string(kUri), "a = b\n");
  const ScriptParse editor = parse_of("a = b\n");
  context.parsed_scripts->insert(std::string(kUri), editor);
  // The finding proves that the given text was checked, and the unchanged pointer below that its
  // parse was not stored.
  const auto got = validate_content(context, kUri, "a = {\n");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(*got[0].code, "QMK6000");
  EXPECT_EQ(context.parsed_scripts->get(kUri)->first, editor.first);
}

TEST_F(PipelineCache, CachedParseOfTheSameTextIsUsed) {
  // The cached text lacks the byte-order mark that the parse dropped: still current.
  context.documents->insert(std::string(kUri), "\xEF\xBB\xBF" "a = {\n");
  const ScriptParse cached = parse_of("\xEF\xBB\xBF" "a = {\n");
  context.parsed_scripts->insert(std::string(kUri), cached);
  // If the mark made the texts count as different, this call would parse again and the pointer
  // below would change.
  EXPECT_EQ(validate_content(context, kUri, "\xEF\xBB\xBF" "a = {\n").size(), 1u);
  EXPECT_EQ(context.parsed_scripts->get(kUri)->first, cached.first);
}

TEST_F(PipelineCache, GetOrParseInContext) {
  EXPECT_FALSE(get_or_parse_in_context(context, kUri)) << "neither cached nor open";

  context.documents->insert(std::string(kUri), "a = {\n");
  const auto parsed = get_or_parse_in_context(context, kUri);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->second.size(), 1u);
  EXPECT_EQ(context.parsed_scripts->get(kUri)->first, parsed->first) << "stored under the URI";

  // Unlike validate_content, this lookup does not compare the entry with the open text, which is
  // still "a = {".
  const ScriptParse other = parse_of("x = y\n");
  context.parsed_scripts->insert(std::string(kUri), other);
  EXPECT_EQ(get_or_parse_in_context(context, kUri)->first, other.first) << "the cached entry as it is";
}

TEST_F(PipelineCache, ParseAndCacheReplacesTheEntry) {
  context.parsed_scripts->insert(std::string(kUri), parse_of("x = y\n"));
  // Stores the parse although the URI is not among the open documents.
  const ScriptParse made = parse_and_cache_script(context, kUri, "a = {\n");
  EXPECT_EQ(made.second.size(), 1u);
  const auto stored = context.parsed_scripts->get(kUri);
  EXPECT_EQ(stored->first, made.first);
  EXPECT_EQ(stored->second, made.second);
}

}  // namespace
}  // namespace qmk::test
