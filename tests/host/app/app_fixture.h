// What the QVdial start-up tests share: a fresh simulated PC per test, a
// run of the program, setup files, and text as a DOS handle carries it.
#pragma once
#include <gtest/gtest.h>

#include <stdint.h>
#include <string>
#include <vector>

#include "dialer/app/qvdial.h"
#include "sim/pc.h"
#include "tests/host/support/dos_text.h"

namespace app_test {

using test_support::contains;
using test_support::dos_text;

// A full setup record whose filler bytes must not matter.
inline std::string setup_bytes(uint16_t com_port, uint16_t baud)
{
    return test_support::setup_record(com_port, baud, '\xA5');
}

// ESC and Q typed once the start-up is long over: they leave the terminal,
// or the ESC ends the wait of -W.
inline void leave_terminal_later() { sim::type_keys("\x1bQ", 60000); }

class QvdialTest : public ::testing::Test {
protected:
    void SetUp() override { sim::reset(); }

    static sim::program_result run(std::vector<std::string> args)
    {
        return sim::run_program(qvdial_main, std::move(args));
    }
};

} // namespace app_test
