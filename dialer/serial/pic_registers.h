// 8259A programmable interrupt controllers of the PC/AT: the master serves
// IRQ 0-7, the slave IRQ 8-15 through the master's IRQ 2.
#pragma once
#include <stdint.h>

// I/O ports.
constexpr uint16_t PIC_MASTER_COMMAND = 0x20;   // W: ICW1, OCW2, OCW3; R: IRR or ISR (per OCW3)
constexpr uint16_t PIC_MASTER_MASK = 0x21;      // RW: OCW1, the interrupt mask (bit set = masked); W: ICW2-4
constexpr uint16_t PIC_SLAVE_COMMAND = 0xA0;
constexpr uint16_t PIC_SLAVE_MASK = 0xA1;

constexpr int16_t PIC_LINES = 8;                // lines per controller
constexpr int16_t PIC_CASCADE_IRQ = 2;          // master line the slave is wired to

// Vectors the PC BIOS programs: IRQ 0-7 at 08h-0Fh, IRQ 8-15 at 70h-77h.
constexpr uint8_t PIC_MASTER_VECTOR_BASE = 0x08;
constexpr uint8_t PIC_SLAVE_VECTOR_BASE = 0x70;

// Command port writes are told apart by bits 4 and 3:
//   bit 4 set:            ICW1 (starts initialisation)
//   bits 4,3 = 0,0:       OCW2 (end of interrupt, priority)
//   bits 4,3 = 0,1:       OCW3 (register read select, special mask)
constexpr uint8_t PIC_ICW1 = 0x10;
constexpr uint8_t PIC_ICW1_ICW4_NEEDED = 0x01;
constexpr uint8_t PIC_ICW1_SINGLE = 0x02;
constexpr uint8_t PIC_ICW4_8086 = 0x01;
constexpr uint8_t PIC_ICW4_AUTO_EOI = 0x02;

constexpr uint8_t PIC_OCW2_LEVEL_MASK = 0x07;   // the IRQ level for specific commands
constexpr uint8_t PIC_OCW2_EOI = 0x20;          // non-specific end of interrupt
constexpr uint8_t PIC_OCW2_SPECIFIC_EOI = 0x60; // | level
constexpr uint8_t PIC_OCW2_ROTATE_EOI = 0xA0;   // non-specific EOI and rotate priority
constexpr uint8_t PIC_OCW2_SET_PRIORITY = 0xC0; // | level: that level becomes the lowest
constexpr uint8_t PIC_OCW2_ROTATE_SPECIFIC_EOI = 0xE0;

constexpr uint8_t PIC_OCW3 = 0x08;
constexpr uint8_t PIC_OCW3_READ_IRR = 0x0A;     // next command-port read gives IRR
constexpr uint8_t PIC_OCW3_READ_ISR = 0x0B;     // next command-port read gives ISR

inline constexpr uint8_t pic_irq_bit(int16_t irq) { return uint8_t(1u << (irq % PIC_LINES)); }
