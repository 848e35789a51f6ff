// The multiplex service's registration, INT 2Fh AX = F201h the first time,
// while the main program runs under the loader's EXEC. Interrupt context,
// on the pop-up stack; the registration enables interrupts. The entry
// answers every other F2h function itself. Initialisation code: the entry
// calls it only while registration_open, when this code is still there.
#include "loader/resident_hooks.h"
#include "loader/resident_state.h"
#include "loader/swap_engine.h"

namespace loader {

void registration_service(interrupt_frame& frame)
{
    // One registration per run of the main program; after the loader went
    // resident the registration code is gone.
    registration_open = 0;
    uint16_t answer = register_popup(platform::make_far(frame.es, uint16_t(frame.ebx)));
    frame.eax = (frame.eax & 0xFFFF0000u) | answer;
}

} // namespace loader
