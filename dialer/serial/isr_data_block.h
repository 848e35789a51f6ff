// The state a PC8250 port shares with its interrupt service routine.
//
// Each ring has one producer and one consumer. The service writes rx.head and
// tx.tail, the foreground writes rx.tail and tx.head; each index is a single
// 16-bit store, so the rings need no lock. Every other field that both sides
// change is read-modify-written by the foreground with interrupts disabled.
// Fields are volatile: the service runs between any two instructions.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr uint16_t RING_SIZE = 1024;
constexpr uint16_t RING_CAPACITY = RING_SIZE - 1;   // a full ring keeps one slot free

// Flow-control kinds: bits of handshake_on, blocking and blocked.
constexpr uint16_t HS_DTR_DSR = 1;
constexpr uint16_t HS_RTS_CTS = 2;
constexpr uint16_t HS_XON_XOFF = 4;

constexpr int16_t XON = 17;
constexpr int16_t XOFF = 19;

// Receive flow control holds the remote above the high mark and lets it go
// again at or below the low mark.
constexpr uint16_t RX_HIGH_WATER = 768;
constexpr uint16_t RX_LOW_WATER = 256;

// The trigger level PC8250 programs: a 16550's receive FIFO interrupts at
// this many bytes (FCR trigger 14). The service does not count on it (FCR
// is write-only, and another program may set a lower level).
constexpr uint16_t RX_FIFO_TRIGGER_LEVEL = 14;

// uart_type values.
constexpr int16_t UART_TYPE_8250 = 0;
constexpr int16_t UART_TYPE_16550 = 1;
constexpr int16_t UART_TYPE_NONE = 2;

struct ring_buffer {
    volatile uint16_t head;   // where the next byte is stored
    volatile uint16_t tail;   // the next byte to take
    volatile uint8_t data[RING_SIZE];

    static uint16_t next(uint16_t i) { return uint16_t((i + 1) & (RING_SIZE - 1)); }

    uint16_t used() const {
        uint16_t h = head, t = tail;
        return uint16_t((h - t) & (RING_SIZE - 1));
    }
    uint16_t free_space() const { return uint16_t(RING_CAPACITY - used()); }
    bool empty() const { return head == tail; }

    // Producer side: false (byte not kept) when the ring is full.
    bool put(uint8_t byte) {
        uint16_t h = head, n = next(h);
        if (n == tail) return false;
        data[h] = byte;
        head = n;
        return true;
    }
    // Consumer side: the byte at tail, or -1 when empty.
    int16_t take() {
        uint16_t t = tail;
        if (t == head) return -1;
        uint8_t byte = data[t];
        tail = next(t);
        return byte;
    }
    // Copies up to n bytes from tail onward without consuming them; returns
    // the number copied.
    int16_t peek(char* dst, int16_t n) const;
    // Consumer side: moves up to n bytes into dst; returns the number moved.
    // Reads head and writes tail once, so bytes stored meanwhile stay for the
    // next call.
    uint16_t take_into(char* dst, uint16_t n);
    // Producer side: stores up to n bytes from src while there is room;
    // returns the number stored. Reads tail and writes head once.
    uint16_t put_from(const char* src, uint16_t n);
};

struct isr_data_block {
    volatile uint16_t base;            // UART I/O base address
    volatile int16_t uart_type;        // UART_TYPE_*
    volatile int16_t overflow;         // 1: a received byte found rx full and was lost
    volatile int16_t tx_running;       // 1: a transmitter-empty interrupt will follow
    volatile uint16_t rx_interrupts;
    volatile uint16_t tx_interrupts;
    volatile uint16_t ms_interrupts;
    volatile uint16_t ls_interrupts;
    volatile uint16_t line_status;     // every LSR value read, ORed together
    volatile uint16_t handshake_on;    // HS_* kinds switched on
    volatile uint16_t blocking;        // HS_* ways this side holds the remote
    volatile uint16_t blocked;         // HS_* ways the remote holds this side
    volatile int16_t handshake_char;   // XON or XOFF to send ahead of data, -1 none
    volatile uint16_t modem_status;    // last MSR value
    ring_buffer tx;
    ring_buffer rx;
};

// The layout is fixed (field order and widths): code outside C++ may reach
// into the block by offset.
static_assert(offsetof(ring_buffer, head) == 0, "ring layout");
static_assert(offsetof(ring_buffer, tail) == 2, "ring layout");
static_assert(offsetof(ring_buffer, data) == 4, "ring layout");
static_assert(sizeof(ring_buffer) == 4 + RING_SIZE, "ring layout");
static_assert(offsetof(isr_data_block, base) == 0, "block layout");
static_assert(offsetof(isr_data_block, uart_type) == 2, "block layout");
static_assert(offsetof(isr_data_block, overflow) == 4, "block layout");
static_assert(offsetof(isr_data_block, tx_running) == 6, "block layout");
static_assert(offsetof(isr_data_block, rx_interrupts) == 8, "block layout");
static_assert(offsetof(isr_data_block, tx_interrupts) == 10, "block layout");
static_assert(offsetof(isr_data_block, line_status) == 16, "block layout");
static_assert(offsetof(isr_data_block, handshake_on) == 18, "block layout");
static_assert(offsetof(isr_data_block, blocking) == 20, "block layout");
static_assert(offsetof(isr_data_block, blocked) == 22, "block layout");
static_assert(offsetof(isr_data_block, handshake_char) == 24, "block layout");
static_assert(offsetof(isr_data_block, modem_status) == 26, "block layout");
static_assert(offsetof(isr_data_block, tx) == 28, "block layout");
static_assert(offsetof(isr_data_block, rx) == 28 + sizeof(ring_buffer), "block layout");
