// The pop-up: the foreground out, the main program in, its entry called,
// everything put back. Interrupt context: entered with interrupts disabled
// from the timer or idle decision, on the pop-up stack (the entry switched
// to it and keeps the interrupted stack in saved_stack). It starts only
// while no hardware interrupt but the timer's is in service.
//
// The foreground is never lost: when its memory or vector table could not
// be saved completely, nothing is loaded over it and the entry is not
// called. The loader's own swap transfers see their failures: while they
// run, the critical-error vector is the loader's hook answering "fail"; the
// main program's entry runs with its own vector table and the "ignore"
// answer.
#include "loader/conventional_memory.h"
#include "loader/dos_layout.h"
#include "loader/hook_entries.h"
#include "loader/hook_tables.h"
#include "loader/irq_masks.h"
#include "loader/resident_hooks.h"
#include "loader/resident_state.h"
#include "loader/swap_engine.h"
#include "loader/teardown.h"

namespace loader {

using namespace platform;

namespace {

constexpr uint8_t CRITICAL_ERROR_VECTOR = 0x24;
constexpr uint16_t MOUSE_SAVE_STATE = 0x16;
constexpr uint16_t MOUSE_RESTORE_STATE = 0x17;
constexpr uint16_t VIDEO_MEMORY_SEGMENT = 0xA000;
constexpr uint16_t FIRST_GUARDED_VECTOR = 0x0A;   // IRQ 2 to 7
constexpr uint16_t LAST_GUARDED_VECTOR = 0x0F;
constexpr uint16_t TIMER_IN_SERVICE = 0x0001;       // IRQ 0 in pic_in_service()

// The loader's critical-error hook, answering "fail", in place of the vector
// in force; returns that vector.
far_address guard_critical_errors()
{
    far_address in_force = dos_get_vector(CRITICAL_ERROR_VECTOR);
    critical_error_answer = CRITICAL_ERROR_FAIL;
    dos_set_vector(CRITICAL_ERROR_VECTOR, critical_error_routine);
    return in_force;
}

void unguard_critical_errors(far_address vector)
{
    dos_set_vector(CRITICAL_ERROR_VECTOR, vector);
    critical_error_answer = CRITICAL_ERROR_IGNORE;
}

// A hardware interrupt other than the timer's own is being served: the
// tick or the idle call came inside a device's handler, before its end of
// interrupt (DOS's idle call can come from a program running there). A
// pop-up now would keep that line and every line of lower priority blocked
// for as long as it runs (with IRQ 3 made the highest, all the others, the
// slave's and so the disk's IRQ 14 among them); a later tick or idle call
// starts it instead.
bool device_interrupt_in_service() { return (pic_in_service() & ~TIMER_IN_SERVICE) != 0; }

bool mouse_driver_above_loader()
{
    return mouse_segment > code_segment() && mouse_segment < VIDEO_MEMORY_SEGMENT
        && mouse_irq_vector >= FIRST_GUARDED_VECTOR && mouse_irq_vector <= LAST_GUARDED_VECTOR;
}

// Main program in, entry called, foreground back. The foreground is saved.
//
// The interrupt controllers' masks: from the first vector or byte of
// either side exchanged until the table and the memory of the side coming
// in are both whole, only the lines open in both sets are open, so no line
// opens onto a handler whose code is not there. Each side's own masks come
// in only after its table and memory: the main program's once its image is
// in (never when the image could not be loaded), the foreground's last.
void run_main_program()
{
    uint16_t foreground_masks = pic_masks();
    uint16_t both_masks = uint16_t(foreground_masks | main_irq_masks);
    set_pic_masks(both_masks);
    swap_vectors(SLOT_MAIN_PROGRAM, TO_MEMORY);
    far_address main_critical_error = guard_critical_errors();
    if (mouse_state_bytes) mouse_state_call(MOUSE_SAVE_STATE, mouse_state);
    if (mouse_driver_above_loader())
        dos_set_vector(uint8_t(mouse_irq_vector), mouse_irq_stub_routine);
    swap_memory(PART_IMAGE, TO_MEMORY);

    uint16_t mcb = uint16_t(psp_segment - 1);
    saved_mcb_paras = peek16(mcb, MCB_SIZE);
    poke16(mcb, MCB_SIZE, full_block_paras);
    if (!swap_error) {
        set_pic_masks(main_irq_masks);
        // The chain in memory is the registration's: the foreground's link
        // state and strategy are changed and put back over it.
        allocation_state foreground_allocation = dos_exchange_allocation(CONVENTIONAL_ONLY);
        unguard_critical_errors(main_critical_error);
        call_popup_entry(registration.popup_entry);
        guard_critical_errors();
        dos_exchange_allocation(foreground_allocation);
        set_pic_masks(both_masks);
    }
    poke16(mcb, MCB_SIZE, saved_mcb_paras);

    swap_memory(PART_FOREGROUND, TO_MEMORY);
    swap_vectors(SLOT_FOREGROUND, TO_MEMORY);
    set_pic_masks(foreground_masks);
}

} // namespace

void popup()
{
    if (popup_active || device_interrupt_in_service()) return;
    popup_active = 1;
    hotkey_pending = 0;

    saved_break = dos_get_break();
    dos_set_break(0);
    saved_dta = dos_get_dta();
    dos_set_dta(loader_dta);
    saved_psp = dos_get_psp();
    dos_set_psp(psp_segment);

    swap_error = 0;
    far_address foreground_critical_error = guard_critical_errors();
    open_swap();
    if (!swap_error) swap_memory(PART_FOREGROUND, TO_SWAP_SPACE);
    if (!swap_error) swap_vectors(SLOT_FOREGROUND, TO_SWAP_SPACE);
    bool foreground_saved = !swap_error;
    if (foreground_saved) run_main_program();
    close_swap();
    if (foreground_saved && mouse_state_bytes) mouse_state_call(MOUSE_RESTORE_STATE, mouse_state);

    dos_set_psp(saved_psp);
    dos_set_dta(saved_dta);
    dos_set_break(uint8_t(saved_break));

    if (unload_requested) {
        if (can_unload())
            teardown(1);
        else
            unload_requested = 0;
    }
    unguard_critical_errors(foreground_critical_error);
    disable_interrupts();
    popup_active = 0;
}

} // namespace loader
