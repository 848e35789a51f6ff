// The EMS driver's (INT 67h, AH = function) and the XMS driver's (far call,
// AH = function) functions that qvload calls, with the answers it reads.
#pragma once
#include <stdint.h>

namespace loader {

constexpr uint8_t EMS_VECTOR = 0x67;
constexpr uint16_t EMS_DEVICE_NAME_OFFSET = 0x0A;   // in the INT 67h segment
constexpr char EMS_DEVICE_NAME[] = "EMMXXXX0";
constexpr uint16_t EMS_GET_STATUS = 0x4000;
constexpr uint16_t EMS_GET_FRAME = 0x4100;
constexpr uint16_t EMS_UNALLOCATED_PAGES = 0x4200;
constexpr uint16_t EMS_ALLOCATE = 0x4300;
constexpr uint16_t EMS_MAP_PAGE = 0x4400;
constexpr uint16_t EMS_DEALLOCATE = 0x4500;
constexpr uint16_t EMS_SAVE_MAP = 0x4700;
constexpr uint16_t EMS_RESTORE_MAP = 0x4800;

// Through INT 2Fh.
constexpr uint16_t XMS_INSTALLED_CHECK = 0x4300;
constexpr uint8_t XMS_INSTALLED = 0x80;
constexpr uint16_t XMS_GET_ENTRY = 0x4310;
// Through the entry.
constexpr uint16_t XMS_QUERY_FREE = 0x0800;
constexpr uint16_t XMS_ALLOCATE = 0x0900;
constexpr uint16_t XMS_FREE = 0x0A00;
constexpr uint16_t XMS_MOVE = 0x0B00;
constexpr uint16_t XMS_SUCCESS = 1;               // AX

} // namespace loader
