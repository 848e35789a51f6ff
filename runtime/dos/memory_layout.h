// Where things lie in the program's one 64 KB segment, from the linker
// script and the start-up. DOS build only.
//
//   0 (or 100h)  code, constants, data       (.COM: the PSP below 100h)
//                .bss, zeroed at start
//                environment copy            (start.cpp)
//                heap arena                  (up to the stack's limit)
//   top          stack, growing down from __stack_top
//
// The linker scripts set 8 KB of stack (__stack_size) and fail the link
// when less than 4 KB (__heap_minimum) would be left for the heap; either
// can be changed per program with ld --defsym.
#pragma once
#include <stdint.h>

extern "C" {
extern char __bss_end[];
extern char __stack_limit[];      // lowest address the stack may use
extern char __stack_top[];
}

namespace rt {
namespace dos {

// Segment of the PSP, set before anything else runs.
extern uint16_t psp_segment;
// Lowest free address above the start-up's copies: the heap starts here.
extern char* free_memory_start;

} // namespace dos
} // namespace rt
