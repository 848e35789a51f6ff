// What the loader's interrupt entries hand back to their callers: the
// multiplex hook passes foreign calls through untouched and answers its own
// in AX alone; the disk hook passes the BIOS's results on, the video hook
// the caller's flags. (Every hardware interrupt is checked by the simulated
// CPU to give the interrupted program all its registers back.)
#include "tests/host/loader/loader_fixture.h"

namespace qvload_test {
namespace {

using entries = loader_test;

const sim::registers CALLER{0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888, 0x9999,
                            sim::FLAGS_ZERO};
sim::registers seen_by_previous;

// A multiplex handler before the loader's: notes what reached it, answers.
void previous_multiplex(int16_t)
{
    seen_by_previous = sim::regs();
    sim::regs().ax = 0xABCD;
    sim::regs().es = 0x0F0F;
}

sim::registers call(uint8_t vector, sim::registers in)
{
    sim::regs() = in;
    sim::software_interrupt(vector);
    return sim::regs();
}

TEST_F(entries, multiplex_passes_other_calls_on_and_answers_its_own_in_ax)
{
    sim::set_vector(MULTIPLEX_VECTOR, sim::register_host_handler(&previous_multiplex, 0));
    sim::install_ems();
    start_resident();

    sim::registers foreign = CALLER;
    foreign.ax = 0x1234;
    const sim::registers passed = call(MULTIPLEX_VECTOR, foreign);
    EXPECT_EQ(seen_by_previous, foreign);
    sim::registers answered = foreign;
    answered.ax = 0xABCD;
    answered.es = 0x0F0F;
    EXPECT_EQ(passed, answered);

    const struct { uint16_t ax, answer; } own[] = {{0xF200, 0x00FF}, {0xF203, FAILURE}, {0xF2FF, FAILURE}};
    for (const auto& c : own) {
        SCOPED_TRACE(c.ax);
        sim::registers in = CALLER;
        in.ax = c.ax;
        sim::registers expected = in;
        expected.ax = c.answer;
        EXPECT_EQ(call(MULTIPLEX_VECTOR, in), expected);
    }
    EXPECT_EQ(loader::unload_requested, 0);
}

TEST_F(entries, disk_gives_the_bios_results_and_video_the_callers_flags)
{
    sim::install_ems();
    start_resident();
    const sim::registers bios{0x0180, 0x0B0B, 0x0C0C, 0x0D0D, 0, 0x0E0E, 0, 0, 0x0F0F, sim::FLAGS_CARRY};
    sim::set_disk_bios_answer(bios);
    sim::registers expected = CALLER;
    expected.ax = bios.ax;
    expected.bx = bios.bx;
    expected.cx = bios.cx;
    expected.dx = bios.dx;
    expected.es = bios.es;
    expected.di = bios.di;
    expected.flags = CALLER.flags | sim::FLAGS_CARRY;
    EXPECT_EQ(call(sim::BIOS_DISK, CALLER), expected);
    EXPECT_EQ(loader::disk_busy, 0);

    sim::during_next_bios_call(sim::BIOS_VIDEO, [] { sim::regs().flags |= sim::FLAGS_CARRY; });
    sim::registers mode = CALLER;
    mode.ax = 0x0F00;                                       // get the video mode
    const sim::registers video = call(sim::BIOS_VIDEO, mode);
    EXPECT_EQ(video.ax, 80 << 8 | sim::video_mode());
    EXPECT_EQ(video.flags, CALLER.flags);
    EXPECT_EQ(loader::video_busy, 0);
}

} // namespace
} // namespace qvload_test
