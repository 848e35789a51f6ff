// The swap engine: the swap space on EMS, XMS or the swap file, and the
// transfers between it and conventional memory. Swap space layout, on
// every medium: the main program's vector table at 0, the foreground's at
// 1,024, the main program's image at 2,048, the foreground after the image.
#pragma once
#include <stdint.h>
#include "loader/resident_state.h"

namespace loader {

constexpr uint16_t VECTOR_TABLE_BYTES = 1024;
constexpr uint32_t IMAGE_OFFSET = 2048;
// The room reserved for the foreground: 620 KB.
constexpr uint32_t FOREGROUND_ROOM_BYTES = 634880;
constexpr uint16_t FOREGROUND_ROOM_PARAS = uint16_t(FOREGROUND_ROOM_BYTES / 16);

constexpr uint16_t EMS_PAGE_BYTES = 16384;
constexpr uint16_t DISK_CHUNK_BYTES = 32768;
constexpr uint32_t XMS_CHUNK_BYTES = 65536;

// swap_memory parts, swap_vectors slots, and the directions of both.
constexpr uint16_t PART_IMAGE = 0;
constexpr uint16_t PART_FOREGROUND = 1;
constexpr uint16_t SLOT_MAIN_PROGRAM = 0;
constexpr uint16_t SLOT_FOREGROUND = 1;
constexpr uint16_t TO_SWAP_SPACE = 0;
constexpr uint16_t TO_MEMORY = 1;

// The first F201h: copies the block, chooses the medium, saves the image and
// the vector table. 0 on success, FFFFh on failure. Initialisation code.
uint16_t register_popup(far_address block);
void choose_medium();

// Paragraphs in use from region_base on (the MCB walk). A broken chain (a
// signature other than 'M' or 'Z') sets swap_error and gives 0.
uint16_t compute_footprint();

void open_swap();
void close_swap();
void swap_memory(uint16_t part, uint16_t direction);
void swap_vectors(uint16_t slot, uint16_t direction);
void release_swap();

// INT 67h with r.ax (AH = function); r.bx and r.dx come back as the driver
// left them. 0 when the driver answered AH = 0, else FFFFh.
uint16_t ems_call(platform::ems_registers& r);

// The last block of DOS's memory chain in conventional memory, for the
// start-up's and the registration's size tests. False for a broken chain.
struct memory_block {
    uint16_t header;   // the MCB's paragraph
    uint16_t owner;
    uint16_t size;     // paragraphs after the header
};
bool last_memory_block(memory_block& last);

} // namespace loader
