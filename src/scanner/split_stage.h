#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "scanner/scan_orchestrator.h"

namespace qmk {

// How many slices a task over `files` is cut into: one per 64 files, at most 16.
inline std::size_t slice_count(std::size_t files) { return std::clamp<std::size_t>(files / 64, 1, 16); }

// One task over `files` run as several bodies at once: `body` takes one
// slice (consecutive files, in order) and returns a part; once every part is
// in, `store` gets them in slice order on the storing thread, so the result
// is the same as one body over every file would give.
template <class Body, class Store>
std::vector<ScanStage> split_stages(const std::string& task, std::vector<std::filesystem::path> files, Body body,
                                    Store store) {
  using Part = std::invoke_result_t<Body&, std::span<const std::filesystem::path>>;
  struct Shared {
    std::vector<std::filesystem::path> files;
    std::vector<std::optional<Part>> parts;
    std::size_t missing = 0;
    Body body;
    Store store;
  };
  const std::size_t slices = slice_count(files.size());
  auto shared = std::make_shared<Shared>(Shared{std::move(files), {}, slices, std::move(body), std::move(store)});
  shared->parts.resize(slices);
  std::vector<ScanStage> stages;
  const std::size_t total = shared->files.size();
  for (std::size_t i = 0; i < slices; ++i) {
    const std::size_t begin = total * i / slices;
    const std::size_t end = total * (i + 1) / slices;
    stages.push_back(ScanStage{task, [shared, i, begin, end]() -> ScanStore {
                                 auto part = std::make_shared<Part>(shared->body(
                                     std::span<const std::filesystem::path>(shared->files).subspan(begin, end - begin)));
                                 return [shared, i, part]() -> ScanStage {
                                   shared->parts[i].emplace(std::move(*part));
                                   if (--shared->missing > 0) return ScanStage{};
                                   std::vector<Part> in_order;
                                   in_order.reserve(shared->parts.size());
                                   for (auto& p : shared->parts) in_order.push_back(std::move(*p));
                                   shared->parts.clear();
                                   shared->store(std::move(in_order));
                                   return ScanStage{};
                                 };
                               }});
  }
  return stages;
}

}  // namespace qmk
