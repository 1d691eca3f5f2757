/*
 * Fills a test index with records that need no extra fields, by passing an editor that changes
 * nothing. Aliases and continents go straight to push because visit_layered_map has no case for
 * them.
 */
#include "support/index_fixture.h"

namespace qmk::test {
namespace {

constexpr auto kNoFields = [](auto&) {};

}  // namespace

IndexFixture::IndexFixture() : index_(std::make_shared<SymbolIndex>()) {}

IndexFixture& IndexFixture::add(IndexKind kind, std::string_view name, std::string_view file, LineColRange range) {
  return add(kind, name, file, range, kNoFields);
}

IndexFixture& IndexFixture::add_tag_alias(std::string_view name, std::string_view file, LineColRange range) {
  auto edit = kNoFields;
  push(index_->country_tag_aliases, name, file, range, edit);
  return *this;
}

IndexFixture& IndexFixture::add_continent(std::string_view name, std::string_view file, LineColRange range) {
  auto edit = kNoFields;
  push(index_->continents, name, file, range, edit);
  return *this;
}

IndexFixture& IndexFixture::add_modifier_mapping(std::string_view modifier, std::string_view loc_key) {
  // A mapping is plain text, not a layered record, so push is not involved.
  index_->modifier_mappings.insert(SharedStr(modifier), std::string(loc_key));
  return *this;
}

}  // namespace qmk::test
