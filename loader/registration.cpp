// Registration: the main program's first F201h. Measures it, chooses the
// medium (EMS, then XMS, then the swap file), reports the choice, and saves
// the image and the vector table. Runs inside the main program's multiplex
// call, on the pop-up stack, with interrupts enabled; initialisation code.
#include "loader/conventional_memory.h"
#include "loader/driver_functions.h"
#include "loader/irq_masks.h"
#include "loader/messages.h"
#include "loader/swap_engine.h"

namespace loader {

using namespace platform;

namespace {

void allocate_ems(uint16_t pages)
{
    ems_registers r{EMS_UNALLOCATED_PAGES, 0, 0};
    uint16_t free_pages = ems_call(r) == 0 ? r.bx : 0xFFFF;
    if (int16_t(free_pages) < int16_t(pages)) return;
    r = ems_registers{EMS_ALLOCATE, pages, 0};
    uint16_t handle = ems_call(r) == 0 ? r.dx : 0xFFFF;
    ems_handle = uint16_t(handle + 1);
}

void allocate_xms(uint16_t kb)
{
    uint16_t largest = xms_call(xms_entry, XMS_QUERY_FREE, nullptr, nullptr);
    if (largest < kb) return;
    uint16_t dx = kb;
    if (xms_call(xms_entry, XMS_ALLOCATE, &dx, nullptr) == XMS_SUCCESS) xms_handle = dx;
}

// The swap region, from region_base to the top of memory, must fit the room
// the swap space reserves for the foreground.
bool region_fits()
{
    memory_block last;
    if (!last_memory_block(last)) return false;
    uint32_t top = uint32_t(last.header) + last.size + 1;
    return top <= region_base || top - region_base <= FOREGROUND_ROOM_PARAS;
}

} // namespace

void choose_medium()
{
    image_paras = compute_footprint();
    if (swap_error) return;
    if (!region_fits()) {
        swap_error = 1;
        return;
    }
    uint32_t total = uint32_t(image_paras) * 16 + IMAGE_OFFSET + FOREGROUND_ROOM_BYTES;
    uint16_t pages = uint16_t((total + EMS_PAGE_BYTES - 1) / EMS_PAGE_BYTES);
    uint16_t kb = uint16_t((total + 1023) / 1024);

    if (ems_allowed && ems_usable) allocate_ems(pages);
    if (!ems_handle && xms_allowed && xms_present) allocate_xms(kb);

    print_bios(MSG_SWAPPING);
    if (ems_handle) {
        print_bios(MSG_TO_EMS);
    } else if (xms_handle) {
        print_bios(MSG_TO_XMS);
    } else if (swap_path[0] == 0) {
        swap_error = 1;
        print_bios(MSG_DISABLED);
        return;
    } else {
        print_bios(MSG_TO_DISK);
        uint16_t handle = dos_create(swap_path);
        if (handle == FILE_ERROR) {
            swap_error = 1;
            swap_handle = 0;
            print_bios(MSG_FAILED);
            return;
        }
        swap_handle = handle;
        // The image goes 2,048 bytes into the new, empty file. A FAT driver
        // that does not extend a file on a seek past its end (DOSBox's on a
        // disk image) would put it at 0, so that room is written first; the
        // vector tables go over it later.
        if (dos_write(handle, 0, 0, IMAGE_OFFSET) != IMAGE_OFFSET) swap_error = 1;
        dos_close(handle);
    }
    print_bios(MSG_LINE_END);

    open_swap();
    if (!swap_error) {
        swap_memory(PART_IMAGE, TO_SWAP_SPACE);
        swap_vectors(SLOT_MAIN_PROGRAM, TO_SWAP_SPACE);
        main_irq_masks = pic_masks();
    }
    close_swap();
    if (swap_error && swap_handle) dos_delete(swap_path);
}

uint16_t register_popup(far_address block)
{
    enable_interrupts();
    read_far(&registration, far_segment(block), far_offset(block), sizeof registration);
    // The critical-error hook in force answers "fail" for the loader's own
    // transfers, so that a failed write is seen as one.
    critical_error_answer = CRITICAL_ERROR_FAIL;
    // The image is measured and saved with upper memory unlinked, as every
    // pop-up's entry sees it; the main program's own settings come back.
    allocation_state main_allocation = dos_exchange_allocation(CONVENTIONAL_ONLY);
    choose_medium();
    dos_exchange_allocation(main_allocation);
    critical_error_answer = CRITICAL_ERROR_IGNORE;
    if (swap_error) return 0xFFFF;
    registered = 1;
    return 0;
}

} // namespace loader
