// The running program's surroundings in DOS: its environment, its own path,
// its command tail and its heap memory, and how a program run ends.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

namespace sim {

// The environment the program starts with; empty after reset. Names are
// kept as given (DOS keeps them in upper case) and matched exactly.
void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);
// "NAME=value" strings in the order set.
const std::vector<std::string>& environment_strings();

// Full path of the program; "C:\\QVDIAL.EXE" after reset.
void set_program_path(const std::string& path);
const std::string& program_path();

// The raw command tail (at most 127 characters kept). run_program sets it
// from its arguments.
void set_command_tail(const std::string& tail);

// The size of the arena rt::sys::heap_arena hands out; 48 KB after reset.
// The arena is filled with garbage at each program start, as DOS memory is.
constexpr uint32_t DEFAULT_HEAP_ARENA_BYTES = 48 * 1024;
void set_heap_arena_size(uint32_t bytes);

// What rt::sys::terminate throws; run_program catches it.
struct program_exit { int code; };

struct program_result {
    int exit_code = -1;           // -1 when the program did not end by itself
    std::string out;              // bytes written to standard output during the run
    std::string err;              // and to standard error
    bool ran_out_of_input = false;    // it waited for a key that was never typed
    bool ran_out_of_time = false;     // it passed the simulated time limit
};

using program_main = int (*)(int argc, char** argv);

// Runs a program as DOS would: resets the runtime for a new program, makes
// the command tail of the arguments as COMMAND.COM does (a blank before
// each, 127 characters at most) and splits it into argv with the DOS
// start-up's rt::split_arguments (so 9:00 AM is two arguments and
// "9:00 AM" one; at most 31),
// with argv[0] the program path; runs rt::exit with main's result, and
// returns how it ended. DOS closes the program's files at its end. A program that waits for a key that
// will never come, or passes the time limit, is a test failure unless the
// test said it expects that (expect_stall).
program_result run_program(program_main main, std::vector<std::string> args);
// The next run_program may end for want of keys or time without a failure.
void expect_stall();

} // namespace sim
