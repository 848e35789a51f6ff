// The loader's start: the initialisation in its fixed order, the EXEC of
// the main program, and staying resident or undoing everything.
#include "loader/conventional_memory.h"
#include "loader/dos_layout.h"
#include "loader/hook_entries.h"
#include "loader/hook_tables.h"
#include "loader/messages.h"
#include "loader/resident_state.h"
#include "loader/startup.h"
#include "loader/swap_engine.h"
#include "loader/teardown.h"

namespace loader {

using namespace platform;

namespace {

constexpr uint8_t CR = '\r';
constexpr uint16_t INSTALLED_CHECK = 0xF200;
constexpr uint8_t INSTALLED = 0xFF;
constexpr uint16_t UPPER_MEMORY_SEGMENT = 0xA000;
constexpr uint8_t DIVIDE_ERROR_VECTOR = 0x00;
constexpr uint16_t DOS_INSUFFICIENT_MEMORY = 8;

// The first paragraph after the loader's initial block. The block holds the
// whole running loader; beyond that it is made large enough that the swap
// region, from its end to the top of memory, fits the room the swap space
// reserves for the foreground (the memory in between is hidden inside the
// loader's block during pop-ups and never swapped).
uint16_t initial_block_end()
{
    uint16_t end = uint16_t(psp_segment + image_paragraphs());
    uint16_t block_end = uint16_t(psp_segment + peek16(uint16_t(psp_segment - 1), MCB_SIZE));
    memory_block last;
    if (!last_memory_block(last)) return end;
    uint16_t top = uint16_t(last.header + last.size + 1);
    if (top > FOREGROUND_ROOM_PARAS) {
        uint16_t fitting = uint16_t(top - FOREGROUND_ROOM_PARAS);
        if (fitting > block_end) fitting = block_end;      // DOS gave no more
        if (fitting > end) end = fitting;
    }
    return end;
}

void fail_start(uint16_t outcome)
{
    print_bios(MSG_CANNOT_LOAD);
    if (swap_error)
        print_bios(MSG_ERROR_BUILDING_SWAP_FILE);
    else if (outcome == DOS_INSUFFICIENT_MEMORY)
        print_bios(MSG_INSUFFICIENT_MEMORY);
    else
        print_bios(MSG_LINE_END);
    teardown(0);
}

} // namespace

int16_t qvload_main()
{
    // The EXEC parameter block: the own environment and FCBs, and the own
    // command tail, emptied once the switches are read.
    uint16_t environment = peek16(psp_segment, PSP_ENVIRONMENT);
    exec_parameter_block exec_block{environment, make_far(psp_segment, PSP_TAIL_LENGTH),
                                    make_far(psp_segment, PSP_FIRST_FCB),
                                    make_far(psp_segment, PSP_SECOND_FCB)};

    if (usage_asked()) {
        print_bios(MSG_USAGE);
        return 0;
    }
    if (uint8_t(multiplex_call(INSTALLED_CHECK, nullptr)) == INSTALLED) {
        print_bios(MSG_ALREADY_RESIDENT);
        return 0;
    }
    scan_environment(environment);
    if (!build_program_path(environment)) {
        print_bios(MSG_PROGRAM_PATH_TOO_LONG);
        return 0;
    }
    apply_switches();
    poke8(psp_segment, PSP_TAIL_LENGTH, 0);
    poke8(psp_segment, PSP_TAIL_LENGTH + 1, CR);
    if (!build_swap_name()) {
        print_bios(MSG_SWAP_DIRECTORY_TOO_LONG);
        // TEMP belongs to every program: one it is too long for qvload
        // leaves no swap directory, and the disk is not offered.
        if (swap_directory_given_by_switch()) return 0;
    }
    detect_xms();
    detect_ems();
    if (code_segment() > UPPER_MEMORY_SEGMENT) {
        print_bios(MSG_CANNOT_LOADHIGH);
        return 0;
    }
    indos_flag = dos_indos_address();
    loader_dta = dos_get_dta();
    detect_mouse();

    find_memory_top();

    fill_hook_tables();
    install_hooks(permanent_hooks);

    region_base = initial_block_end();
    dos_resize_block(psp_segment, uint16_t(region_base - psp_segment));

    install_hooks(exec_hooks);
    swap_error = 0;
    far_address divide_error = dos_get_vector(DIVIDE_ERROR_VECTOR);

    // The main program is loaded, with its environment, into conventional
    // memory, as a plain start does it also under LOADHIGH.
    allocation_state user_allocation = dos_exchange_allocation(CONVENTIONAL_ONLY);
    registration_open = 1;
    uint16_t outcome = dos_exec(program_path, &exec_block);
    bool failed = outcome != 0;
    if (!failed) {
        outcome = dos_child_status();
        failed = uint8_t(outcome) != 0;
    }
    registration_open = 0;
    dos_exchange_allocation(user_allocation);
    if (swap_error) failed = true;

    dos_set_vector(DIVIDE_ERROR_VECTOR, divide_error);
    restore_hooks(exec_hooks);
    if (failed) {
        fail_start(outcome);
        return 0;
    }

    full_block_paras = peek16(uint16_t(psp_segment - 1), MCB_SIZE);
    // The mouse state buffer lies over this code: no pop-up may start before
    // DOS has taken the stay-resident call (inside it InDOS holds them off).
    disable_interrupts();
    popup_active = 0;
    dos_stay_resident(resident_paragraphs());
}

} // namespace loader
