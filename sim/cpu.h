// The simulated CPU's registers as interrupt handlers and far-called
// drivers see them, and the ways code reaches a handler: INT n, and the
// "push the flags, call far" with which a hook chains to the handler before
// it. The interrupt flag itself is kept by sim/interrupts.h.
//
// Code at an address that is neither a host function nor a BIOS default
// handler does not exist: reaching it is a test failure.
#pragma once
#include <stdint.h>
#include "sim/vectors.h"

namespace sim {

constexpr uint16_t FLAGS_CARRY = 0x0001;
constexpr uint16_t FLAGS_ZERO = 0x0040;

struct registers {
    uint16_t ax, bx, cx, dx, si, di, bp, ds, es, flags;
    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t al() const { return uint8_t(ax); }
    void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | v << 8); }
    void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
    bool operator==(const registers& o) const;
    bool operator!=(const registers& o) const { return !(*this == o); }
};

// The register file; zero after reset.
registers& regs();

// INT number: flags pushed, IF cleared, the handler at the vector run, IF
// back as it was (IRET). The other flags are what the handler left.
void software_interrupt(uint8_t number);
// PUSHF and CALL FAR to a handler: IF kept as it is, put back after.
void call_as_interrupt(far_address handler);
// CALL FAR to a driver entry (XMS).
void call_far(far_address entry);

} // namespace sim
