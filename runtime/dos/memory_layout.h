// Where things lie in the program's data segment, from the linker script
// and the start-up. DOS build only.
//
// An .EXE (exe.ld) has its code in a segment of its own, and the data
// segment (DS = SS = ES) holds:
//   0            16 bytes kept free (no object's address is null)
//                constants, data
//                .noinit, not zeroed (stacks)
//                .bss, zeroed at start
//                environment copy            (start.cpp, at most
//                                             __environment_room bytes)
//                heap arena                  (up to the stack's limit)
//   top          stack, growing down from __stack_top
// A .COM (com.ld), and an .EXE linked with __one_segment, has the same
// order in its one segment (CS = DS = SS), with the code first (a .COM's
// at 100h, above the PSP).
//
// The linker scripts set 8 KB of stack (__stack_size) and fail the link
// when the environment's room and __heap_minimum (4 KB) would not fit
// between .bss and the stack; each can be changed per program with ld
// --defsym.
#pragma once
#include <stdint.h>

extern "C" {
extern char __bss_end[];
extern char __stack_limit[];      // lowest address the stack may use
extern char __stack_top[];
extern char __environment_room[];   // an absolute symbol: its address is the size
}

namespace rt {
namespace dos {

// Segment of the PSP, set before anything else runs.
extern uint16_t psp_segment;
// Lowest free address above the start-up's copies: the heap starts here.
extern char* free_memory_start;

inline uint16_t environment_room() { return uint16_t(reinterpret_cast<uintptr_t>(__environment_room)); }

} // namespace dos
} // namespace rt
