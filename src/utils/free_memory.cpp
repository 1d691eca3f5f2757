#include "utils/free_memory.h"

// jemalloc's control call, when jemalloc is the process allocator.
extern "C" int mallctl(const char* name, void* oldp, std::size_t* oldlenp, void* newp, std::size_t newlen)
    __attribute__((weak));

namespace qmk {

void return_free_memory() {
  if (!mallctl) return;
  // Arena 4096 stands for every arena; "purge" releases their unused dirty pages.
  mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
}

}  // namespace qmk
