// The simulated DOS and BIOS settings behind dialer/platform/dos_services.h
// that a test sets up or looks at.
#pragma once
#include <stdint.h>

namespace sim {

// DOS's Ctrl-Break checking flag (INT 21h 33h); off after reset, as with
// BREAK=OFF.
bool break_checking();
void set_break_checking(bool on);

// Feature byte 1 of the BIOS configuration table (INT 15h C0h): 70h after
// reset, as DOSBox reports; bit 1 marks a Micro Channel machine.
// NO_CONFIGURATION_SERVICE makes the BIOS answer with carry set.
constexpr int16_t NO_CONFIGURATION_SERVICE = -1;
constexpr int16_t DEFAULT_FEATURE_BYTE1 = 0x70;
void set_system_feature_byte1(int16_t value);

} // namespace sim
