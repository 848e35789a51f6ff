// The multiplex service, INT 2Fh AH = F2h. Interrupt context, interrupts
// disabled, except for the registration, which enables them.
#include "loader/resident_hooks.h"
#include "loader/resident_state.h"
#include "loader/swap_engine.h"

namespace loader {

namespace {

constexpr uint8_t INSTALLED_CHECK = 0x00;
constexpr uint8_t REGISTER = 0x01;
constexpr uint8_t UNLOAD = 0x02;
constexpr uint16_t INSTALLED = 0x00FF;
constexpr uint16_t FAILURE = 0xFFFF;
constexpr uint16_t HOTKEY_BYTES_OFFSET = 6;      // hotkey_shift, then hotkey_scan

} // namespace

void multiplex_service(interrupt_frame& frame)
{
    uint16_t answer = FAILURE;
    switch (uint8_t(frame.ax)) {
    case INSTALLED_CHECK:
        answer = INSTALLED;
        break;
    case REGISTER:
        if (registered) {
            platform::read_far(&registration.hotkey_shift, frame.es,
                               uint16_t(frame.bx + HOTKEY_BYTES_OFFSET), 2);
        } else if (registration_open) {
            // One registration per run of the main program; after the loader
            // went resident the registration code is gone.
            registration_open = 0;
            answer = register_popup(platform::make_far(frame.es, frame.bx));
        }
        break;
    case UNLOAD:
        unload_requested = 1;
        answer = 0;
        break;
    }
    frame.ax = answer;
}

} // namespace loader
