/*
 * Runs a program's main inside the test process and turns the way it ended into a program_result.
 * The runtime is reset and the arena filled before the arguments go through the command tail, and
 * main then runs under handlers for the exceptions that end a run. Output is cut from captures
 * that go on growing across runs, by remembering their sizes beforehand.
 */
#include <gtest/gtest.h>
#include <string.h>

#include "rt/arguments.h"
#include "rt/host_reset.h"
#include "rt/stdlib.h"
#include "rt/sys.h"
#include "sim/clock.h"
#include "sim/console_io.h"
#include "sim/keyboard.h"
#include "sim/machine_parts.h"
#include "sim/process.h"

namespace sim {
namespace {

constexpr size_t MAX_ARGUMENTS = 32;    // argv[0] included
bool stall_expected = false;

std::string captured_since(const std::string& capture, size_t start)
{
    // A capture that is now no longer than the remembered start gives an empty string, where
    // substr would throw if it had become shorter.
    return start < capture.size() ? capture.substr(start) : std::string();
}

} // namespace

void expect_stall() { stall_expected = true; }

namespace parts {
void reset_program_runs() { stall_expected = false; }
} // namespace parts

program_result run_program(program_main main, std::vector<std::string> args)
{
    // The permission is taken and cleared before the program starts, so it covers this one run
    // however it ends.
    const bool stall_allowed = stall_expected;
    stall_expected = false;

    rt_reset_for_new_program();
    parts::start_program_memory();
    // COMMAND.COM's tail: a blank before each argument, at most 127
    // characters; the start-up then splits it as the DOS program's own
    // start-up does.
    std::string tail;
    for (const std::string& a : args)
        tail += " " + a;
    set_command_tail(tail);
    const char* kept_tail = rt::sys::command_tail();
    std::vector<char> text(strlen(kept_tail) + 1);
    // One slot more than the maximum, all null at first: even with 31 arguments argv[32] stays
    // null, as C promises for argv[argc].
    std::vector<char*> argv(MAX_ARGUMENTS + 1);
    std::string path = program_path();
    argv[0] = path.data();
    const int argc = 1 + rt::split_arguments(kept_tail, text.data(), argv.data() + 1, int(MAX_ARGUMENTS) - 1);

    const size_t out_start = captured_stdout().size();
    const size_t err_start = captured_stderr().size();
    program_result result;
    try {
        const int code = main(argc, argv.data());
        // Inside the try block, because an exit arrives as the program_exit exception that
        // rt::sys::terminate throws.
        rt::exit(code);
    } catch (const program_exit& e) {
        result.exit_code = e.code;
    } catch (const no_more_input&) {
        result.ran_out_of_input = true;
    } catch (const time_limit_exceeded&) {
        result.ran_out_of_time = true;
    }
    parts::close_program_files();
    result.out = captured_since(captured_stdout(), out_start);
    result.err = captured_since(captured_stderr(), err_start);

    if (!stall_allowed) {
        if (result.ran_out_of_input)
            ADD_FAILURE() << "the program waited for a key that no test typed (at " << now_us() / 1000
                          << " ms); its output so far:\n" << result.out << result.err;
        if (result.ran_out_of_time)
            ADD_FAILURE() << "the program ran past the simulated time limit (at " << now_us() / 1000
                          << " ms); its output so far:\n" << result.out << result.err;
    }
    return result;
}

} // namespace sim
