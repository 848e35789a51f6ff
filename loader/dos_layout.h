// The fields of DOS's own structures that qvload reads and writes: the
// memory control block (the paragraph before each memory block) and the PSP.
#pragma once
#include <stdint.h>

namespace loader {

constexpr uint16_t MCB_SIGNATURE = 0;        // MCB_MIDDLE, or MCB_LAST for the chain's last block
constexpr uint16_t MCB_OWNER = 1;            // the owner's PSP segment; 0 = free
constexpr uint16_t MCB_SIZE = 3;             // paragraphs after the header
constexpr uint8_t MCB_MIDDLE = 'M';
constexpr uint8_t MCB_LAST = 'Z';

constexpr uint16_t PSP_PARENT = 0x16;        // the PSP of the program that started this one
constexpr uint16_t PSP_ENVIRONMENT = 0x2C;   // the environment block's segment
constexpr uint16_t PSP_FIRST_FCB = 0x5C;
constexpr uint16_t PSP_SECOND_FCB = 0x6C;
constexpr uint16_t PSP_TAIL_LENGTH = 0x80;
constexpr uint16_t PSP_TAIL = 0x81;          // the command tail, ended by CR

} // namespace loader
