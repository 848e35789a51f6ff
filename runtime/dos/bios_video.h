// BIOS video service (INT 10h) functions the console uses. DOS build only.
#pragma once
#include <stdint.h>

constexpr uint8_t VIDEO_SET_CURSOR = 0x02;       // BH page, DH row, DL column (from 0)
constexpr uint8_t VIDEO_GET_CURSOR = 0x03;       // BH page -> DH row, DL column
constexpr uint8_t VIDEO_SCROLL_UP = 0x06;        // AL lines (0 = blank), BH attribute, CX..DX window
constexpr uint8_t VIDEO_READ_CELL = 0x08;        // BH page -> AL character, AH attribute
constexpr uint8_t VIDEO_WRITE_CELLS = 0x09;      // AL character, BH page, BL attribute, CX count
constexpr uint8_t VIDEO_TELETYPE = 0x0E;         // AL character, BH page; AL 07h sounds the bell
constexpr uint8_t VIDEO_GET_MODE = 0x0F;         // -> AL mode, AH columns, BH active page

constexpr uint8_t VIDEO_ATTRIBUTE_NORMAL = 0x07; // light grey on black
