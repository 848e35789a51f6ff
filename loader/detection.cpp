// Finding the XMS driver, the EMS driver and the mouse driver at start-up.
#include "loader/driver_functions.h"
#include "loader/hook_entries.h"
#include "loader/resident_state.h"
#include "loader/startup.h"
#include "loader/swap_engine.h"

namespace loader {

using namespace platform;

namespace {

constexpr uint16_t MOUSE_VECTOR_OFFSET = 0x33 * 4;
constexpr uint8_t IRET_OPCODE = 0xCF;
constexpr uint16_t FIRST_IRQ_VECTOR = 8;
constexpr uint16_t MOUSE_GET_INFORMATION = 0x24;
constexpr uint16_t MOUSE_STATE_SIZE = 0x15;

} // namespace

void detect_xms()
{
    if (uint8_t(multiplex_call(XMS_INSTALLED_CHECK, nullptr)) != XMS_INSTALLED) return;
    far_address entry = 0;
    multiplex_call(XMS_GET_ENTRY, &entry);
    xms_entry = entry;
    xms_present = 1;
}

void detect_ems()
{
    uint16_t driver = far_segment(dos_get_vector(EMS_VECTOR));
    read_far(ems_name, driver, EMS_DEVICE_NAME_OFFSET, sizeof ems_name);
    for (uint16_t i = 0; i < 8; ++i)
        if (ems_name[i] != EMS_DEVICE_NAME[i]) return;
    ems_registers r{EMS_GET_STATUS, 0, 0};
    if (ems_call(r) != 0) return;
    ems_usable = 1;
    r.ax = EMS_GET_FRAME;
    ems_frame = ems_call(r) == 0 ? r.bx : 0xFFFF;
}

void detect_mouse()
{
    mouse_irq_vector = FIRST_IRQ_VECTOR;
    uint16_t offset = peek16(0, MOUSE_VECTOR_OFFSET);
    mouse_segment = peek16(0, MOUSE_VECTOR_OFFSET + 2);
    if ((offset == 0 && mouse_segment == 0) || peek8(mouse_segment, offset) == IRET_OPCODE) return;
    mouse_registers r{MOUSE_GET_INFORMATION, 0, 0, 0};
    mouse_interrupt(r, nullptr);
    mouse_irq_vector = uint16_t(mouse_irq_vector + uint8_t(r.cx));
    // The pop-up saves the driver's state in a buffer of the size it asks
    // for, placed after the resident part over the initialisation code (the
    // image leaves that much room past it). A driver without the size query
    // leaves BX as it was, FFFFh: its state is not saved.
    r = mouse_registers{MOUSE_STATE_SIZE, 0xFFFF, 0, 0};
    mouse_interrupt(r, nullptr);
    uint16_t room = uint16_t((image_paragraphs() - resident_paragraphs()) * 16);
    if (r.bx <= room) mouse_state_bytes = r.bx;
}

} // namespace loader
