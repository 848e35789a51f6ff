// DOS's memory: the chain of memory control blocks in conventional memory,
// as real bytes (one paragraph before each block: signature 'M', or 'Z' for
// the last; owner PSP, 0 = free; size in paragraphs), with the rules of
// INT 21h functions 48h, 49h and 4Ah.
//
// After reset: DOS's own block (owner 0008h) from FIRST_MCB_SEGMENT, the
// shell's PSP block and environment, and one free block up to A000h whose
// header is at DEFAULT_FIRST_FREE_MCB.
#pragma once
#include <stdint.h>

namespace sim {

constexpr uint16_t FIRST_MCB_SEGMENT = 0x0200;
constexpr uint16_t DEFAULT_FIRST_FREE_MCB = 0x0700;
constexpr uint16_t DOS_OWNER = 0x0008;
constexpr uint8_t MCB_MIDDLE = 'M';
constexpr uint8_t MCB_LAST = 'Z';
constexpr uint16_t MCB_OWNER = 1;
constexpr uint16_t MCB_SIZE = 3;

// DOS error codes of the memory functions.
constexpr uint16_t DOS_ERROR_ARENA_TRASHED = 7;
constexpr uint16_t DOS_ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint16_t DOS_ERROR_INVALID_BLOCK = 9;

struct memory_block { uint16_t header, owner, paragraphs; uint8_t signature; };
memory_block block_at(uint16_t header);

// 48h for the current PSP, first fit: 0 and the block's segment, or the
// error and the largest block free. From another header than the first
// MCB, the walk covers only the chain from there (upper memory).
uint16_t dos_allocate(uint16_t paragraphs, uint16_t* segment, uint16_t* largest,
                      uint16_t from_header = FIRST_MCB_SEGMENT);
// 49h: 0 or the error.
uint16_t dos_free(uint16_t segment);
// 4Ah: 0 or the error; on error 8, the most the block can have.
uint16_t dos_resize(uint16_t segment, uint16_t paragraphs, uint16_t* largest);
// What 48h with BX = FFFFh answers.
uint16_t largest_free_block();
// At a program's end: every block it owns becomes free.
void free_blocks_of(uint16_t owner);
void set_block_owner(uint16_t segment, uint16_t owner);

// For tests: moves the first free block's header (before any program is
// started), so that a program loads lower or higher.
void set_first_free_mcb(uint16_t header);
// Upper memory linked into the chain, as with DOS=UMB: the block that ends
// at A000h is followed by a system block over the adapters' memory and a
// free block from UPPER_MEMORY_MCB + 1 to the EMS page frame at E000h.
constexpr uint16_t UPPER_MEMORY_MCB = 0xC7FF;
constexpr uint16_t UPPER_MEMORY_END = 0xE000;
void link_upper_memory();
// 5800h-5803h: the allocation strategy is kept (48h stays first fit from
// the first block); the link state is the signature of the block before
// upper memory. Without upper memory, 5803h is refused (false).
uint16_t allocation_strategy();
void set_allocation_strategy(uint16_t strategy);
bool upper_memory_linked();
bool set_upper_memory_link(bool linked);
// The shell's PSP (COMMAND.COM, the parent of every program a test starts).
uint16_t shell_psp();

} // namespace sim
