// Options read by jemalloc when the process starts; linked only into programs
// that use jemalloc. Parse trees are many small nodes allocated in bulk: on
// transparent huge pages the kernel takes one fault per 2 MB instead of one per
// 4 KB, which roughly halves the cost of building a tree, and two arenas keep
// the huge pages few (the idle footprint stays that of 4 KB pages; more arenas
// were no faster with 8 parsing threads). MALLOC_CONF in the environment still
// overrides this.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,narenas:2";
}
