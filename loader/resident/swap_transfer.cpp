// The swap engine's resident part: measuring the swap region, opening and
// closing the swap space, the memory and vector-table transfers in the
// largest chunk each medium allows, and releasing the swap space.
// Interrupt context during a pop-up; inside the main program's multiplex
// call at registration.
#include "loader/conventional_memory.h"
#include "loader/driver_functions.h"
#include "loader/dos_layout.h"
#include "loader/swap_engine.h"

namespace loader {

using namespace platform;

namespace {

enum class medium : uint8_t { none, ems, xms, disk };

// At most one medium is in use; none before registration.
medium medium_in_use()
{
    if (ems_handle) return medium::ems;
    if (xms_handle) return medium::xms;
    if (swap_handle) return medium::disk;
    return medium::none;
}

ems_registers ems_handle_call(uint16_t ax, uint16_t bx)
{
    return ems_registers{ax, bx, uint16_t(ems_handle - 1)};
}

// Maps a logical page into physical page 0 of the frame.
bool map_ems_page(uint16_t logical_page)
{
    ems_registers r = ems_handle_call(EMS_MAP_PAGE, logical_page);
    if (ems_call(r) == 0) return true;
    swap_error = 1;
    return false;
}

// Between segment:0 and the mapped page at page_offset.
void ems_copy(uint16_t page_offset, uint16_t segment, uint16_t count, uint16_t direction)
{
    if (direction == TO_MEMORY)
        copy_far(segment, 0, ems_frame, page_offset, count);
    else
        copy_far(ems_frame, page_offset, segment, 0, count);
}

// One XMS move between segment:0 and the block at offset.
void xms_transfer(uint32_t offset, uint16_t segment, uint32_t length, uint16_t direction)
{
    xms_move.length = length;
    far_address conventional = make_far(segment, 0);
    if (direction == TO_MEMORY) {
        xms_move.source_handle = xms_handle;
        xms_move.source_offset = offset;
        xms_move.destination_handle = 0;
        xms_move.destination_offset = conventional;
    } else {
        xms_move.source_handle = 0;
        xms_move.source_offset = conventional;
        xms_move.destination_handle = xms_handle;
        xms_move.destination_offset = offset;
    }
    if (xms_call(xms_entry, XMS_MOVE, nullptr, &xms_move) != XMS_SUCCESS) swap_error = 1;
}

bool seek_swap_file(uint32_t offset)
{
    if (dos_seek(swap_handle, offset)) return true;
    swap_error = 1;
    return false;
}

// One read or write at segment:0; a short one is a failure.
void disk_transfer(uint16_t segment, uint16_t count, uint16_t direction)
{
    uint16_t moved = direction == TO_MEMORY ? dos_read(swap_handle, segment, 0, count)
                                            : dos_write(swap_handle, segment, 0, count);
    if (moved != count) swap_error = 1;
}

uint16_t smaller(uint32_t bytes, uint32_t chunk)
{
    return uint16_t(bytes < chunk ? bytes : chunk);
}

} // namespace

uint16_t ems_call(ems_registers& r)
{
    return ems_interrupt(r) == 0 ? 0 : 0xFFFF;
}

uint16_t compute_footprint()
{
    // The footprint ends with the chain's last block that is free or
    // belongs to a program started after the loader: blocks beyond it
    // belong to programs below the loader (a shell keeps one at the top of
    // memory), are neither in the way of the image nor part of it, and stay
    // where they are.
    uint16_t header = uint16_t(psp_segment - 1), next, owner, end = 0;
    while ((next = block_after(header)) != LAST_BLOCK) {
        if (next == BROKEN_CHAIN) {
            swap_error = 1;
            return 0;
        }
        header = next;
        owner = peek16(header, MCB_OWNER);
        if (owner == 0 || owner > psp_segment) end = header;
    }
    if (end) header = end;
    // Everything from region_base up to that block's header, and the block
    // itself when it belongs to a program started after the loader. The
    // walk ends below the top of conventional memory, so the count fits 16
    // bits; it is taken in 32.
    owner = peek16(header, MCB_OWNER);
    uint32_t end_paragraph = uint32_t(header) + 1 + (owner > psp_segment ? peek16(header, MCB_SIZE) : 0);
    return end_paragraph > region_base ? uint16_t(end_paragraph - region_base) : 0;
}

void open_swap()
{
    switch (medium_in_use()) {
    case medium::ems: {
        // The page map of whoever uses EMS comes back at close_swap.
        ems_registers r = ems_handle_call(EMS_SAVE_MAP, 0);
        if (ems_call(r) != 0) swap_error = 1;
        break;
    }
    case medium::disk: {
        uint16_t handle = dos_open_read_write(swap_path);
        if (handle == FILE_ERROR)
            swap_error = 1;
        else
            swap_handle = handle;
        break;
    }
    default:
        break;
    }
}

void close_swap()
{
    switch (medium_in_use()) {
    case medium::ems: {
        ems_registers r = ems_handle_call(EMS_RESTORE_MAP, 0);
        ems_call(r);
        break;
    }
    case medium::disk:
        dos_close(swap_handle);
        break;
    default:
        break;
    }
}

void swap_memory(uint16_t part, uint16_t direction)
{
    uint16_t paras = image_paras;
    if (part == PART_FOREGROUND) {
        if (direction == TO_SWAP_SPACE) {
            foreground_paras = compute_footprint();
            // More than the room reserved for it would run past the swap space.
            if (foreground_paras > FOREGROUND_ROOM_PARAS) swap_error = 1;
            if (swap_error) return;
        }
        paras = foreground_paras;
    }
    if (paras == 0) return;
    uint32_t bytes = uint32_t(paras) * 16;
    uint32_t offset = IMAGE_OFFSET + (part == PART_FOREGROUND ? uint32_t(image_paras) * 16 : 0);
    uint16_t segment = region_base;

    disable_interrupts();
    switch (medium_in_use()) {
    case medium::ems: {
        uint16_t page = uint16_t(offset / EMS_PAGE_BYTES);
        uint16_t page_offset = uint16_t(offset % EMS_PAGE_BYTES);
        while (bytes) {
            uint16_t n = smaller(bytes, uint16_t(EMS_PAGE_BYTES - page_offset));
            if (map_ems_page(page)) ems_copy(page_offset, segment, n, direction);
            segment = uint16_t(segment + n / 16);
            bytes -= n;
            ++page;
            page_offset = 0;
        }
        break;
    }
    case medium::disk:
        if (!seek_swap_file(offset)) break;
        while (bytes) {
            uint16_t n = smaller(bytes, DISK_CHUNK_BYTES);
            disk_transfer(segment, n, direction);
            segment = uint16_t(segment + DISK_CHUNK_BYTES / 16);
            bytes -= n;
        }
        break;
    case medium::xms:
        while (bytes) {
            uint32_t n = bytes < XMS_CHUNK_BYTES ? bytes : XMS_CHUNK_BYTES;
            xms_transfer(offset, segment, n, direction);
            offset += XMS_CHUNK_BYTES;
            segment = uint16_t(segment + XMS_CHUNK_BYTES / 16);
            bytes -= n;
        }
        break;
    case medium::none:
        swap_error = 1;
        break;
    }
    enable_interrupts();
}

void swap_vectors(uint16_t slot, uint16_t direction)
{
    uint16_t offset = uint16_t(slot * VECTOR_TABLE_BYTES);
    disable_interrupts();
    switch (medium_in_use()) {
    case medium::xms:
        xms_transfer(offset, 0, VECTOR_TABLE_BYTES, direction);
        break;
    case medium::ems:
        if (map_ems_page(0)) ems_copy(offset, 0, VECTOR_TABLE_BYTES, direction);
        break;
    case medium::disk:
        if (seek_swap_file(offset)) disk_transfer(0, VECTOR_TABLE_BYTES, direction);
        break;
    case medium::none:
        swap_error = 1;
        break;
    }
    enable_interrupts();
}

void release_swap()
{
    if (ems_handle) {
        ems_registers r = ems_handle_call(EMS_DEALLOCATE, 0);
        ems_call(r);
        ems_handle = 0;
    } else if (xms_handle) {
        uint16_t dx = xms_handle;
        xms_call(xms_entry, XMS_FREE, &dx, nullptr);
        xms_handle = 0;
    } else {
        dos_delete(swap_path);
        swap_handle = 0;
    }
}

} // namespace loader
