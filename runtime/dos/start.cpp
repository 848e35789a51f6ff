// Start-up after the assembly entry: the program's memory block is cut to
// its one segment, the command tail and the environment are copied into
// the segment, constructors run, the tail is split into argc/argv (quotes
// group blanks into an argument, as DOS C programs have it), and
// main's result goes to rt::exit.
#include "bios_call.h"
#include "dos_functions.h"
#include "far_memory.h"
#include "memory_layout.h"
#include "process_info.h"
#include "rt/arguments.h"
#include "rt/stdio.h"
#include "rt/stdlib.h"

int main(int argc, char** argv);

extern "C" {
typedef void (*constructor)();
extern constructor __init_array_start[];
extern constructor __init_array_end[];
}

namespace rt {
namespace dos {

uint16_t psp_segment;
char* free_memory_start;

namespace {

constexpr int MAX_ARGS = 32;
// DOS's environment segment holds at most 32 KB.
constexpr uint16_t ENVIRONMENT_SCAN_LIMIT = 0x8000;

char tail[128];
char argument_text[128];
char* argv_table[MAX_ARGS + 1];
const char* environment_copy = "";
const char* path_copy = "";

// Keeps the PSP and everything up to the end of the data segment.
void shrink_memory_block()
{
    uint16_t segment = program_segment();
    x86_regs r = make_regs(dos_ax(DOS_RESIZE_BLOCK));
    r.es = psp_segment;
    r.bx = uint16_t(segment - psp_segment + SEGMENT_BYTES / PARAGRAPH);
    call_int21(&r);   // can only fail by growing, and it shrinks
}

void copy_command_tail()
{
    uint8_t length = far_read8(psp_segment, PSP_TAIL_LENGTH);
    if (length > 127) length = 127;
    uint16_t n = 0;
    while (n < length) {
        char c = char(far_read8(psp_segment, uint16_t(PSP_TAIL + n)));
        if (c == '\r') break;
        tail[n++] = c;
    }
    tail[n] = 0;
}

// The environment: "NAME=value" strings, an empty string, a word count and
// the program's path. Copied whole when it fits; otherwise the variables
// that fit, and the path when there is room left.
void copy_environment()
{
    uint16_t env = far_read16(psp_segment, PSP_ENVIRONMENT);
    char* dst = __bss_end;
    // Environments larger than the room keep only the variables that fit.
    char* const limit = __bss_end + environment_room();
    if (limit > __stack_limit || env == 0) {
        free_memory_start = dst;
        return;
    }
    environment_copy = dst;
    uint16_t i = 0;
    // Variables, each copied only when it fits with the final terminator.
    while (i < ENVIRONMENT_SCAN_LIMIT && far_read8(env, i) != 0) {
        uint16_t start = i;
        while (i < ENVIRONMENT_SCAN_LIMIT && far_read8(env, i) != 0) ++i;
        uint16_t length = uint16_t(i - start + 1);
        if (i < ENVIRONMENT_SCAN_LIMIT && dst + length + 1 <= limit) {
            for (uint16_t k = 0; k < length; ++k) *dst++ = char(far_read8(env, uint16_t(start + k)));
        }
        ++i;
    }
    *dst++ = 0;
    // The path follows the empty string and a word that counts the strings
    // after it (1 since DOS 3).
    if (i + 3 < ENVIRONMENT_SCAN_LIMIT && far_read16(env, uint16_t(i + 1)) >= 1) {
        uint16_t start = uint16_t(i + 3), end = start;
        while (end < ENVIRONMENT_SCAN_LIMIT && far_read8(env, end) != 0) ++end;
        if (end < ENVIRONMENT_SCAN_LIMIT && dst + (end - start) + 1 <= limit) {
            path_copy = dst;
            for (uint16_t k = start; k < end; ++k) *dst++ = char(far_read8(env, k));
            *dst++ = 0;
        }
    }
    free_memory_start = dst;
}

int split_command_tail()
{
    argv_table[0] = const_cast<char*>(path_copy);
    return 1 + split_arguments(tail, argument_text, argv_table + 1, MAX_ARGS - 1);
}

} // namespace

const char* command_tail() { return tail; }
const char* environment() { return environment_copy; }
const char* program_path() { return path_copy; }

} // namespace dos
} // namespace rt

// Called by the assembly entry with DS = ES = SS = the program's segment,
// .bss zeroed, the stack at the segment's top. Never returns.
extern "C" [[noreturn]] void rt_dos_start(uint32_t psp)
{
    using namespace rt::dos;
    psp_segment = uint16_t(psp);
    shrink_memory_block();
    copy_command_tail();
    copy_environment();
    for (constructor* c = __init_array_start; c < __init_array_end; ++c) (*c)();
    int argc = split_command_tail();
    rt::exit(main(argc, argv_table));
}
