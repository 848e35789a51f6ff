// A look at the heap's bookkeeping, for diagnostics and tests.
#pragma once
#include <stdint.h>

namespace rt {

struct heap_report {
    uint32_t arena_bytes;      // size of the arena (0 before the first allocation)
    uint32_t free_bytes;       // payload bytes in free blocks
    uint32_t largest_free;     // largest payload malloc could hand out now
    uint16_t used_blocks;
    uint16_t free_blocks;
    uint16_t bad_frees;        // frees of pointers that were no live block
    bool consistent;           // every block header checked out
};

// Walks the whole arena and checks every block.
heap_report check_heap();

} // namespace rt
