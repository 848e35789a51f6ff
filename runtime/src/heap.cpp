// The heap: one arena from sys::heap_arena, cut into blocks that lie end to
// end. Each block starts with a checked header; free blocks are kept on a
// list in address order, so neighbours merge when freed and the first fit
// is the lowest one.
#include "rt/heap_report.h"
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "rt/sys.h"
#include "runtime_state.h"

namespace rt {
namespace {

constexpr size_t HEAP_ALIGN = sizeof(void*) == 4 ? 4 : 16;
constexpr uint16_t TAG_USED = 0xA55A;
constexpr uint16_t TAG_FREE = 0x5AA5;

struct alignas(HEAP_ALIGN) block_header {
    uint32_t size;        // the whole block, header included
    uint16_t tag;         // TAG_USED or TAG_FREE; 0 once merged into a neighbour
    uint16_t check;       // check_of(size, tag)
};

// A free block keeps the link to the next free block in its payload.
struct free_block {
    block_header header;
    free_block* next;
};

constexpr uint32_t HEADER_SIZE = sizeof(block_header);
constexpr uint32_t MIN_BLOCK = (sizeof(free_block) + HEAP_ALIGN - 1) / HEAP_ALIGN * HEAP_ALIGN;

uint8_t* arena_start = nullptr;
uint32_t arena_size = 0;
bool arena_asked = false;
free_block* free_list = nullptr;
uint16_t bad_frees = 0;

uint16_t check_of(uint32_t size, uint16_t tag)
{
    return uint16_t(~(uint16_t(size) ^ uint16_t(size >> 16) ^ tag));
}

void set_header(block_header* h, uint32_t size, uint16_t tag)
{
    h->size = size;
    h->tag = tag;
    h->check = check_of(size, tag);
}

// A header that could be a block of the arena with the given tag.
bool valid_header(const void* p, uint16_t tag)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    if (b < arena_start || b >= arena_start + arena_size) return false;
    if (uint32_t(b - arena_start) % HEAP_ALIGN) return false;
    const block_header* h = static_cast<const block_header*>(p);
    if (h->tag != tag || h->check != check_of(h->size, tag)) return false;
    uint32_t room = arena_size - uint32_t(b - arena_start);
    return h->size >= MIN_BLOCK && h->size <= room && h->size % HEAP_ALIGN == 0;
}

void report(const char* what)
{
    fputs(what, err);
}

bool ensure_arena()
{
    if (arena_asked) return arena_start != nullptr;
    arena_asked = true;
    uint32_t size = 0;
    uint8_t* start = static_cast<uint8_t*>(sys::heap_arena(&size));
    if (!start || size == 0) return false;
    // Trim to the alignment at both ends.
    uint32_t skip = uint32_t((HEAP_ALIGN - uintptr_t(start) % HEAP_ALIGN) % HEAP_ALIGN);
    if (size <= skip) return false;
    size = (size - skip) / HEAP_ALIGN * HEAP_ALIGN;
    if (size < MIN_BLOCK) return false;
    arena_start = start + skip;
    arena_size = size;
    free_list = reinterpret_cast<free_block*>(arena_start);
    set_header(&free_list->header, size, TAG_FREE);
    free_list->next = nullptr;
    return true;
}

uint8_t* end_of(block_header* h) { return reinterpret_cast<uint8_t*>(h) + h->size; }

} // namespace

void* malloc(size_t size)
{
    if (!ensure_arena()) return nullptr;
    if (size == 0) size = 1;
    if (size > arena_size) return nullptr;
    uint32_t need = uint32_t((size + HEADER_SIZE + HEAP_ALIGN - 1) / HEAP_ALIGN * HEAP_ALIGN);
    if (need < MIN_BLOCK) need = MIN_BLOCK;

    free_block** link = &free_list;
    for (free_block* b = free_list; b; link = &b->next, b = b->next) {
        if (!valid_header(b, TAG_FREE)) {
            report("\nHeap error: the free list is damaged\n");
            free_list = nullptr;   // never hand out memory from a broken list
            return nullptr;
        }
        if (b->header.size < need) continue;
        if (b->header.size - need >= MIN_BLOCK) {
            // Split: the front is handed out, the rest stays on the list.
            free_block* rest = reinterpret_cast<free_block*>(reinterpret_cast<uint8_t*>(b) + need);
            set_header(&rest->header, b->header.size - need, TAG_FREE);
            rest->next = b->next;
            *link = rest;
            set_header(&b->header, need, TAG_USED);
        } else {
            *link = b->next;
            set_header(&b->header, b->header.size, TAG_USED);
        }
        return reinterpret_cast<uint8_t*>(b) + HEADER_SIZE;
    }
    return nullptr;
}

void free(void* p)
{
    if (!p) return;
    block_header* h = reinterpret_cast<block_header*>(static_cast<uint8_t*>(p) - HEADER_SIZE);
    if (!arena_start || !valid_header(h, TAG_USED)) {
        ++bad_frees;
        report("\nHeap error: free of a pointer that is no allocated block\n");
        return;
    }
    free_block* b = reinterpret_cast<free_block*>(h);
    set_header(h, h->size, TAG_FREE);

    free_block* before = nullptr;
    free_block* after = free_list;
    while (after && after < b) {
        before = after;
        after = after->next;
    }
    b->next = after;
    if (after && end_of(&b->header) == reinterpret_cast<uint8_t*>(after)) {
        set_header(&b->header, b->header.size + after->header.size, TAG_FREE);
        b->next = after->next;
        after->header.tag = 0;
    }
    if (before && end_of(&before->header) == reinterpret_cast<uint8_t*>(b)) {
        set_header(&before->header, before->header.size + b->header.size, TAG_FREE);
        before->next = b->next;
        b->header.tag = 0;
    } else if (before) {
        before->next = b;
    } else {
        free_list = b;
    }
}

heap_report check_heap()
{
    heap_report r = {arena_size, 0, 0, 0, 0, bad_frees, true};
    uint8_t* p = arena_start;
    uint8_t* end = arena_start + arena_size;
    while (p && p < end) {
        block_header* h = reinterpret_cast<block_header*>(p);
        bool used = valid_header(h, TAG_USED);
        if (!used && !valid_header(h, TAG_FREE)) {
            r.consistent = false;
            break;
        }
        if (used) {
            ++r.used_blocks;
        } else {
            uint32_t payload = h->size - HEADER_SIZE;
            ++r.free_blocks;
            r.free_bytes += payload;
            if (payload > r.largest_free) r.largest_free = payload;
        }
        p += h->size;
    }
    // Every free block must also be on the list, in address order.
    uint16_t listed = 0;
    free_block* previous = nullptr;
    for (free_block* b = free_list; b && r.consistent; b = b->next) {
        if (!valid_header(b, TAG_FREE) || (previous && previous >= b)) r.consistent = false;
        previous = b;
        if (++listed > r.free_blocks) r.consistent = false;
    }
    if (listed != r.free_blocks) r.consistent = false;
    return r;
}

namespace detail {
void reset_heap()
{
    arena_start = nullptr;
    arena_size = 0;
    arena_asked = false;
    free_list = nullptr;
    bad_frees = 0;
}
} // namespace detail

} // namespace rt
