// ENVRUN bytes program [argument...]
// Starts program (DOS EXEC) with an environment of about the given size
// (at most 32,000 bytes): this program's own variables, then QVPADnn=...
// variables of dots up to the size. DOSBox's shell keeps an environment
// of only about 1 KB, so a test of a large one needs this. Ends with the
// program's exit code; 255 and a message when it cannot start it.
#include "rt/stdio.h"
#include "rt/stdlib.h"
#include "rt/string.h"
#include "rt/sys.h"
#include "runtime/dos/bios_call.h"
#include "runtime/dos/dos_functions.h"
#include "runtime/dos/far_memory.h"
#include "runtime/dos/process_info.h"

namespace {

constexpr uint8_t DOS_ALLOCATE = 0x48;        // BX paragraphs -> AX segment
constexpr uint8_t DOS_EXEC = 0x4B;            // AL 0: load and run
constexpr uint8_t DOS_CHILD_EXIT_CODE = 0x4D;  // AL
constexpr uint32_t MAX_ENVIRONMENT = 32000;
constexpr uint16_t PAD_VALUE = 200;
constexpr int FAILED = 255;

struct exec_block {
    uint16_t environment;
    uint16_t tail_offset, tail_segment;
    uint16_t fcb1_offset, fcb1_segment;
    uint16_t fcb2_offset, fcb2_segment;
} __attribute__((packed));

int fail(const char* what)
{
    rt::fprintf(rt::err, "ENVRUN: %s\n", what);
    return FAILED;
}

uint16_t put(uint16_t segment, uint16_t at, const char* text)
{
    for (; *text; ++text) far_write8(segment, at++, uint8_t(*text));
    far_write8(segment, at++, 0);
    return at;
}

// The environment block: returns its segment, 0 when DOS has no memory.
uint16_t build_environment(uint32_t bytes)
{
    x86_regs r = make_regs(dos_ax(DOS_ALLOCATE));
    r.bx = uint16_t((bytes + 2 * PAD_VALUE + PARAGRAPH - 1) / PARAGRAPH);
    if (call_int21(&r)) return 0;
    uint16_t segment = r.ax;
    uint16_t at = 0;
    for (const char* e = rt::dos::environment(); *e; e += rt::strlen(e) + 1) at = put(segment, at, e);
    char pad[16 + PAD_VALUE];
    for (int n = 0; uint32_t(at) + 1 < bytes; ++n) {
        rt::snprintf(pad, 16, "QVPAD%02d=", n);
        size_t length = rt::strlen(pad);
        uint32_t value = bytes - at - length - 2;
        if (value > PAD_VALUE) value = PAD_VALUE;
        rt::memset(pad + length, '.', value);
        pad[length + value] = 0;
        at = put(segment, at, pad);
    }
    far_write8(segment, at, 0);
    return segment;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return fail("usage: ENVRUN bytes program [argument...]");
    uint32_t bytes = uint32_t(rt::atol(argv[1]));
    if (bytes < 16 || bytes > MAX_ENVIRONMENT) return fail("the size must be 16 to 32000 bytes");

    static char tail[128];
    size_t length = 0;
    for (int i = 3; i < argc; ++i) {
        size_t n = rt::strlen(argv[i]);
        if (length + 1 + n > 126) return fail("arguments too long");
        tail[1 + length++] = ' ';
        rt::memcpy(tail + 1 + length, argv[i], n);
        length += n;
    }
    tail[0] = char(length);
    tail[1 + length] = '\r';

    uint16_t environment = build_environment(bytes);
    if (!environment) return fail("no memory for the environment");

    static char fcb[2][16];
    uint16_t ds = program_segment();
    exec_block block = {environment, near_offset(tail), ds, near_offset(fcb[0]), ds,
                        near_offset(fcb[1]), ds};
    rt::fflush(rt::out);
    x86_regs r = make_regs(dos_ax(DOS_EXEC, 0));
    r.dx = near_offset(argv[2]);
    r.bx = near_offset(&block);
    if (call_int21(&r)) return fail("DOS could not start the program");
    r = make_regs(dos_ax(DOS_CHILD_EXIT_CODE));
    call_int21(&r);
    return r.al();
}
