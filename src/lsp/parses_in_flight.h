#pragma once

#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <unordered_map>

#include "index/document_maps.h"

namespace qmk {

// The parses of document texts under way. One who asks for the parse of a
// text another thread is parsing waits for that parse instead of making a
// second one (a change's own parse and the requests that write it early).
class ParsesInFlight {
 public:
  // The parse of `text`: `parse` runs unless a parse of it is under way.
  ScriptParse parse(const DocumentText& text, const std::function<ScriptParse()>& parse);

 private:
  std::mutex mutex_;
  // By the text's address: the asker holds the text while it waits.
  std::unordered_map<const std::string*, std::shared_future<ScriptParse>> running_;
};

}  // namespace qmk
