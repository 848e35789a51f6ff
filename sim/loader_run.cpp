#include "sim/loader_host.h"

#include <string.h>

#include "dialer/platform/port_io.h"
#include "loader/hook_tables.h"
#include "loader/resident_state.h"
#include "loader/startup.h"
#include "sim/bios.h"
#include "sim/dos_process.h"
#include "sim/interrupts.h"

namespace sim {
namespace {

// Every variable of the loader's data segment, so that each run starts from
// the values the DOS image would load.
struct field { void* at; size_t size; };
#define LOADER_FIELD(name) field{&loader::name, sizeof loader::name}
const field loader_fields[] = {
    LOADER_FIELD(popup_active), LOADER_FIELD(xms_allowed), LOADER_FIELD(ems_allowed),
    LOADER_FIELD(psp_segment), LOADER_FIELD(swap_path), LOADER_FIELD(ems_name),
    LOADER_FIELD(ems_usable), LOADER_FIELD(ems_frame), LOADER_FIELD(ems_handle),
    LOADER_FIELD(xms_present), LOADER_FIELD(xms_entry), LOADER_FIELD(xms_handle),
    LOADER_FIELD(xms_move), LOADER_FIELD(swap_handle), LOADER_FIELD(image_paras),
    LOADER_FIELD(foreground_paras), LOADER_FIELD(region_base), LOADER_FIELD(registered),
    LOADER_FIELD(unload_requested), LOADER_FIELD(hotkey_pending), LOADER_FIELD(swap_error),
    LOADER_FIELD(registration), LOADER_FIELD(indos_flag), LOADER_FIELD(loader_dta),
    LOADER_FIELD(mouse_irq_vector), LOADER_FIELD(mouse_segment), LOADER_FIELD(mouse_state_bytes),
    LOADER_FIELD(disk_busy), LOADER_FIELD(video_busy),
    LOADER_FIELD(saved_stack), LOADER_FIELD(saved_psp), LOADER_FIELD(saved_dta),
    LOADER_FIELD(saved_break), LOADER_FIELD(full_block_paras), LOADER_FIELD(saved_mcb_paras),
    LOADER_FIELD(registration_open), LOADER_FIELD(critical_error_answer),
    LOADER_FIELD(critical_error_routine), LOADER_FIELD(mouse_irq_stub_routine), LOADER_FIELD(old_int08), LOADER_FIELD(old_int09),
    LOADER_FIELD(old_int10), LOADER_FIELD(old_int13), LOADER_FIELD(old_int1b),
    LOADER_FIELD(old_int23), LOADER_FIELD(old_int24), LOADER_FIELD(old_int28),
    LOADER_FIELD(old_int2f), LOADER_FIELD(program_path), LOADER_FIELD(permanent_hooks),
    LOADER_FIELD(exec_hooks),
};
#undef LOADER_FIELD

// Taken before the first run, while the variables still hold their start values.
void restore_start_values()
{
    static std::vector<std::vector<uint8_t>> start;
    if (start.empty())
        for (const field& f : loader_fields)
            start.emplace_back(static_cast<uint8_t*>(f.at), static_cast<uint8_t*>(f.at) + f.size);
    for (size_t i = 0; i < start.size(); ++i)
        memcpy(loader_fields[i].at, start[i].data(), loader_fields[i].size);
}

} // namespace

loader_result run_loader(const std::string& tail, bool loaded_high)
{
    restore_start_values();
    loader_result result;
    result.psp = start_program(tail, loaded_high);
    loader::psp_segment = result.psp;
    const size_t printed_from = teletype_output().size();
    const bool shell_interrupts = interrupts_enabled();
    try {
        // The start-up's end: INT 21h AX = 4C00h when the initialisation returns.
        exit_program(uint8_t(loader::qvload_main()));
    } catch (const program_end& end) {
        result.resident = end.resident;
        result.exit_code = end.code;
    }
    // DOS returns to the shell through the shell's own INT 21h frame: its
    // interrupt flag comes back, whatever the loader left.
    if (shell_interrupts)
        ::platform::enable_interrupts();
    else
        ::platform::disable_interrupts();
    result.printed = teletype_output().substr(printed_from);
    return result;
}

} // namespace sim
