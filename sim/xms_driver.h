// An extended memory (XMS) driver, installed by a test: it hooks INT 2Fh,
// answers AX = 4300h with AL = 80h and AX = 4310h with its entry in ES:BX,
// and passes every other multiplex call on. Called far at its entry with AH
// = function:
//   08h  AX = largest free block in KB, DX = all free KB
//   09h  DX = KB: AX = 1 and DX = handle, or AX = 0 and BL = A0h
//   0Ah  DX = handle: AX = 1, or AX = 0 and BL = A2h
//   0Bh  DS:SI = move record: AX = 1, or AX = 0 and BL = the error: A3h-A6h
//        for a handle, or an offset and length that reach past the block
//        (or past the first megabyte for handle 0, whose offset is
//        segment:offset), A7h for an odd length
// The largest free block may be smaller than all free memory (fragmented).
#pragma once
#include <stdint.h>
#include <vector>

#include "sim/vectors.h"

namespace sim {

constexpr uint16_t XMS_DRIVER_SEGMENT = 0x0100;
constexpr uint8_t XMS_BLOCK_NOT_FOUND = 0xA0;     // all extended memory is allocated / not enough
constexpr uint8_t XMS_INVALID_HANDLE = 0xA2;
constexpr uint8_t XMS_INVALID_SOURCE_HANDLE = 0xA3;
constexpr uint8_t XMS_INVALID_SOURCE_OFFSET = 0xA4;
constexpr uint8_t XMS_INVALID_DESTINATION_HANDLE = 0xA5;
constexpr uint8_t XMS_INVALID_DESTINATION_OFFSET = 0xA6;
constexpr uint8_t XMS_INVALID_LENGTH = 0xA7;
constexpr uint8_t XMS_PARITY_ERROR = 0xA9;

void install_xms(uint16_t largest_block_kb = 15360, uint16_t free_kb = 15360);
far_address xms_entry();
// After `good` more moves (0Bh), the next one fails with BL = A9h.
void fail_xms_move_after(uint32_t good);

struct xms_move_call {
    uint32_t length;
    uint16_t source_handle;
    uint32_t source_offset;
    uint16_t destination_handle;
    uint32_t destination_offset;
    uint8_t error;            // 0 when done
    bool interrupts_enabled;
};
const std::vector<xms_move_call>& xms_moves();
void clear_xms_moves();
uint16_t xms_handles_open();
// A block's bytes.
const std::vector<uint8_t>& xms_block(uint16_t handle);

} // namespace sim
