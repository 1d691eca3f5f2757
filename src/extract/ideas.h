#pragma once

#include <functional>
#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Receives an idea definition: its statement, its name and its category.
using IdeaDefinitionVisitor =
    std::function<void(const AstNode::Statement& idea, std::string_view name, std::string_view category)>;

// The idea definitions of a file of ideas, in file order: every statement
// of a category (a statement with a block value) of every "ideas" block,
// found at any depth.
void for_each_idea_definition(Items items, std::string_view text, const IdeaDefinitionVisitor& visit);

// One record per idea of every "ideas" block (any depth): its category and
// its picture.
void extract_idea_pictures(Items items, std::string_view text, std::string_view path,
                           ExtractorOutput<IdeaRecord>& out);

}  // namespace qmk
