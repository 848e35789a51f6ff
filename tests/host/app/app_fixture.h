// What the QVdial start-up tests share: a fresh simulated PC per test, a
// run of the program, setup files, and text as a DOS handle carries it.
#pragma once
#include <gtest/gtest.h>

#include <stdint.h>
#include <string>
#include <vector>

#include "dialer/app/qvdial.h"
#include "sim/pc.h"

namespace app_test {

// Text as it reaches a standard handle: the runtime writes LF as CR LF.
inline std::string dos_text(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A setup record of the full 115 bytes with port and speed little-endian
// at offsets 2 and 4; the other bytes are filler that must not matter.
inline std::string setup_bytes(uint16_t com_port, uint16_t baud)
{
    std::string bytes(115, '\xA5');
    bytes[2] = char(com_port & 0xFF);
    bytes[3] = char(com_port >> 8);
    bytes[4] = char(baud & 0xFF);
    bytes[5] = char(baud >> 8);
    return bytes;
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
