// An expanded memory (LIM EMS) driver, installed by a test: INT 67h points
// into the driver's own segment, whose device header carries the name
// EMMXXXX0 at offset 0Ah. Pages of 16 KB; a page frame of four physical
// pages at E000h in the simulated memory. What a program writes into the
// frame is the mapped page's content: mapping another page puts the frame's
// bytes back into the page that was mapped and fetches the new one.
//
// Functions: 40h status, 41h page frame, 42h page counts, 43h allocate, 44h
// map (BX = FFFFh unmaps), 45h deallocate (refused, AH = 86h, while a page
// map is saved for the handle), 46h version, 47h save and 48h restore the
// page map (AH = 8Dh saving twice, 8Eh restoring none). Handles from 1, or
// from the first handle a test asks for.
#pragma once
#include <stdint.h>
#include <vector>

namespace sim {

constexpr uint8_t EMS_VECTOR = 0x67;
constexpr uint16_t EMS_DRIVER_SEGMENT = 0x00C0;
constexpr uint16_t EMS_NAME_OFFSET = 0x0A;
constexpr uint16_t EMS_FRAME_SEGMENT = 0xE000;
constexpr uint32_t EMS_PAGE_BYTES = 16384;
constexpr uint16_t EMS_PHYSICAL_PAGES = 4;

constexpr uint8_t EMS_OK = 0x00;
constexpr uint8_t EMS_SOFTWARE_MALFUNCTION = 0x80;
constexpr uint8_t EMS_INVALID_HANDLE = 0x83;
constexpr uint8_t EMS_MAP_SAVED = 0x86;
constexpr uint8_t EMS_NOT_ENOUGH_PAGES = 0x87;
constexpr uint8_t EMS_NOT_ENOUGH_FREE_PAGES = 0x88;
constexpr uint8_t EMS_ZERO_PAGES = 0x89;
constexpr uint8_t EMS_LOGICAL_PAGE_OUT_OF_RANGE = 0x8A;
constexpr uint8_t EMS_PHYSICAL_PAGE_OUT_OF_RANGE = 0x8B;
constexpr uint8_t EMS_MAP_ALREADY_SAVED = 0x8D;
constexpr uint8_t EMS_NO_MAP_SAVED = 0x8E;

void install_ems(uint16_t total_pages = 256, uint16_t first_handle = 1);
// What 40h answers (EMS_OK unless set).
void set_ems_status(uint8_t status);
// After `good` more map calls (44h), the next one fails with AH = 80h.
void fail_ems_map_after(uint32_t good);

struct ems_call_record { uint8_t function, al; uint16_t bx, dx; uint8_t status; bool interrupts_enabled; };
const std::vector<ems_call_record>& ems_calls();

uint16_t ems_free_pages();
uint16_t ems_handles_open();
// A page's bytes as they stand (the frame's bytes for a mapped page).
std::vector<uint8_t> ems_page(uint16_t handle, uint16_t logical_page);

} // namespace sim
