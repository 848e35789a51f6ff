// The simulated interrupt vector table: 256 far addresses at 0000:0000 of
// the simulated memory, as DOS functions 25h and 35h set and get them. After
// reset each vector holds its own distinct "BIOS" address in segment F000h,
// where the ROM holds an IRET; the BIOS's default handlers (sim/bios.h) run
// for the vectors that have one.
//
// Host code that stands in for real-mode code at some far address (the
// serial IRQ entries, a null Ctrl-Break handler) registers itself and gets a
// far address of its own in segment HOST_CODE_SEGMENT (in the ROM area, out
// of the way of conventional memory), or at a far address of its choice (a
// driver whose code must lie in its own segment). Interrupt delivery
// reads the vector and runs the host function registered at that address
// (run_host_handler); a vector that points at no host function is the
// BIOS's default handler. The registry outlives sim::reset: code stays
// where it was loaded.
#pragma once
#include <stdint.h>
#include "dialer/platform/dos_services.h"

namespace sim {

using platform::far_address;

constexpr int VECTOR_COUNT = 256;
constexpr uint16_t BIOS_SEGMENT = 0xF000;
constexpr uint16_t HOST_CODE_SEGMENT = 0xF800;

inline constexpr far_address make_far(uint16_t segment, uint16_t offset)
{
    return (far_address(segment) << 16) | offset;
}
inline constexpr uint16_t far_segment(far_address a) { return uint16_t(a >> 16); }
inline constexpr uint16_t far_offset(far_address a) { return uint16_t(a & 0xFFFF); }

// The table as it stands, and as reset leaves it.
far_address vector(uint8_t number);
void set_vector(uint8_t number, far_address address);   // for tests: no DOS call
far_address bios_vector(uint8_t number);

// Host functions at far addresses. Registering the same function with the
// same argument again gives the same address.
using host_handler = void (*)(int16_t argument);
far_address register_host_handler(host_handler fn, int16_t argument);
// Puts a host function at a chosen address (replacing what was there).
void register_host_handler_at(far_address address, host_handler fn, int16_t argument);
// Runs the host function at the address with its argument; false, and
// nothing run, when none is registered there.
bool run_host_handler(far_address address);
bool is_host_handler(far_address address);

} // namespace sim
