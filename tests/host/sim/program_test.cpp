// Program runs on the simulated PC: arguments, exit paths, captures, the
// files DOS closes at the end, and runs that would hang.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <string.h>
#include <string>

#include "rt/console.h"
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "rt/sys.h"
#include "sim/pc.h"

namespace {

class program_test : public ::testing::Test {
protected:
    void SetUp() override { sim::reset(); }
};

// Prints the split arguments and the raw command tail to stdout and PATH to stderr, so the
// captures can be told apart. A missing variable prints as "none", and argc becomes the exit code.
int echo_arguments(int argc, char** argv)
{
    for (int i = 0; i < argc; ++i)
        rt::printf("[%s]", argv[i]);
    rt::printf("(%s)", rt::sys::command_tail());
    const char* path = rt::sys::getenv("PATH");
    rt::fprintf(rt::err, "PATH=%s", path ? path : "none");
    return argc;
}

TEST_F(program_test, passes_the_arguments_and_the_environment)
{
    sim::set_program_path("C:\\BIN\\RARA.EXE");
    sim::set_env("PATH", "C:\\BIN;C:\\DOS");
    // The two strings are joined into one command tail, each after a space, and the program splits
    // that again at spaces and tabs. Two strings thus become three arguments, or four with the
    // program path.
    const sim::program_result r = sim::run_program(echo_arguments, {"9:00 AM", "\tx"});
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(r.out, "[C:\\BIN\\RARA.EXE][9:00][AM][x]( 9:00 AM \tx)");
    EXPECT_EQ(r.err, "PATH=C:\\BIN;C:\\DOS");
    sim::unset_env("PATH");
    EXPECT_EQ(sim::run_program(echo_arguments, {}).err, "PATH=none");
}

// A host variable that sim::reset() does not touch, so the test zeroes it itself.
int handler_runs = 0;
void count_handler() { ++handler_runs; }

int exit_from_deep_inside(int, char**)
{
    rt::atexit(count_handler);
    rt::printf("before");
    // Does not return. The text above was not flushed explicitly, so its presence in the capture
    // shows that exit writes out the buffer.
    rt::exit(45);
}

int return_from_main(int, char**)
{
    rt::atexit(count_handler);
    return 0;
}

TEST_F(program_test, every_end_runs_the_exit_handlers_once)
{
    handler_runs = 0;
    const sim::program_result r = sim::run_program(exit_from_deep_inside, {});
    EXPECT_EQ(r.exit_code, 45);
    EXPECT_EQ(r.out, "before");
    EXPECT_EQ(handler_runs, 1);
    EXPECT_EQ(sim::run_program(return_from_main, {}).exit_code, 0);
    // Two and not three: the handler registered in the first run is gone before the second run
    // ends.
    EXPECT_EQ(handler_runs, 2);
}

// Returns the handle itself as the exit code, so the caller can compare the handles of two runs.
int leave_a_file_open(int, char**)
{
    const int16_t h = rt::sys::create("OPEN.TXT");
    rt::sys::write(h, "kept", 4);
    return h;
}

TEST_F(program_test, dos_closes_what_the_program_left_open)
{
    const int first = sim::run_program(leave_a_file_open, {}).exit_code;
    // A handle still open from the first run would push the second one to a different number.
    EXPECT_EQ(sim::run_program(leave_a_file_open, {}).exit_code, first);
    EXPECT_EQ(sim::read_file("OPEN.TXT"), "kept");
}

int wait_for_a_key(int, char**)
{
    rt::printf("Press a key");
    // One of the runs ends inside read_key, so the prompt is flushed before the wait.
    rt::fflush(rt::out);
    return rt::con::read_key();
}

int poll_forever(int, char**)
{
    for (;;)
        rt::con::key_waiting();
}

TEST_F(program_test, a_program_waiting_for_a_key_never_typed_fails_the_test)
{
    sim::program_result r;
    // The macro catches the expected test failure and looks for this text in it. The result is
    // declared outside so that it can be checked afterwards.
    EXPECT_NONFATAL_FAILURE(r = sim::run_program(wait_for_a_key, {}), "waited for a key");
    EXPECT_TRUE(r.ran_out_of_input);
    EXPECT_EQ(r.exit_code, -1);
    EXPECT_EQ(r.out, "Press a key");
    sim::type_key('y', 5000);
    EXPECT_EQ(sim::run_program(wait_for_a_key, {}).exit_code, 'y');
}

TEST_F(program_test, a_program_polling_forever_ends_at_the_time_limit)
{
    sim::set_time_limit_us(2000000);
    // Announces the time-out beforehand, so that reaching the limit is not itself counted as a
    // failure.
    sim::expect_stall();
    const sim::program_result r = sim::run_program(poll_forever, {});
    EXPECT_TRUE(r.ran_out_of_time);
    EXPECT_EQ(sim::now_us(), 2000000u);
}

// Allocates until malloc returns null and gives the number of blocks. The 255 for a zero last byte
// lies above both upper bounds in the test, so it cannot pass as a count.
int fill_the_heap(int, char**)
{
    int blocks = 0;
    while (void* p = rt::malloc(1000)) {
        if (static_cast<uint8_t*>(p)[999] == 0)
            return 255;                      // DOS memory is not zeroed
        ++blocks;
    }
    return blocks;
}

TEST_F(program_test, the_heap_is_the_arena_of_the_set_size)
{
    const int blocks = sim::run_program(fill_the_heap, {}).exit_code;
    EXPECT_GT(blocks, 40);
    EXPECT_LE(blocks, 49);
    sim::set_heap_arena_size(8 * 1024);
    const int fewer = sim::run_program(fill_the_heap, {}).exit_code;
    EXPECT_GT(fewer, 4);
    // 8192 bytes hold at most eight blocks of 1000, and the arena's own overhead may cost some of
    // them.
    EXPECT_LE(fewer, 8);
}

TEST_F(program_test, a_reset_leaves_nothing_of_the_runtime_in_the_old_machine)
{
    // Uses the runtime outside a program run, leaving an allocated block and a filled stdout
    // buffer behind for the reset to discard.
    ASSERT_NE(rt::malloc(100), nullptr);
    rt::printf("unflushed");
    sim::reset();
    void* p = rt::malloc(100);               // from the new arena, not the freed one
    ASSERT_NE(p, nullptr);
    // Writes to the whole block, so that a pointer into the released arena would be used and not
    // just compared with null.
    memset(p, 0, 100);
    rt::printf("new");
    rt::fflush(rt::out);
    EXPECT_EQ(sim::captured_stdout(), "new");
}

} // namespace
