// What kind of PC this is.
#pragma once
#include <stdint.h>

// 1 on a Micro Channel machine (INT 15h C0h feature byte 1, bit 1), else 0;
// 0 also when the BIOS lacks the configuration service.
int16_t is_micro_channel();
