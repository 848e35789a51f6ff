// A QVdial run against the modem simulator on COM1, with a setup file for
// COM1 at 2400 bit/s.
#pragma once
#include <memory>
#include <string>

#include "sim/uart_ports.h"
#include "tests/host/app/app_fixture.h"
#include "tools/modemsim/sim_attach.h"

namespace app_test {

constexpr uint64_t AFTER_START_MS = 10000;   // the start-up is over by then

class SessionTest : public QvdialTest {
protected:
    void SetUp() override
    {
        QvdialTest::SetUp();
        // A run that misses its end fails quickly instead of polling for hours.
        sim::set_time_limit_us(uint64_t(600) * 1000 * 1000);
        sim::write_file("C:\\QVCONFIG.CFG", setup_bytes(1, 2400));
    }
    void TearDown() override
    {
        line.reset();
        sim::reset();
    }

    void attach_modem(const std::string& scenario_text = "")
    {
        std::string error;
        ASSERT_TRUE(modemsim::parse_scenario(scenario_text, "test", world, error)) << error;
        line.reset(new modemsim::modem_on_line(*sim::com_port(0), world, sim::now_us()));
    }

    // What the modem got from the PC.
    std::string sent() const { return line->from_pc(); }

    modemsim::scenario world;
    std::unique_ptr<modemsim::modem_on_line> line;
};

} // namespace app_test
