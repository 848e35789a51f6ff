// A QVdial run of a dialer script against the modem simulator on COM1,
// with a setup file for COM1 at 2400 bit/s.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialer/app/program_state.h"
#include "dialer/app/qvdial.h"
#include "sim/pc.h"
#include "tests/host/support/dos_text.h"
#include "sim/uart_ports.h"
#include "tools/modemsim/sim_attach.h"

namespace script_test {

using test_support::contains;
using test_support::count_of;
using test_support::dos_text;
using test_support::ends_with;
using test_support::setup_record;

constexpr const char* SCRIPT_PATH = "C:\\TEST.SCR";

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::reset();
        // A script that misses its end fails in simulated minutes, not hours.
        sim::set_time_limit_us(uint64_t(900) * 1000 * 1000);
        sim::write_file("C:\\QVCONFIG.CFG", setup_record(1, 2400));
    }
    void TearDown() override
    {
        line.reset();
        sim::reset();   // no UART event left pending
    }

    // The modem simulator on COM1, powered on now with the scenario. Its
    // carrier detect follows the carrier (&C1), as QVdial's initialisation
    // sets it: with the simulator's power-on &C0 every start-up would first
    // take the escape that tells a held carrier from a call (tests/host/app).
    // A defaults line of the scenario replaces this one.
    void attach_modem(const std::string& scenario_text = "")
    {
        std::string error;
        ASSERT_TRUE(modemsim::parse_scenario("defaults &C1\n" + scenario_text, "test", world, error)) << error;
        line.reset(new modemsim::modem_on_line(*sim::com_port(0), world, sim::now_us()));
    }

    // Writes the script (bytes as given: "\n" stays a bare LF) and runs
    // QVdial with the options, then -F and the script.
    sim::program_result run_script(const std::string& script, std::vector<std::string> options = {})
    {
        sim::write_file(SCRIPT_PATH, script);
        options.push_back("-F");
        options.push_back(SCRIPT_PATH);
        return sim::run_program(qvdial_main, options);
    }

    // Everything the modem got from the PC.
    std::string sent() const { return line ? line->from_pc() : std::string(); }
    // What it got after the initialisation's OK.
    std::string sent_after_init() const
    {
        const std::string all = sent();
        const size_t init = all.find("AT &F &C1 &D2\r");
        return init == std::string::npos ? all : all.substr(init + 14);
    }

    // The initialisation result line, and what the program showed after it.
    static std::string init_line() { return dos_text("Success\t\t\n"); }
    static std::string shown_after_init(const std::string& out)
    {
        const std::string init = init_line();
        const size_t at = out.find(init);
        return at == std::string::npos ? out : out.substr(at + init.size());
    }

    static uint64_t now_ms() { return sim::now_us() / 1000; }

    modemsim::scenario world;
    std::unique_ptr<modemsim::modem_on_line> line;
};

} // namespace script_test
