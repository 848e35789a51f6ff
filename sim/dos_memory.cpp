/*
 * Manages DOS memory as a chain of blocks whose headers lie in the simulated memory itself, each
 * one paragraph in front of its block. Walks go from header to header by size and check
 * signatures, since a program may have overwritten them. Allocation takes the first free block
 * that is large enough. Freeing only clears the owner, and free neighbours are joined later, when
 * an allocation or a resize comes past. Upper memory hangs on the end of the same chain and is
 * attached or cut off by one signature.
 */
#include "sim/dos_memory.h"

#include "sim/dos_process.h"
#include "sim/machine_parts.h"
#include "sim/memory.h"

namespace sim {
namespace {

constexpr uint16_t SHELL_PSP_PARAGRAPHS = 0x00CE;
constexpr uint16_t SHELL_ENVIRONMENT_PARAGRAPHS = 0x002F;
// The headers of the DOS block, the shell's PSP block and its environment.
constexpr uint16_t NEEDED_FOR_SHELL = SHELL_PSP_PARAGRAPHS + SHELL_ENVIRONMENT_PARAGRAPHS + 3;

uint16_t shell_psp_segment = 0;
uint16_t strategy = 0;
bool upper_memory_present = false;
constexpr uint16_t UPPER_MEMORY_LINK_MCB = uint16_t(CONVENTIONAL_TOP_SEGMENT - 1);

void write_mcb(uint16_t header, uint8_t signature, uint16_t owner, uint16_t paragraphs)
{
    poke8(header, 0, signature);
    poke16(header, MCB_OWNER, owner);
    poke16(header, MCB_SIZE, paragraphs);
}

bool valid(uint16_t header)
{
    const uint8_t s = peek8(header, 0);
    return s == MCB_MIDDLE || s == MCB_LAST;
}

// The size does not count the header, hence the extra 1: a header at 1000h with 20h paragraphs is
// followed by one at 1021h.
uint16_t next_header(uint16_t header) { return uint16_t(header + peek16(header, MCB_SIZE) + 1); }

// Joins the free blocks that follow a block into it, as DOS does while it
// walks the chain. False when the chain is broken.
bool join_free_followers(uint16_t header)
{
    while (peek8(header, 0) == MCB_MIDDLE) {
        const uint16_t next = next_header(header);
        if (!valid(next))
            return false;
        if (peek16(next, MCB_OWNER) != 0)
            return true;
        // The joined block gains the follower's header as well, so 10 and 5 paragraphs make 16. It
        // takes over the follower's signature, which moves the end mark when the last block is
        // swallowed, and keeps its own owner, so an owned block can grow this way.
        write_mcb(header, peek8(next, 0), peek16(header, MCB_OWNER),
                  uint16_t(peek16(header, MCB_SIZE) + peek16(next, MCB_SIZE) + 1));
    }
    return true;
}

// Cuts a block to `paragraphs`, the rest a free block after it.
void split(uint16_t header, uint16_t paragraphs)
{
    const uint16_t size = peek16(header, MCB_SIZE);
    if (size <= paragraphs)
        return;
    const uint16_t rest = uint16_t(header + paragraphs + 1);
    // The rest is written first because it inherits the old signature, which the next line
    // overwrites. Cutting 100 paragraphs to 40 puts a free header 41 after this one with 59
    // paragraphs; a surplus of one leaves a free block of size 0.
    write_mcb(rest, peek8(header, 0), 0, uint16_t(size - paragraphs - 1));
    write_mcb(header, MCB_MIDDLE, peek16(header, MCB_OWNER), paragraphs);
}

void build_chain(uint16_t first_free)
{
    // The DOS block takes whatever space is left so that the first free header lands exactly on
    // first_free. The shell needs CEh + 2Fh + 3 = 100h paragraphs, so first_free must lie more
    // than that above the first header, or the subtraction wraps.
    const uint16_t dos_paragraphs = uint16_t(first_free - FIRST_MCB_SEGMENT - NEEDED_FOR_SHELL);
    const uint16_t shell_header = uint16_t(FIRST_MCB_SEGMENT + dos_paragraphs + 1);
    shell_psp_segment = uint16_t(shell_header + 1);
    const uint16_t environment_header = uint16_t(shell_psp_segment + SHELL_PSP_PARAGRAPHS);
    write_mcb(FIRST_MCB_SEGMENT, MCB_MIDDLE, DOS_OWNER, dos_paragraphs);
    write_mcb(shell_header, MCB_MIDDLE, shell_psp_segment, SHELL_PSP_PARAGRAPHS);
    write_mcb(environment_header, MCB_MIDDLE, shell_psp_segment, SHELL_ENVIRONMENT_PARAGRAPHS);
    write_mcb(first_free, MCB_LAST, 0, uint16_t(CONVENTIONAL_TOP_SEGMENT - first_free - 1));
    parts::write_shell_psp(shell_psp_segment, uint16_t(environment_header + 1));
}

} // namespace

memory_block block_at(uint16_t header)
{
    return memory_block{header, peek16(header, MCB_OWNER), peek16(header, MCB_SIZE), peek8(header, 0)};
}

// On success only segment is set; when memory is short only largest is set; a broken chain sets
// neither.
uint16_t dos_allocate(uint16_t paragraphs, uint16_t* segment, uint16_t* largest, uint16_t from_header)
{
    uint16_t best = 0;
    for (uint16_t header = from_header;; header = next_header(header)) {
        if (!valid(header))
            return DOS_ERROR_ARENA_TRASHED;
        if (peek16(header, MCB_OWNER) == 0) {
            // Joining before the size is read lets several small free neighbours satisfy one
            // request, and makes best the largest joined size.
            if (!join_free_followers(header))
                return DOS_ERROR_ARENA_TRASHED;
            const uint16_t size = peek16(header, MCB_SIZE);
            if (size >= paragraphs) {
                split(header, paragraphs);
                poke16(header, MCB_OWNER, current_psp());
                *segment = uint16_t(header + 1);
                return 0;
            }
            if (size > best)
                best = size;
        }
        if (peek8(header, 0) == MCB_LAST)
            break;
    }
    *largest = best;
    return DOS_ERROR_NOT_ENOUGH_MEMORY;
}

uint16_t dos_free(uint16_t segment)
{
    const uint16_t header = uint16_t(segment - 1);
    if (!valid(header))
        return DOS_ERROR_INVALID_BLOCK;
    // The block keeps its size and place in the chain; no neighbour is joined here.
    poke16(header, MCB_OWNER, 0);
    return 0;
}

uint16_t dos_resize(uint16_t segment, uint16_t paragraphs, uint16_t* largest)
{
    const uint16_t header = uint16_t(segment - 1);
    if (!valid(header))
        return DOS_ERROR_INVALID_BLOCK;
    // The free followers are joined even when the block is to shrink or the request then fails.
    // After a failure the block therefore keeps the larger size reported in largest.
    if (!join_free_followers(header))
        return DOS_ERROR_ARENA_TRASHED;
    const uint16_t size = peek16(header, MCB_SIZE);
    if (paragraphs > size) {
        *largest = size;
        return DOS_ERROR_NOT_ENOUGH_MEMORY;
    }
    split(header, paragraphs);
    return 0;
}

uint16_t largest_free_block()
{
    uint16_t segment = 0, largest = 0;
    // Asking for FFFFh paragraphs is meant to fail and so report the largest size. The walk joins
    // free neighbours on its way, and a broken chain gives 0.
    if (dos_allocate(0xFFFF, &segment, &largest) == 0)
        return 0xFFFF;
    return largest;
}

void free_blocks_of(uint16_t owner)
{
    for (uint16_t header = FIRST_MCB_SEGMENT; valid(header); header = next_header(header)) {
        // Only owners change during the walk, so the sizes that lead to the next header stay
        // valid.
        if (peek16(header, MCB_OWNER) == owner)
            poke16(header, MCB_OWNER, 0);
        if (peek8(header, 0) == MCB_LAST)
            break;
    }
}

void set_block_owner(uint16_t segment, uint16_t owner) { poke16(uint16_t(segment - 1), MCB_OWNER, owner); }

// The chain is built anew, so earlier allocations are forgotten.
void set_first_free_mcb(uint16_t header) { build_chain(header); }

void link_upper_memory()
{
    uint16_t header = FIRST_MCB_SEGMENT;
    // The walk must end at the last conventional block, so this is for a chain that does not yet
    // reach into upper memory.
    while (peek8(header, 0) == MCB_MIDDLE)
        header = next_header(header);
    // The last conventional block gives up its last paragraph for the
    // header of the system block.
    const uint16_t system_header = uint16_t(CONVENTIONAL_TOP_SEGMENT - 1);
    write_mcb(header, MCB_MIDDLE, peek16(header, MCB_OWNER), uint16_t(system_header - header - 1));
    // The system block spans the gap up to upper memory; being owned by DOS, it is passed over by
    // allocations.
    write_mcb(system_header, MCB_MIDDLE, DOS_OWNER, uint16_t(UPPER_MEMORY_MCB - system_header - 1));
    write_mcb(UPPER_MEMORY_MCB, MCB_LAST, 0, uint16_t(UPPER_MEMORY_END - UPPER_MEMORY_MCB - 1));
    upper_memory_present = true;
}

uint16_t allocation_strategy() { return strategy; }
void set_allocation_strategy(uint16_t s) { strategy = s; }

namespace {
// The block whose successor is the link into upper memory, or 0.
uint16_t block_before_upper_memory()
{
    for (uint16_t header = FIRST_MCB_SEGMENT; valid(header); header = next_header(header)) {
        // Compared before the signature is looked at, because an unlinked block is marked as last
        // while its size still leads to the link header.
        if (next_header(header) == UPPER_MEMORY_LINK_MCB) return header;
        if (peek8(header, 0) != MCB_MIDDLE) break;
    }
    return 0;
}
} // namespace

bool upper_memory_linked()
{
    const uint16_t header = upper_memory_present ? block_before_upper_memory() : 0;
    return header != 0 && peek8(header, 0) == MCB_MIDDLE;
}

bool set_upper_memory_link(bool linked)
{
    const uint16_t header = upper_memory_present ? block_before_upper_memory() : 0;
    if (header == 0) return false;
    // Only the signature changes, so the upper blocks keep their contents and owners while walks
    // stop short of them.
    poke8(header, 0, linked ? MCB_MIDDLE : MCB_LAST);
    return true;
}

uint16_t shell_psp() { return shell_psp_segment; }

namespace parts {
void reset_dos_memory()
{
    reset_dos_process();
    // Building the chain also writes the shell's PSP, so it follows the reset of the process
    // state.
    build_chain(DEFAULT_FIRST_FREE_MCB);
    strategy = 0;
    upper_memory_present = false;
}
} // namespace parts

} // namespace sim
