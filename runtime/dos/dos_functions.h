// DOS (INT 21h) and BIOS function numbers the runtime uses, and the PSP
// fields it reads. DOS build only.
#pragma once
#include <stdint.h>

// INT 21h, function number in AH.
constexpr uint8_t DOS_CHECK_INPUT = 0x0B;        // AL = FFh when a key waits
constexpr uint8_t DOS_READ_KEY = 0x08;           // no echo, with Ctrl-C check
constexpr uint8_t DOS_BUFFERED_INPUT = 0x0A;     // DS:DX: max, count, text, CR
constexpr uint8_t DOS_CURRENT_DRIVE = 0x19;      // AL: 0 = A
constexpr uint8_t DOS_SET_VECTOR = 0x25;         // AL vector, DS:DX handler
constexpr uint8_t DOS_GET_DATE = 0x2A;           // CX year, DH month, DL day, AL weekday
constexpr uint8_t DOS_GET_TIME = 0x2C;           // CH hour, CL minute, DH second, DL 1/100
constexpr uint8_t DOS_KEEP_RESIDENT = 0x31;      // AL code, DX paragraphs
constexpr uint8_t DOS_BREAK_FLAG = 0x33;         // AL 0 get (DL), 1 set (DL)
constexpr uint8_t DOS_GET_VECTOR = 0x35;         // AL vector -> ES:BX
constexpr uint8_t DOS_CREATE = 0x3C;             // CX attributes, DS:DX path
constexpr uint8_t DOS_OPEN = 0x3D;               // AL access, DS:DX path
constexpr uint8_t DOS_CLOSE = 0x3E;
constexpr uint8_t DOS_READ = 0x3F;               // BX handle, CX count, DS:DX buffer
constexpr uint8_t DOS_WRITE = 0x40;              // CX = 0 would truncate the file
constexpr uint8_t DOS_SEEK = 0x42;               // AL origin, CX:DX offset -> DX:AX
constexpr uint8_t DOS_ATTRIBUTES = 0x43;         // AL 0: get
constexpr uint8_t DOS_CURRENT_DIRECTORY = 0x47;  // DL drive (0 current), DS:SI 64 bytes
constexpr uint8_t DOS_IOCTL = 0x44;               // AL 0: BX handle -> DX device information
constexpr uint8_t DOS_RESIZE_BLOCK = 0x4A;       // ES block, BX paragraphs
constexpr uint8_t DOS_EXIT = 0x4C;               // AL code
constexpr uint8_t DOS_COMMIT = 0x68;             // BX handle (DOS 3.3)

inline uint16_t dos_ax(uint8_t function, uint8_t al = 0) { return uint16_t(function << 8 | al); }

// PSP fields.
constexpr uint16_t PSP_MEMORY_TOP = 0x02;        // first segment after the program's memory
constexpr uint16_t PSP_ENVIRONMENT = 0x2C;       // segment of the environment block
constexpr uint16_t PSP_TAIL_LENGTH = 0x80;
constexpr uint16_t PSP_TAIL = 0x81;              // ends with CR
constexpr uint16_t PSP_PARAGRAPHS = 0x10;

constexpr uint16_t PARAGRAPH = 16;
constexpr uint32_t SEGMENT_BYTES = 0x10000;
