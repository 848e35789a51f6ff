// Undoing the loader: on a failed start (free_memory 0) and at the unload
// after a pop-up (free_memory 1).
#pragma once
#include <stdint.h>

namespace loader {

// Releases the swap space, puts the permanent hooks back and, when
// free_memory is set, frees the loader's environment and its own block.
void teardown(uint16_t free_memory);

} // namespace loader
