// 8250 / 16450 / 16550 UART: register offsets from the I/O base address and
// their bits. R = read, W = write, RW = both. The DLAB bit of LCR switches
// offsets 0 and 1 over to the divisor latch.
#pragma once
#include <stdint.h>

// Register offsets, DLAB = 0.
constexpr uint8_t UART_RBR = 0;   // R   receive buffer
constexpr uint8_t UART_THR = 0;   // W   transmit holding
constexpr uint8_t UART_IER = 1;   // RW  interrupt enable
constexpr uint8_t UART_IIR = 2;   // R   interrupt identification
constexpr uint8_t UART_FCR = 2;   // W   FIFO control (16550)
constexpr uint8_t UART_LCR = 3;   // RW  line control
constexpr uint8_t UART_MCR = 4;   // RW  modem control
constexpr uint8_t UART_LSR = 5;   // R   line status
constexpr uint8_t UART_MSR = 6;   // R   modem status
constexpr uint8_t UART_SCR = 7;   // RW  scratch (not on the original 8250)

// Register offsets, DLAB = 1.
constexpr uint8_t UART_DLL = 0;   // RW  divisor latch, low byte
constexpr uint8_t UART_DLM = 1;   // RW  divisor latch, high byte

// The divisor divides this rate (1.8432 MHz crystal / 16).
constexpr int32_t UART_BASE_RATE = 115200;

// IER
constexpr uint8_t UART_IER_RX_DATA = 0x01;       // received data (and FIFO time-out)
constexpr uint8_t UART_IER_THRE = 0x02;          // transmit holding register empty
constexpr uint8_t UART_IER_LINE_STATUS = 0x04;   // overrun, parity, framing, break
constexpr uint8_t UART_IER_MODEM_STATUS = 0x08;  // CTS, DSR, RI, CD changed
constexpr uint8_t UART_IER_ALL = 0x0F;

// IIR. Bit 0 clear means an interrupt is pending; bits 1-2 give the cause,
// bit 3 marks the 16550's character time-out (reported with the receive
// cause); bits 6-7 are both set while the FIFOs are on.
constexpr uint8_t UART_IIR_NO_INTERRUPT = 0x01;
constexpr uint8_t UART_IIR_CAUSE_MASK = 0x07;    // low three bits, with bit 0
constexpr uint8_t UART_IIR_MODEM_STATUS = 0x00;  // lowest priority; cleared by reading MSR
constexpr uint8_t UART_IIR_THRE = 0x02;          // cleared by reading IIR or writing THR
constexpr uint8_t UART_IIR_RX_DATA = 0x04;       // cleared when the FIFO is below its trigger
constexpr uint8_t UART_IIR_LINE_STATUS = 0x06;   // highest priority; cleared by reading LSR
constexpr uint8_t UART_IIR_RX_TIMEOUT = 0x08;    // ORed with UART_IIR_RX_DATA
constexpr uint8_t UART_IIR_FIFO_MASK = 0xC0;
constexpr uint8_t UART_IIR_FIFO_ENABLED = 0xC0;  // a 16550 whose FIFO works
constexpr uint8_t UART_IIR_UNUSED_MASK = 0xF8;   // always 0 on an 8250 / 16450 with FCR 0

// FCR
constexpr uint8_t UART_FCR_ENABLE = 0x01;
constexpr uint8_t UART_FCR_CLEAR_RX = 0x02;
constexpr uint8_t UART_FCR_CLEAR_TX = 0x04;
constexpr uint8_t UART_FCR_DMA_MODE = 0x08;
constexpr uint8_t UART_FCR_TRIGGER_MASK = 0xC0;  // receive trigger level:
constexpr uint8_t UART_FCR_TRIGGER_1 = 0x00;
constexpr uint8_t UART_FCR_TRIGGER_4 = 0x40;
constexpr uint8_t UART_FCR_TRIGGER_8 = 0x80;
constexpr uint8_t UART_FCR_TRIGGER_14 = 0xC0;
constexpr uint8_t UART_FIFO_SIZE = 16;

// LCR
constexpr uint8_t UART_LCR_WORD_MASK = 0x03;     // data bits - 5
constexpr uint8_t UART_LCR_WORD_5 = 0x00;
constexpr uint8_t UART_LCR_WORD_6 = 0x01;
constexpr uint8_t UART_LCR_WORD_7 = 0x02;
constexpr uint8_t UART_LCR_WORD_8 = 0x03;
constexpr uint8_t UART_LCR_STOP_2 = 0x04;        // 2 stop bits (1.5 with 5 data bits)
constexpr uint8_t UART_LCR_PARITY_MASK = 0x38;
constexpr uint8_t UART_LCR_PARITY_NONE = 0x00;
constexpr uint8_t UART_LCR_PARITY_ODD = 0x08;
constexpr uint8_t UART_LCR_PARITY_EVEN = 0x18;
constexpr uint8_t UART_LCR_PARITY_MARK = 0x28;
constexpr uint8_t UART_LCR_PARITY_SPACE = 0x38;
constexpr uint8_t UART_LCR_PARITY_ENABLE = 0x08; // the three bits: enable, even, stick
constexpr uint8_t UART_LCR_PARITY_EVEN_BIT = 0x10;
constexpr uint8_t UART_LCR_PARITY_STICK = 0x20;
constexpr uint8_t UART_LCR_BREAK = 0x40;         // hold the line in the spacing state
constexpr uint8_t UART_LCR_DLAB = 0x80;

// MCR
constexpr uint8_t UART_MCR_DTR = 0x01;
constexpr uint8_t UART_MCR_RTS = 0x02;
constexpr uint8_t UART_MCR_OUT1 = 0x04;
constexpr uint8_t UART_MCR_OUT2 = 0x08;          // on a PC: gates the interrupt output to the IRQ line
constexpr uint8_t UART_MCR_LOOPBACK = 0x10;      // DTR->DSR, RTS->CTS, OUT1->RI, OUT2->CD

// LSR. Bits 1-4 and 7 clear when LSR is read.
constexpr uint8_t UART_LSR_DATA_READY = 0x01;
constexpr uint8_t UART_LSR_OVERRUN = 0x02;
constexpr uint8_t UART_LSR_PARITY = 0x04;
constexpr uint8_t UART_LSR_FRAMING = 0x08;
constexpr uint8_t UART_LSR_BREAK = 0x10;
constexpr uint8_t UART_LSR_THRE = 0x20;          // transmit holding register (or FIFO) empty
constexpr uint8_t UART_LSR_TEMT = 0x40;          // transmitter completely idle
constexpr uint8_t UART_LSR_FIFO_ERROR = 0x80;    // 16550: an error byte is in the FIFO
constexpr uint8_t UART_LSR_ERROR_MASK = 0x1E;

// MSR. The delta bits (0-3) clear when MSR is read.
constexpr uint8_t UART_MSR_DELTA_CTS = 0x01;
constexpr uint8_t UART_MSR_DELTA_DSR = 0x02;
constexpr uint8_t UART_MSR_TRAILING_RI = 0x04;   // RI went from on to off
constexpr uint8_t UART_MSR_DELTA_CD = 0x08;
constexpr uint8_t UART_MSR_CTS = 0x10;
constexpr uint8_t UART_MSR_DSR = 0x20;
constexpr uint8_t UART_MSR_RI = 0x40;
constexpr uint8_t UART_MSR_CD = 0x80;
constexpr uint8_t UART_MSR_DELTA_MASK = 0x0F;
