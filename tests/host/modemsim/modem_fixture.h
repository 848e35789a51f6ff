// A simulated modem on a hand-driven millisecond clock, with what it sent
// to the DTE collected.
#pragma once
#include "hayes_modem.h"
#include "scenario.h"

#include <gtest/gtest.h>
#include <string>

struct modem_bench {
    explicit modem_bench(const std::string& scenario_text = "") {
        std::string error;
        EXPECT_TRUE(modemsim::parse_scenario(scenario_text, "test", world, error)) << error;
        modem.reset(new modemsim::hayes_modem(world, 0));
        modem->set_output([this](const std::string& b) { out += b; });
        modem->set_dtr(true);
        modem->set_rts(true);
    }
    // Sends bytes and returns what the modem answered meanwhile.
    std::string say(const std::string& bytes) {
        out.clear();
        modem->from_dte(bytes);
        return take();
    }
    // Lets ms pass and returns what the modem sent meanwhile.
    std::string wait(uint64_t ms) {
        modem->advance_to(modem->now_ms() + ms);
        return take();
    }
    std::string take() {
        std::string s;
        s.swap(out);
        return s;
    }

    modemsim::scenario world;
    std::unique_ptr<modemsim::hayes_modem> modem;
    std::string out;
};
