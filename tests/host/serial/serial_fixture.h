// The simulated PC with its four 16550A ports, and what a test of the
// driver needs around it.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialer/platform/port_io.h"
#include "dialer/serial/irq_table.h"
#include "dialer/serial/pc8250.h"
#include "dialer/serial/pic_registers.h"
#include "dialer/serial/uart_registers.h"
#include "sim/clock.h"
#include "sim/interrupts.h"
#include "sim/machine.h"
#include "sim/pic8259.h"
#include "sim/system_services.h"
#include "sim/uart_ports.h"
#include "sim/uart_test_peer.h"
#include "sim/vectors.h"

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::reset();
        reset_irq_table();
    }

    static sim::uart8250& com(int16_t index) { return *sim::com_port(index); }

    // What another program left in the UART: rate, framing, modem control.
    static void leave_uart(uint16_t base, uint16_t divisor, uint8_t lcr, uint8_t mcr)
    {
        platform::outb(uint16_t(base + UART_LCR), UART_LCR_DLAB);
        platform::outb(uint16_t(base + UART_DLL), uint8_t(divisor));
        platform::outb(uint16_t(base + UART_DLM), uint8_t(divisor >> 8));
        platform::outb(uint16_t(base + UART_LCR), lcr);
        platform::outb(uint16_t(base + UART_MCR), mcr);
    }

    // QVdial's way of opening a port: keep the framing, raise DTR and RTS.
    static constexpr char KEEP = PC8250_KEEP_PARITY;

    static std::string received_text(const sim::uart_test_peer& peer) { return peer.text(); }

    // Simulated time passes; the interrupt service runs meanwhile.
    static void wait_ms(uint64_t ms) { sim::advance_ms(ms); }

    // Reads everything waiting, waiting up to ms for more.
    static std::string drain(RS232& port, int32_t ms)
    {
        std::string got;
        int16_t c;
        while ((c = port.timed_read_char(ms)) >= 0) got += char(c);
        return got;
    }
};

// A byte pattern with every value, for transfers.
inline std::string pattern(size_t n, unsigned seed = 1)
{
    std::string s;
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s += char(x >> 16);
    }
    return s;
}
