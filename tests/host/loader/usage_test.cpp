// qvload asked for its usage text (a '?' among the switches, or the word
// HELP): the text through the BIOS teletype and nothing else, resident or
// not; words that only contain the letters stay switches.
#include "loader/messages.h"
#include "tests/host/loader/loader_fixture.h"

namespace qvload_test {
namespace {

using usage = loader_test;

void resident_copy(int16_t)
{
    if (sim::regs().ax == INSTALLED_CHECK)
        sim::regs().ax = 0x00FF;
}

TEST_F(usage, a_question_mark_or_help_prints_the_usage_and_changes_nothing)
{
    for (const char* tail : {"/?", "?", "-?", "-E /?", "PC:\\TMP ?", "/HELP", "help", "-Help", "X /help E"}) {
        for (bool already_resident : {false, true}) {
            SCOPED_TRACE(std::string(tail) + (already_resident ? ", resident already" : ""));
            SetUp();
            sim::install_ems();
            sim::set_env("TEMP", "C:\\TMP");
            main_program_is(main_program());
            if (already_resident)
                sim::set_vector(MULTIPLEX_VECTOR, sim::register_host_handler(&resident_copy, 0));
            const sim::loader_result r = start(tail);
            EXPECT_EQ(r.printed, loader::MSG_USAGE);
            EXPECT_FALSE(r.resident);
            EXPECT_EQ(r.exit_code, 0);
            expect_all_undone();
            // Nothing but the text: no vector set, no driver asked, no EXEC.
            EXPECT_EQ(sim::loader_calls(), std::vector<std::string>{"print " + std::string(loader::MSG_USAGE)});
            EXPECT_EQ(sim::ems_calls().size(), 0u);
        }
    }
}

// H, L, U and the like are no switches and are skipped, as before: these
// start qvload.
TEST_F(usage, words_that_are_not_help_stay_switches)
{
    const struct { const char* tail; const char* line; } cases[] = {
        {"/H", "  Swapping to EMS\r\n"},
        {"/U", "  Swapping to EMS\r\n"},
        {"/HELPX", "  Swapping to EMS\r\n"},     // E on, then P with the directory X
        {"-EHELP", "  Swapping to XMS\r\n"},     // EMS off, then P with an empty directory
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        SetUp();
        sim::install_ems();
        sim::install_xms();
        sim::set_env("TEMP", "C:\\TMP");
        const sim::loader_result r = start_resident(c.tail);
        EXPECT_EQ(r.printed, c.line);
    }
}

} // namespace
} // namespace qvload_test
