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

// One task run as `count` bodies at once: `body(i)` returns part i; once
// every part is in, `store` gets them in order on the storing thread and
// returns the task's next stages (it may return nothing). With `count` 0 the
// store runs after one empty body.
template <class Body, class Store>
std::vector<ScanStage> fan_out_stages(const std::string& task, std::size_t count, Body body, Store store) {
  using Part = std::invoke_result_t<Body&, std::size_t>;
  struct Shared {
    std::vector<std::optional<Part>> parts;
    std::size_t missing = 0;
    Body body;
    Store store;
  };
  const std::size_t bodies = std::max<std::size_t>(count, 1);
  auto shared = std::make_shared<Shared>(Shared{{}, bodies, std::move(body), std::move(store)});
  shared->parts.resize(bodies);
  std::vector<ScanStage> stages;
  stages.reserve(bodies);
  for (std::size_t i = 0; i < bodies; ++i) {
    stages.push_back(ScanStage{task, [shared, i, count]() -> ScanStore {
                                 auto part = count == 0 ? std::shared_ptr<Part>()
                                                        : std::make_shared<Part>(shared->body(i));
                                 return [shared, i, part]() -> std::vector<ScanStage> {
                                   if (part) shared->parts[i].emplace(std::move(*part));
                                   if (--shared->missing > 0) return {};
                                   std::vector<Part> in_order;
                                   in_order.reserve(shared->parts.size());
                                   for (auto& p : shared->parts)
                                     if (p) in_order.push_back(std::move(*p));
                                   shared->parts.clear();
                                   using Next = std::invoke_result_t<Store&, std::vector<Part>&&>;
                                   if constexpr (std::is_void_v<Next>) {
                                     shared->store(std::move(in_order));
                                     return {};
                                   } else {
                                     return shared->store(std::move(in_order));
                                   }
                                 };
                               }});
  }
  return stages;
}

// One task over `files` run as several bodies at once: `body` takes one
// slice (consecutive files, in order) and returns a part; once every part is
// in, `store` gets them in slice order on the storing thread, so the result
// is the same as one body over every file would give.
template <class Body, class Store>
std::vector<ScanStage> split_stages(const std::string& task, std::vector<std::filesystem::path> files, Body body,
                                    Store store) {
  auto shared = std::make_shared<const std::vector<std::filesystem::path>>(std::move(files));
  const std::size_t slices = slice_count(shared->size());
  return fan_out_stages(
      task, slices,
      [shared, slices, body = std::move(body)](std::size_t i) {
        const std::size_t total = shared->size();
        const std::size_t begin = total * i / slices;
        const std::size_t end = total * (i + 1) / slices;
        return body(std::span<const std::filesystem::path>(*shared).subspan(begin, end - begin));
      },
      std::move(store));
}

}  // namespace qmk
