// A PC8250 on COM1 of the simulated PC with the modem simulator on its far
// side, and a Modem on the port.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialer/app/program_state.h"
#include "dialer/modem/modem.h"
#include "dialer/serial/irq_table.h"
#include "dialer/serial/pc8250.h"
#include "rt/host_reset.h"
#include "rt/stdio.h"
#include "sim/pc.h"
#include "sim/uart_ports.h"
#include "tools/modemsim/sim_attach.h"

class ModemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::reset();
        rt_reset_for_new_program();
        reset_irq_table();
        reset_program_state();
        reset_modem_table();
    }
    void TearDown() override
    {
        modem.reset();
        sim_modem.reset();
        port.reset();
        sim::reset();   // no UART event left pending when the process ends
    }

    // The port at 2400 bit/s, DTR and RTS on, the simulated modem powered on
    // with the scenario, and a Modem for the named row.
    void start(const std::string& scenario_text, const char* modem_name = "Hayes Compatible")
    {
        std::string error;
        ASSERT_TRUE(modemsim::parse_scenario(scenario_text, "test", world, error)) << error;
        port.reset(new PC8250(0, 2400, PC8250_KEEP_PARITY, -1, -1, 1, 1, 0, 0, 0));
        ASSERT_EQ(port->status, 0);
        sim_modem.reset(new modemsim::modem_on_line(*sim::com_port(0), world, sim::now_us()));
        modem.reset(new Modem(port.get(), modem_name, ""));
    }

    // What the modem simulator got from the PC since the start.
    std::string sent() const { return sim_modem->from_pc(); }

    static std::string shown()
    {
        rt::fflush(rt::out);
        return sim::captured_stdout();
    }
    static uint64_t now_ms() { return sim::now_us() / 1000; }

    modemsim::scenario world;
    std::unique_ptr<PC8250> port;
    std::unique_ptr<modemsim::modem_on_line> sim_modem;
    std::unique_ptr<Modem> modem;
};
